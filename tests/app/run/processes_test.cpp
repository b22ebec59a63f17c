// Single and batch run processes on the real worker: series, separate runs, means, parameter
// plots, stops and refusals.
#include "run_fixture.h"

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "app/run/series.h"
#include "platform/core/strings.h"

using namespace run_test;

namespace {

// The batch tests drive a document through StartBatchRuns, StartSingleRun or StartParametricRuns,
// let Settle carry the jobs to their end, and then read the runs committed to the window. This
// model serves most of them because its results can be worked out by hand: Euler steps of 0.5 from
// 0 to 1 give three rows with x = 0, k/2 and k. With k = 0.5 that is 0, 0.25, 0.5.
const char* const kModel = "METHOD Euler\nSTARTTIME = 0\nSTOPTIME = 1\nDT = 0.5\nk = 1\nx' = k\nINIT x = 0\n";

// Every batch runs with the generated code and with the interpreter.
class Batch : public RunFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The flag has to be set before the first Doc call, because Doc copies it into the model when
    // it makes the document.
    void SetUp() override
    {
        RunFixture::SetUp();
        interpretedRuns = GetParam();
    }
    // A document with one window showing x, and the series of k (or of no parameter).
    TestDoc* Setup(const char* text, const char* param, SeriesSpec spec, int mode)
    {
        // The window and its curve come before any start, so that x is among the symbols recorded.
        TestDoc* d = Doc(text);
        GraphWindow* w = d->AddWindow();
        AddY(*w->Page(0), new SymID(d->Sym("x")));
        d->SetSeries(param ? d->Sym(param) : nullptr, spec, true);
        d->batchMode = mode;
        return d;
    }
    // x at every row of each committed run of the first window, with the labels.
    static std::vector<std::string> Labels(const GraphWindow* w)
    {
        std::vector<std::string> l;
        for (const RCPtr<::Run>& r : w->Runs())
            l.push_back(r->label);
        return l;
    }
    // Looks the column up through the run's own results, as x need not stand right after TIME. A
    // run that did not record x gives an empty vector, which fails a comparison with expected
    // rows.
    static std::vector<double> X(const TestDoc* d, const ::Run& r)
    {
        const ::Run::Result* res = r.findResult(SymID(d->Sym("x")));
        return res ? Column(r, res->firstColumn) : std::vector<double>();
    }
};

// Both ends belong to the series: Arith(3, 0, 1) stands for the values 0, 0.5 and 1.
SeriesSpec Arith(int n, double a, double b) { return {SERIES_ARITHMETIC, n, a, b}; }

}

