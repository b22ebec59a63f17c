// Sensitivity runs and the DT/TOLERANCE check, through the document's commands.
#include "analysis_fixture.h"

#include <cmath>

using namespace analysis_test;

namespace {

// No DT or METHOD is given, so the defaults apply. The 51 rows expected for a STOPTIME of 1
// correspond to a step of 0.02.
const char* const Decay = "x' = -k*x + c\r\nINIT x = 1\r\nk = 0.5\r\nc = 0\r\nSTOPTIME = 1\r\n";

// The sensitivity dialog's answer: these parameters.
std::function<bool(CVelmoraDoc&)> Choose(std::vector<std::string> names)
{
    // The names are captured by copy, because the host calls the function after Choose has
    // returned.
    return [names](CVelmoraDoc& d) {
        std::vector<symbol*> list;
        for (const std::string& n : names)
            list.push_back(d.FindParameter(n));
        d.SetSensitivity(list);
        // True stands for a dialog closed with OK; the command then goes on with the list just
        // stored.
        return true;
    };
}

}  // namespace

using SensitivityTest = BothWays;

// Each chosen parameter gives one committed run of difference quotients, labelled with its name.
// The base run is made first and counted, but is not among the committed runs.
TEST_P(SensitivityTest, QuotientsOfEachParameter)
{
    CVelmoraDoc& d = Open(Decay);
    host.sensitivity = Choose({"k", "x", "c"});
    ASSERT_TRUE(d.OnSensitivity());
    Settle();
    EXPECT_EQ(progress.counter, 4);   // the base run and one run per parameter
    ASSERT_EQ(Runs().size(), 3u);
    // The exact solution gives the expected values at TIME 1 with k = 0.5: by k it is -exp(-0.5) =
    // -0.6065, by the initial value exp(-0.5) = 0.6065, and by c (1 - exp(-0.5)) / 0.5 = 0.7869.
    // Quotients over a finite nudge differ slightly from these, hence the margin of 3e-4.
    const double atOne[] = {-0.60645, 0.60651, 0.786926};
    // At TIME 0 neither k nor c has acted yet, while a change of the initial value appears there
    // in full, as a quotient of 1.
    const double atZero[] = {0, 1, 0};
    const char* labels[] = {"k", "x", "c"};
    for (size_t i = 0; i < 3; ++i) {
        const ::Run& r = *Runs()[i];
        EXPECT_EQ(r.label, labels[i]);
        ASSERT_EQ(r.output.rows, 51);
        const std::vector<double> x = Column(r, "x");
        EXPECT_NEAR(x.back(), atOne[i], 3e-4) << labels[i];
        EXPECT_NEAR(x.front(), atZero[i], 1e-9) << labels[i];
        // Column 0 is the run's own time.
        EXPECT_FLOAT_EQ(r.output.row(50)[0], 1.0f);
    }
    // Every parameter is back at its value.
    EXPECT_EQ(d.FindParameter("k")->param(), 0.5);
    EXPECT_EQ(d.FindParameter("x")->param(), 1.0);
    EXPECT_EQ(d.FindParameter("c")->param(), 0.0);
    EXPECT_TRUE(d.IsModified());
}

TEST_P(SensitivityTest, VariableStepsAndCustomStepsAreRefused)
{
    // The step can vary through the method, as in the first two cases, or through a NEXT DT
    // equation under the default method; each is refused with the same message.
    for (const std::string extra : {"METHOD auto\r\n", "METHOD stiff\r\n",
                                    "INIT DT = 0.1\r\nNEXT DT = IF x > 0 THEN DT ELSE DT/2\r\n"}) {
        CVelmoraDoc& d = Open(Decay + extra);
        // The host counts its dialogs here. Zero at the end shows that the refusal comes before
        // the user is asked to choose parameters.
        host.asked = 0;
        host.sensitivity = Choose({"k"});
        boxes.texts.clear();
        EXPECT_FALSE(d.OnSensitivity()) << extra;
        Settle();
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"Can't perform sensitivity runs with variable stepsize algorithms."});
        EXPECT_EQ(host.asked, 0);
        EXPECT_TRUE(Runs().empty());
        // Each case needs a fresh fixture, so it is torn down and set up by hand. The SetUp after
        // the last case leaves one for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

// STOPTIME in the list (a stored list may hold it) changes the row count: the quotients cover
// the rows both runs have, and nothing is read past either run's end.
TEST_P(SensitivityTest, RowsBothRunsHave)
{
    CVelmoraDoc& d = Open("x' = 1\r\nINIT x = 0\r\nSTOPTIME = 2\r\nDT = 0.001\r\n");
    host.sensitivity = Choose({"STOPTIME"});
    ASSERT_TRUE(d.OnSensitivity());
    Settle();
    ASSERT_EQ(Runs().size(), 1u);
    const ::Run& r = *Runs()[0];
    // The base run has 2 / 0.001 + 1 = 2001 rows. At a given row x is the same in both runs,
    // whatever STOPTIME is, so the quotients are zero but for rounding, which the division by a
    // small nudge enlarges.
    EXPECT_EQ(r.output.rows, 2001);
    for (double v : Column(r, "x"))
        EXPECT_NEAR(v, 0, 1e-2);
}