// An arithmetic series divides the interval into runs - 1 equal steps, so 5 runs from 0 to 1 are
// 0.25 apart. A geometric one multiplies by a constant factor: 3 runs from 1 to 100 use the factor
// 10. Two negative ends work too, giving -1, -10, -100.
TEST(SeriesSpecTest, ValuesOfBothKinds)
{
    struct Case {
        SeriesSpec spec;
        std::vector<double> values;
    } cases[] = {
        {{SERIES_ARITHMETIC, 5, 0, 1}, {0, 0.25, 0.5, 0.75, 1}},
        {{SERIES_ARITHMETIC, 3, 0, 1}, {0, 0.5, 1}},
        {{SERIES_GEOMETRIC, 3, -1, -100}, {-1, -10, -100}},
        {{SERIES_GEOMETRIC, 3, 1, 100}, {1, 10, 100}},
        {{SERIES_ARITHMETIC, 2, 4, -4}, {4, -4}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < c.spec.runs; ++i)
            EXPECT_NEAR(SeriesValue(c.spec, i), c.values[static_cast<size_t>(i)], 1e-12) << i;
}

TEST_P(Batch, SeparateRunsAreLabelledAndRestoreTheParameter)
{
    TestDoc* d = Setup(kModel, "k", Arith(3, 0, 1), 0);
    ASSERT_TRUE(d->StartBatchRuns());
    // The start only hands the batch over; nothing may be checked before the worker is idle and
    // its messages have been dispatched.
    Settle();
    const GraphWindow* w = d->Window(0);
    ASSERT_EQ(w->Runs().size(), 3u);
    EXPECT_EQ(Numbers(*w), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Labels(w), (std::vector<std::string>{"0", "0.5", "1"}));
    // Run i has k = 0.5 * i, so its rows are 0, half of k and k.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(X(d, *w->Runs()[i]), (std::vector<double>{0, 0.25 * i, 0.5 * i}));
    // The series ended with k = 1 as well, so this value agrees both with the model text and with
    // the last run.
    EXPECT_EQ(d->Sym("k")->param(), 1);
    // The runs drawn one by one while the batch went on gave way to the committed ones, and the
    // parameter window followed.
    EXPECT_TRUE(w->ShownRuns().empty());
    EXPECT_FALSE(w->Page(0)->RunInProgress());
    EXPECT_EQ(w->Page(0)->GetPlot().Curves().size(), 3u);
    EXPECT_FALSE(d->win.refreshed.empty());
    // A finished batch leaves no single run to go on from.
    EXPECT_FALSE(d->CanContinue());
    EXPECT_TRUE(messages.empty());
}

// The final x of the three runs is 0, 0.5 and 1, so the mean is 0.5. The squared deviations sum to
// 0.5; divided by n - 1 = 2 and rooted, they give a deviation of 0.5, hence 0 and 1 for the outer
// curves. The middle row holds 0, 0.25 and 0.5, with mean and deviation both 0.25.
TEST_P(Batch, MeanAndStandardDeviation)
{
    TestDoc* d = Setup(kModel, "k", Arith(3, 0, 1), 1);
    ASSERT_TRUE(d->StartBatchRuns());
    Settle();
    const GraphWindow* w = d->Window(0);
    ASSERT_EQ(Labels(w), (std::vector<std::string>{"mean"}));
    EXPECT_EQ(X(d, *w->Runs()[0]), (std::vector<double>{0, 0.25, 0.5}));
    EXPECT_EQ(Column(*w->Runs()[0], 0), (std::vector<double>{0, 0.5, 1}));

    // The mode is read from the document at the start, so changing it here affects the second
    // batch only. That batch replaces the earlier mean, and the numbering begins at 1 again.
    d->batchMode = 2;
    ASSERT_TRUE(d->StartBatchRuns());
    Settle();
    ASSERT_EQ(Labels(w), (std::vector<std::string>{"mean", "mean-sd", "mean+sd"}));
    EXPECT_EQ(Numbers(*w), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(X(d, *w->Runs()[0]), (std::vector<double>{0, 0.25, 0.5}));
    EXPECT_EQ(X(d, *w->Runs()[1]), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(X(d, *w->Runs()[2]), (std::vector<double>{0, 0.5, 1}));
    // The deviation must not be applied to the TIME column: all three curves keep the same times.
    for (const RCPtr<::Run>& r : w->Runs())
        EXPECT_EQ(Column(*r, 0), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(d->Sym("k")->param(), 1);
}

// Two runs tell the divisors apart: n - 1 gives a deviation of about 2.121, whereas n would give
// 1.5.
TEST_P(Batch, StandardDeviationOfTwoRuns)
{
    TestDoc* d = Setup(kModel, "k", Arith(2, 1, 4), 2);
    ASSERT_TRUE(d->StartBatchRuns());
    Settle();
    const GraphWindow* w = d->Window(0);
    ASSERT_EQ(w->Runs().size(), 3u);
    // Final x: 1 and 4; sd = |1 - 4| / sqrt(2).
    const double sd = 3 / std::sqrt(2.0);
    // The expected ends are about 0.379 and 4.621. The tolerance leaves room for rounding, since
    // the deviation has no exact binary value.
    EXPECT_NEAR(X(d, *w->Runs()[1]).back(), 2.5 - sd, 1e-6);
    EXPECT_NEAR(X(d, *w->Runs()[2]).back(), 2.5 + sd, 1e-6);
}

TEST_P(Batch, NoParameterRepeatsTheModelWithoutLabels)
{
    // Without a parameter only the number of runs in the series matters; its two ends are not
    // applied to anything. k stays 1, so each run ends at x = 1.
    TestDoc* d = Setup(kModel, nullptr, Arith(4, 0, 0), 0);
    ASSERT_TRUE(d->StartBatchRuns());
    Settle();
    const GraphWindow* w = d->Window(0);
    EXPECT_EQ(Labels(w), (std::vector<std::string>{"", "", "", ""}));
    for (const RCPtr<::Run>& r : w->Runs())
        EXPECT_EQ(X(d, *r).back(), 1);
}

TEST_P(Batch, NoSeriesRunsNothing)
{
    TestDoc* d = Setup(kModel, "k", Arith(3, 0, 1), 0);
    d->ClearSeries();
    // An empty series is not a refusal: the start still returns true, but nothing is run or left
    // pending.
    ASSERT_TRUE(d->StartBatchRuns());
    Settle();
    EXPECT_TRUE(d->Window(0)->Runs().empty());
    EXPECT_TRUE(d->PendingRuns().empty());
}

// The series sets STOPTIME to 1, 1.5 and 2, which at DT 0.5 makes 3, 4 and 5 rows. The second run
// no longer matches the rows summed so far, so the batch ends there with a single message.
TEST_P(Batch, MeanRefusesRunsOfOtherRowCounts)
{
    TestDoc* d = Setup(kModel, "STOPTIME", Arith(3, 1, 2), 1);
    ASSERT_TRUE(d->StartBatchRuns());
    Settle();
    ASSERT_EQ(messages, (std::vector<std::string>{LoadAppString(273)}));
    // What was accumulated (the first run) is saved as the mean.
    const GraphWindow* w = d->Window(0);
    ASSERT_EQ(Labels(w), (std::vector<std::string>{"mean"}));
    EXPECT_EQ(X(d, *w->Runs()[0]), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(d->Sym("STOPTIME")->param(), 1);
}

// A parameter plot makes one run whose rows are the runs of the series: column 0 holds the
// parameter and the next columns hold one measure each.
TEST_P(Batch, ParameterPlotWithMeasures)
{
    TestDoc* d = Doc(kModel);
    GraphWindow* w = d->AddWindow();
    const ParamDefault* k = d->Param("k");
    w->SetParameter(k);
    AddY(*w->Page(0), new SymID(d->Sym("x"), MEASURE_FINAL));
    AddY(*w->Page(0), new SymID(d->Sym("x"), MEASURE_MAX));
    // The series is stored without becoming the current one; a parametric start finds it by the
    // parameter it is given.
    d->SetSeries(k->sym, Arith(3, 0, 1), false);
    ASSERT_TRUE(d->StartParametricRuns(k));
    Settle();
    ASSERT_EQ(w->Runs().size(), 1u);
    const ::Run& r = *w->Runs()[0];
    EXPECT_EQ(r.key, k);
    std::vector<std::string> names;
    for (const auto& res : r.results)
        names.push_back(res->var->displayName());
    EXPECT_EQ(names, (std::vector<std::string>{"k", "x(final)", "x(max)"}));
    ASSERT_EQ(r.output.rows, 3);
    // For k >= 0, x never falls, so its final value and its maximum both equal k. Row 1, for
    // example, is 0.5 in all three columns.
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(r.output.row(i)[c], 0.5f * i) << i << " " << c;
    EXPECT_EQ(d->Sym("k")->param(), 1);
}

TEST_P(Batch, FrequencyAndAmplitudeShareOneSpectrum)
{
    // The sine has a period of 1 and is sampled 8 times in each, over 8 periods.
    TestDoc* d = Doc("METHOD Euler\nSTOPTIME = 8\nDT = 0.125\na = 1\ny = a*sin(2*3.14159265358979*TIME)\n");
    GraphWindow* w = d->AddWindow();
    const ParamDefault* a = d->Param("a");
    w->SetParameter(a);
    AddY(*w->Page(0), new SymID(d->Sym("y"), MEASURE_FREQ));
    AddY(*w->Page(0), new SymID(d->Sym("y"), MEASURE_AMPL));
    d->SetSeries(a->sym, Arith(2, 1, 2), false);
    ASSERT_TRUE(d->StartParametricRuns(a));
    Settle();
    ASSERT_EQ(w->Runs().size(), 1u);
    const ::Run& r = *w->Runs()[0];
    ASSERT_EQ(r.output.rows, 2);
    // The peak of a 1 Hz sine is at 1 Hz for both amplitudes; the amplitude doubles.
    EXPECT_NEAR(r.output.row(0)[1], 1.0, 0.1);
    EXPECT_NEAR(r.output.row(1)[1], 1.0, 0.1);
    // Only the ratio is compared, so the test does not depend on how the spectrum scales its
    // amplitudes.
    EXPECT_NEAR(r.output.row(1)[2] / r.output.row(0)[2], 2.0, 1e-4);
}

TEST_P(Batch, SpectrumFailureDropsTheRowAndShowsItsText)
{
    // One output row: no spectrum.
    TestDoc* d = Doc("METHOD Euler\nSTOPTIME = 0.25\nDT = 0.5\nk = 1\nx' = k\nINIT x = 0\n");
    GraphWindow* w = d->AddWindow();
    const ParamDefault* k = d->Param("k");
    w->SetParameter(k);
    AddY(*w->Page(0), new SymID(d->Sym("x"), MEASURE_FINAL));
    AddY(*w->Page(0), new SymID(d->Sym("x"), MEASURE_FREQ));
    d->SetSeries(k->sym, Arith(3, 0, 1), false);
    ASSERT_TRUE(d->StartParametricRuns(k));
    Settle();
    // One message for a series of three: the runs that remain do not repeat it.
    EXPECT_EQ(messages, (std::vector<std::string>{"Fast fourier transform requires two or more data points"}));
    ASSERT_EQ(w->Runs().size(), 1u);
    // The final value of x could be had from one row, but a row lacking any of its measures is not
    // kept.
    EXPECT_EQ(w->Runs()[0]->output.rows, 0);
}

TEST_P(Batch, StoppedBatchCommitsTheRunsSavedSoFarWithoutRetry)
{
    // Each run asks stop before each of its 10 steps: stop during the third run.
    TestDoc* d = Setup("METHOD Euler\nSTOPTIME = 10\nDT = 1\nk = 1\nx' = k\nINIT x = 0\n", "k", Arith(5, 0, 1), 0);
    // The first two runs ask 20 times, so question 25 is the fifth of the third run. Four steps
    // are done by then, which with the initial row makes 5 rows.
    int asked = 0;
    Thread* t = worker.get();
    // The probe is static and captures a local by reference; Settle must finish the batch before
    // this test returns.
    RunSingle::stopProbe = [&asked, t] {
        if (++asked == 25)
            t->stop();
    };
    ASSERT_TRUE(d->StartBatchRuns());
    Settle();
    const GraphWindow* w = d->Window(0);
    ASSERT_EQ(w->Runs().size(), 3u);
    EXPECT_EQ(w->Runs()[2]->output.rows, 5);
    // A stop is told apart from a failure by the error code: the run is not ok, yet its error is
    // 0, so no message and no offer to retry appear.
    EXPECT_FALSE(w->Runs()[2]->ok);
    EXPECT_EQ(w->Runs()[2]->error, 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(d->Sym("k")->param(), 1);
}

TEST_P(Batch, StoppedSingleRunIsCommittedWithItsRows)
{
    TestDoc* d = Setup("METHOD Euler\nSTOPTIME = 10\nDT = 1\nx' = 1\nINIT x = 0\n", nullptr, Arith(2, 0, 0), 0);
    int asked = 0;
    Thread* t = worker.get();
    RunSingle::stopProbe = [&asked, t] {
        // The fourth question comes before the fourth step: three steps are done, leaving x = 0,
        // 1, 2, 3.
        if (++asked == 4)
            t->stop();
    };
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    const GraphWindow* w = d->Window(0);
    ASSERT_EQ(w->Runs().size(), 1u);
    EXPECT_EQ(X(d, *w->Runs()[0]), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_TRUE(messages.empty());
    // Unlike a batch, a stopped single run can be continued.
    EXPECT_TRUE(d->CanContinue());
}

TEST_P(Batch, ProgressCountsRunsAndStartsAtTheCounter)
{
    TestDoc* d = Setup(kModel, "k", Arith(3, 0, 1), 0);
    ASSERT_TRUE(d->StartBatchRuns());
    Settle();
    EXPECT_EQ(progress.counter, 3);
    // Shown once for the whole batch, not once for each run.
    EXPECT_EQ(progress.shows, 1);
    EXPECT_FALSE(progress.visible);
    EXPECT_EQ(AppRunContext().running, nullptr);
    EXPECT_TRUE(d->win.runInput);
}

TEST_P(Batch, AStoppedRunIsNotAveraged)
{
    // Each run of 10 steps asks stop before each step: stop inside the second run.
    TestDoc* d = Setup("METHOD Euler\nSTOPTIME = 10\nDT = 1\nk = 1\nx' = k\nINIT x = 0\n", "k", Arith(3, 1, 3), 1);
    int asked = 0;
    Thread* t = worker.get();
    RunSingle::stopProbe = [&asked, t] {
        // Question 15 falls in the second run, after 4 of its steps. Its partial rows must not
        // enter the mean.
        if (++asked == 15)
            t->stop();
    };
    ASSERT_TRUE(d->StartBatchRuns());
    Settle();
    const GraphWindow* w = d->Window(0);
    ASSERT_EQ(Labels(w), (std::vector<std::string>{"mean"}));
    EXPECT_EQ(X(d, *w->Runs()[0]).back(), 10);   // the first run alone (k = 1)
    EXPECT_TRUE(messages.empty());
}

// The suite also covers the TEST_P cases further down, because googletest expands the parameters
// after all static registration is done. The parameter is the interpretedRuns flag, hence the
// names.
INSTANTIATE_TEST_SUITE_P(Execution, Batch, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Interpreted" : "Fast"; });

// Progress is measured in thousandths of the whole batch. With one of four runs finished and the
// second still at its start, it is 1000 * 1 / 4 = 250.
TEST_P(Batch, ProgressCountsFinishedRunsAndTheRunInProgress)
{
    TestDoc* d = Setup("METHOD Euler\nSTARTTIME = 0\nSTOPTIME = 4\nDT = 1\nk = 1\nx' = k\nINIT x = 0\n", "k",
                       Arith(4, 0, 1), 0);
    ManualResetEvent gate(false);
    std::atomic<bool> held{false};
    TestProgress* counter = &progress;
    // Hold the second run at its first stop test, at TIME 0.
    RunSingle::stopProbe = [&] {
        // held lets the probe block only once; the later stop tests of this run pass straight
        // through.
        if (counter->counter == 2 && !held) {
            held = true;
            gate.Wait();
        }
    };
    ASSERT_TRUE(d->StartBatchRuns());
    // Progress is meaningful only once the worker stands at the gate; asked earlier, it would
    // depend on how far the first run had come.
    while (!held)
        std::this_thread::yield();
    int p = -1;
    ASSERT_TRUE(worker->progress(p));
    EXPECT_EQ(p, 250);
    // The gate has to open before Settle, which would otherwise wait for a worker that never
    // becomes idle.
    gate.Set();
    Settle();
    EXPECT_EQ(d->Window(0)->Runs().size(), 4u);
}

namespace {

// A custom batch: sets k to 10 * i before run i, or fails at the run named.
class SettingRecord : public CustomBatchRecord {
public:
    // The record does not own the document. The default failAt of -1 matches no run index, so no
    // call fails.
    SettingRecord(TestDoc* d, int n, int m, int failAt = -1) : doc(d), failAt(failAt)
    {
        count = n;
        mode = m;
    }
    void SetParameters(int i) override
    {
        // Noted before the possible throw, so that the failing call appears in the list as well.
        calls.push_back(i);
        if (i == failAt)
            throw std::runtime_error("setParameters failed");
        doc->Sym("k")->param() = 10.0 * i;
    }
    TestDoc* doc;
    int failAt;
    std::vector<int> calls;
};

}  // namespace

TEST_P(Batch, CustomRecordSetsTheParametersBeforeEachRun)
{
    // The document's own series and mode stay out of it.
    TestDoc* d = Setup(kModel, "k", Arith(2, 0, 1), 2);
    // Three runs in mode 0 against the document's two in mode 2: the results show which of them
    // was used. The record is passed by address, so it has to live until Settle returns.
    SettingRecord separate(d, 3, 0);
    ASSERT_TRUE(d->StartBatchRuns(&separate));
    Settle();
    EXPECT_EQ(separate.calls, (std::vector<int>{0, 1, 2}));
    const GraphWindow* w = d->Window(0);
    ASSERT_EQ(w->Runs().size(), 3u);
    EXPECT_EQ(Labels(w), (std::vector<std::string>{"", "", ""}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(X(d, *w->Runs()[static_cast<size_t>(i)]), (std::vector<double>{0, 5.0 * i, 10.0 * i}));
    // No batch parameter: the value the record set last stays.
    EXPECT_EQ(d->Sym("k")->param(), 20);

    SettingRecord mean(d, 5, 1);
    ASSERT_TRUE(d->StartBatchRuns(&mean));
    Settle();
    EXPECT_EQ(mean.calls, (std::vector<int>{0, 1, 2, 3, 4}));
    ASSERT_EQ(Labels(w), (std::vector<std::string>{"mean"}));
    // k takes the values 0, 10, 20, 30 and 40, whose mean 20 is the final x; the row before it
    // holds half of that.
    EXPECT_EQ(X(d, *w->Runs()[0]), (std::vector<double>{0, 10, 20}));

    // Mode 7 starts nothing and asks nothing.
    SettingRecord unknown(d, 5, 7);
    EXPECT_FALSE(d->StartBatchRuns(&unknown));
    Settle();
    EXPECT_TRUE(unknown.calls.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_P(Batch, CustomRecordFailureStopsTheBatchWithItsText)
{
    TestDoc* d = Setup(kModel, "k", Arith(2, 0, 1), 0);
    SettingRecord failing(d, 4, 0, 2);
    // The start succeeds, since the record throws only when the batch reaches run 2.
    ASSERT_TRUE(d->StartBatchRuns(&failing));
    Settle();
    EXPECT_EQ(failing.calls, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(messages, (std::vector<std::string>{"setParameters failed"}));
    // The two runs made before it are committed.
    EXPECT_EQ(d->Window(0)->Runs().size(), 2u);
}

using CustomBatchRetry = RunFixture;

TEST_F(CustomBatchRetry, RetryKeepsTheRecord)
{
    // k = 0 runs, k = 1 fails at TIME 1; the retry (accepted) runs the record's batch again.
    TestDoc* d = Doc("METHOD Euler\nSTOPTIME = 2\nDT = 0.5\nk = 0\nx' = 1/(1-k*TIME)\nINIT x = 0\n");
    GraphWindow* w = d->AddWindow();
    AddY(*w->Page(0), new SymID(d->Sym("x")));
    struct Record : CustomBatchRecord {
        TestDoc* doc;
        std::vector<int> calls;
        void SetParameters(int i) override
        {
            calls.push_back(i);
            doc->Sym("k")->param() = i;
        }
    } record;
    record.doc = d;
    record.count = 2;
    // Yes accepts the first retry. The same failure then asks again, and No ends it, which
    // accounts for two messages and four calls.
    answers = {IDYES, IDNO};
    ASSERT_TRUE(d->StartBatchRuns(&record));
    Settle();
    // Both times the record set k before each run.
    EXPECT_EQ(record.calls, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(messages.size(), 2u);
}