TEST_P(SensitivityTest, ZeroValuedParameterIsNudgedByTheBaseStep)
{
    // With c at 0, a nudge in proportion to the value would be zero too, and the quotient would
    // divide by it.
    CVelmoraDoc& d = Open("x' = c\r\nINIT x = 0\r\nc = 0\r\nSTOPTIME = 1\r\n");
    host.sensitivity = Choose({"c"});
    ASSERT_TRUE(d.OnSensitivity());
    Settle();
    ASSERT_EQ(Runs().size(), 1u);
    // x(1) = c, so the quotient is 1 whatever the step: it is (2^-10 - 0) / 2^-10.
    EXPECT_NEAR(Column(*Runs()[0], "x").back(), 1, 1e-6);
}

using CheckDTTest = BothWays;

TEST_P(CheckDTTest, EulerStepAgainstATenthOfIt)
{
    CVelmoraDoc& d = Open("x' = -x\r\nINIT x = 1\r\nSTOPTIME = 1\r\nDT = 0.1\r\nMETHOD euler\r\n");
    ASSERT_TRUE(d.OnCheckDT());
    Settle();
    ASSERT_EQ(Runs().size(), 2u);
    // The runs are committed in the order they are made: DT 0.1 gives 11 rows, then a tenth of it
    // gives 101.
    EXPECT_EQ(Runs()[0]->output.rows, 11);
    EXPECT_EQ(Runs()[1]->output.rows, 101);
    ASSERT_EQ(host.reports.size(), 1u);
    const CheckDTReportTexts& report = host.reports[0];
    EXPECT_EQ(report.caption, "Check DT Report");
    // The report refers to the committed fine run itself, not to a copy.
    EXPECT_EQ(report.fine.get(), Runs()[1].get());
    const CheckDTReportTexts::Item* x = nullptr;
    for (const auto& item : report.items)
        if (item.name == "x")
            x = &item;
    ASSERT_TRUE(x);
    // Euler ends at 0.9^10 = 0.34868 in the coarse run and 0.99^100 = 0.36603 in the fine one. The
    // first text is their difference, 0.01735. The second is that difference over the mean of the
    // two, 0.01735 / 0.35736 = 0.04856.
    EXPECT_EQ(std::vector<std::string>(x->texts.begin(), x->texts.end()),
              (std::vector<std::string>{"0.01735", "0.04856", "1", "1", "0.01308", "0.02733"}));
    EXPECT_EQ(d.GetModel()->symbols[model::SS_DT].param(), 0.1);
}

TEST_P(CheckDTTest, IdenticalRunsGiveZeros)
{
    // x stays at 1 whatever the step, so the two runs agree at each time they share, and all six
    // texts are 0 for each item in the report.
    CVelmoraDoc& d = Open("x' = 0\r\nINIT x = 1\r\nSTOPTIME = 1\r\nDT = 0.1\r\n");
    ASSERT_TRUE(d.OnCheckDT());
    Settle();
    ASSERT_EQ(host.reports.size(), 1u);
    for (const auto& item : host.reports[0].items)
        EXPECT_EQ(std::vector<std::string>(item.texts.begin(), item.texts.end()), std::vector<std::string>(6, "0"))
            << item.name;
}

TEST_P(CheckDTTest, VariableStepsCheckTheTolerance)
{
    CVelmoraDoc& d = Open("x' = -x\r\nINIT x = 1\r\nSTOPTIME = 1\r\nMETHOD auto\r\n");
    ASSERT_TRUE(d.OnCheckDT());
    Settle();
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].caption, "Check TOLERANCE Report");
    ASSERT_EQ(Runs().size(), 2u);
    // The runs' parameter ranges hold the TOLERANCE each ran with.
    const ParamDefault* tol = d.FindParameterDefault("TOLERANCE");
    ASSERT_TRUE(tol);
    // paramRanges runs parallel to the list of parameter defaults, so the position of TOLERANCE in
    // that list is also its index in each run's ranges. This needs the lookup to return a pointer
    // into the list itself.
    const size_t at = static_cast<size_t>(tol - d.ParameterDefaults().data());
    EXPECT_EQ(Runs()[0]->paramRanges[at].first, 0.01);
    EXPECT_EQ(Runs()[1]->paramRanges[at].first, 0.001);
    // The second run used a tenth of the tolerance; the model has its 0.01 back afterwards.
    EXPECT_EQ(d.GetModel()->symbols[model::SS_TOLERANCE].param(), 0.01);
}

TEST(CheckDTTexts, MissingOrReshapedResultsGiveQuestionMarks)
{
    ::Run fine, coarse;
    // Neither run has results and the symbol is null. The texts are still filled in, with question
    // marks, and nothing is computed.
    const std::array<std::string, CHECK_TEXTS> texts = CheckDTTexts(fine, coarse, nullptr);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end()), std::vector<std::string>(6, "?"));
}

// The parameter chooses how the model is executed, and the lambda puts that choice into the test's
// name, so a failure tells which of the two ways it came from.
INSTANTIATE_TEST_SUITE_P(Execution, SensitivityTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Interpreted" : "Generated"; });
INSTANTIATE_TEST_SUITE_P(Execution, CheckDTTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Interpreted" : "Generated"; });
