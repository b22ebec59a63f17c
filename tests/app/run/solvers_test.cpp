// The evaluators and the solvers (Newton for boundary values, the simplex for curve fits and
// optimisation), through the document's commands and their final runs.
#include "analysis_fixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

#include "app/run/evaluators.h"

using namespace analysis_test;
using doc_test::Put;
using doc_test::TempDir;

namespace {

// The solution is y = t^2 + v*t, where v is the initial y'. For y(1) = 2 the solver has to bring v
// from 3 to 1.
const char* const Throw = "y'' = 2\r\nINIT y = 0\r\nINIT y' = 3\r\nSTOPTIME = 10\r\n";
// The model starts at k = 0.3, while the table below was made with 0.5, the value a fit should
// find.
const char* const Decay = "x' = -k*x\r\nINIT x = 1\r\nk = 0.3\r\nSTOPTIME = 10\r\n";

// exp(-t/2) for t = 0 .. 10 by 0.5, under a header line.
std::string HalfDecayTable()
{
    std::string text = "t x\n";
    char line[64];
    for (int i = 0; i <= 20; ++i) {
        // Row i stands for t = i/2, so exp(-t/2) is exp(-i/4). The 21 rows span the model's whole
        // run from 0 to 10.
        std::snprintf(line, sizeof line, "%.3f %.9g\n", i * 0.5, std::exp(-i * 0.25));
        text += line;
    }
    return text;
}

// The points a solver's probe reports, kept under a lock (the worker writes them).
struct Points {
    std::mutex lock;
    std::vector<std::vector<double>> seen;
    std::function<void(const std::vector<double>&)> Probe()
    {
        // The probe holds a pointer to this object, which therefore has to outlive the solve. The
        // tests call Settle before they read the points, so they read them without the lock.
        return [this](const std::vector<double>& p) {
            std::lock_guard<std::mutex> hold(lock);
            seen.push_back(p);
        };
    }
};

// One condition, y = 2 at time 1, is paired with one unknown, the initial y', searched from 0 to
// 5. The exact answer is 1.
BVPInfo ThrowProblem(CVelmoraDoc& d, double tolerance)
{
    BVPInfo info;
    info.conditions.push_back(BVPInfo::Cond{d.FindFitVariable("y"), 2, 1});
    OptParm u(d.FindParameter("y'"));
    u.setRange(0, 5);
    info.unknowns.push_back(u);
    info.tolerance = tolerance;
    return info;
}

}  // namespace

// Evaluators

using EvaluatorTest = AnalysisFixture;

TEST_F(EvaluatorTest, ResidualsAreRelativeExceptForATargetOfZero)
{
    CVelmoraDoc& d = Open("y' = 1\r\nINIT y = 0\r\nDT = 0.25\r\nSTOPTIME = 7\r\n");
    BVPInfo info;
    symbol* y = d.FindFitVariable("y");
    // Each condition holds the variable, its target value and the time at which it applies. They
    // need not be in order of time: the largest, 1, comes last here, but the residuals keep the
    // order given.
    info.conditions = {{y, 0.5, 0.3}, {y, 0, 0.3}, {y, 2, 1}};
    std::vector<double> r;
    {
        // The inner scope matters: the evaluator changes the model's STOPTIME when it is built and
        // gives 7 back when it is destroyed, which is checked below the block.
        BVPEval eval(&d, info);
        // STOPTIME is the largest x while the evaluator lives.
        EXPECT_EQ(d.GetModel()->symbols[model::SS_STOPTIME].param(), 1.0);
        eval.evaluate(r);
    }
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r[0], (0.3 - 0.5) / 0.5, 1e-6);   // between the rows at 0.25 and 0.5
    // Dividing by the target is impossible when it is 0, so the plain difference counts: y(0.3) =
    // 0.3.
    EXPECT_NEAR(r[1], 0.3, 1e-6);
    EXPECT_NEAR(r[2], (1 - 2) / 2.0, 1e-6);
    EXPECT_EQ(d.GetModel()->symbols[model::SS_STOPTIME].param(), 7.0);
}

TEST_F(EvaluatorTest, ConditionPastTheLastRowIsExtrapolated)
{
    // STOPTIME 0.3 with DT 0.25: the rows stop at 0.25.
    CVelmoraDoc& d = Open("y' = 2\r\nINIT y = 1\r\nDT = 0.25\r\n");
    BVPInfo info;
    info.conditions = {{d.FindFitVariable("y"), 1, 0.3}};
    BVPEval eval(&d, info);
    std::vector<double> r;
    eval.evaluate(r);
    // y = 1 + 2t continues the line through the last rows to 1.6 at 0.3. Against a target of 1 the
    // relative residual is 0.6.
    EXPECT_NEAR(r[0], (1 + 2 * 0.3 - 1) / 1, 1e-6);
}

TEST_F(EvaluatorTest, FitUsesTheDataInsideTheRunEndsIncluded)
{
    TempDir dir;
    // y = t: the points at 0, 0.5 and 1 miss by 1, 0 and 0; those outside would miss by 100.
    Put(dir.File("d.txt"), "-1 100\n0 1\n0.5 0.5\n1 1\n2 100\n");
    CVelmoraDoc& d = Open("y' = 1\r\nINIT y = 0\r\nSTOPTIME = 1\r\n");
    const int id = d.ImportVectorDataset(dir.File("d.txt"), "d");
    ASSERT_GE(id, 0);
    CurveFitInfo info;
    info.var = d.FindFitVariable("y");
    info.dataset = id;
    CurveFitEval eval(&d, d.GetDatasets(), info);
    // The result is the root of the mean square over the points that count: sqrt((1 + 0 + 0) / 3)
    // = 0.577. The points exactly at the start and end of the run are among the three.
    EXPECT_NEAR(eval.evaluate(), std::sqrt(1.0 / 3), 1e-6);
    // Weighted multiple fits add up.
    info.multiple = true;
    // With the multiple flag set, the list of fits is used. Both entries are the same fit with
    // weights 2 and 0.5, so the sum is 2.5 times the single result.
    info.fits = {{info.var, id, 2.0f}, {info.var, id, 0.5f}};
    CurveFitEval twice(&d, d.GetDatasets(), info);
    EXPECT_NEAR(twice.evaluate(), 2.5 * std::sqrt(1.0 / 3), 1e-6);
}

TEST_F(EvaluatorTest, DatasetOutsideTheRunIsDisjoint)
{
    TempDir dir;
    Put(dir.File("d.txt"), "-2 1\n-1 1\n");
    CVelmoraDoc& d = Open("y' = 1\r\nINIT y = 0\r\nSTOPTIME = 1\r\n");
    CurveFitInfo info;
    info.var = d.FindFitVariable("y");
    info.dataset = d.ImportVectorDataset(dir.File("d.txt"), "early");
    try {
        // The constructor itself throws, before any run is made: the data end at -1 and the run
        // starts at 0.
        CurveFitEval eval(&d, d.GetDatasets(), info);
        // Reached only when nothing was thrown, which would otherwise let the test pass unnoticed.
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Dataset \"#early\" is disjoint");
    }
}

TEST_F(EvaluatorTest, FailuresAreTheirOwnExceptions)
{
    // x and a are both 1 at the start, so the first derivative already divides by zero.
    CVelmoraDoc& d = Open("a = 1\r\nx' = 1/(x - a)\r\nINIT x = 1\r\nSTOPTIME = 1\r\n");
    OptimizeEval eval(d.GetModel(), "x");
    try {
        eval.evaluate();
        ADD_FAILURE();
    } catch (const Evaluator::ExMath& e) {
        EXPECT_EQ(e.text(), "Floating-point exception(s): divide by zero");
    }
    // A malformed expression fails while the evaluator is built, with the parser's exception and
    // not with an evaluation failure.
    EXPECT_THROW(OptimizeEval(d.GetModel(), "x +"), xerr_parse);
}

// Newton

TEST(NewtonRandom, FirstDrawsAfterSeedingWithZero)
{
    // The draws are compared exactly, because the Newton tests below depend on the first: their
    // starting points are 0.6095944556873292 times the width of a range that begins at 0.
    NewtonRandom r(0);
    EXPECT_EQ(r.uniform(), 0.6095944556873292);
    EXPECT_EQ(r.uniform(), 0.4258996418211609);
}

using NewtonTest = BothWays;

TEST_P(NewtonTest, ThrowReachesItsTargetAndTheFinalRunFollows)
{
    for (double tolerance : {1e-3, 1e-5}) {
        CVelmoraDoc& d = Open(Throw);
        host.bvp = [&](CVelmoraDoc& doc) {
            doc.SetBVP(ThrowProblem(doc, tolerance));
            return true;
        };
        // A run before: the final run takes the next number.
        ASSERT_TRUE(d.StartSingleRun());
        Settle();
        ASSERT_EQ(Runs().size(), 1u);
        // The view is emptied so that y can only appear in it through the final run.
        view->SetY({});
        Points starts;
        RunNewton::startProbe = starts.Probe();
        ASSERT_TRUE(d.OnBoundaryValue());
        Settle();
        EXPECT_NEAR(d.FindParameter("y'")->param(), 1, tolerance == 1e-3 ? 1e-3 : 1e-4) << tolerance;
        // The first start is the first draw scaled to the range 0 to 5, about 3.048. The
        // parameter's own value of 3 is not used as a start.
        EXPECT_EQ(starts.seen.front(), std::vector<double>{0.6095944556873292 * 5});
        // The final run: the whole time, with y shown, as the next run; Continue extends it.
        ASSERT_EQ(Runs().size(), 2u);
        EXPECT_EQ(view->added, std::vector<std::string>{"y"});
        const ::Run& r = *Runs()[1];
        // While solving, the runs need to reach only the condition at time 1. The final run ends
        // at 10, so STOPTIME was restored before it was made.
        EXPECT_FLOAT_EQ(r.output.row(r.output.rows - 1)[0], 10.0f);
        EXPECT_EQ(r.number, 2);
        EXPECT_EQ(d.GetModel()->symbols[model::SS_STOPTIME].param(), 10.0);
        ASSERT_TRUE(d.CanContinue());
        // Moving STOPTIME past the end gives Continue something to add; run 2 is then extended to
        // 12 in its place.
        d.GetModel()->symbols[model::SS_STOPTIME].param() = 12;
        ASSERT_TRUE(d.ContinueRun());
        Settle();
        EXPECT_FLOAT_EQ(Runs()[1]->output.row(Runs()[1]->output.rows - 1)[0], 12.0f);
        TearDown();
        SetUp();
    }
}

TEST_P(NewtonTest, ZeroResidualsAtTheFirstStartTakeOneEvaluation)
{
    CVelmoraDoc& d = Open("a = 1\r\ny' = 0\r\nINIT y = 2\r\nSTOPTIME = 1\r\n");
    host.bvp = [](CVelmoraDoc& doc) {
        BVPInfo info;
        // y is 2 throughout, so the target is met whatever a is. The residual at the first start
        // is zero, and no derivative by a has to be computed.
        info.conditions = {{doc.FindFitVariable("y"), 2, 0.5}};
        OptParm u(doc.FindParameter("a"));
        u.setRange(0, 1);
        info.unknowns = {u};
        doc.SetBVP(info);
        return true;
    };
    ASSERT_TRUE(d.OnBoundaryValue());
    Settle();
    EXPECT_EQ(progress.evaluations, 1);
    // The solver leaves a at its first start, the first draw times a range of width 1. The
    // original value 1 is not kept.
    EXPECT_EQ(d.FindParameter("a")->param(), 0.6095944556873292);
    EXPECT_EQ(Runs().size(), 1u);
}

// A condition that no unknown moves: attempts fail until Stop, which leaves the best start
// (the first) set and makes no final run; also when the condition lies at STARTTIME, so that
// the runs take no step and never ask whether to stop.
TEST_P(NewtonTest, UnsolvableProblemStopsWithTheBestStart)
{
    for (double x : {0.5, 0.0}) {
        CVelmoraDoc& d = Open("a = 1\r\ny' = 0\r\nINIT y = 1\r\nSTOPTIME = 1\r\n");
        host.bvp = [x](CVelmoraDoc& doc) {
            BVPInfo info;
            // y stays at 1 against a target of 2, so the residual is (1 - 2) / 2 = -0.5 for each
            // value of a.
            info.conditions = {{doc.FindFitVariable("y"), 2, x}};
            OptParm u(doc.FindParameter("a"));
            u.setRange(0, 4);
            info.unknowns = {u};
            doc.SetBVP(info);
            return true;
        };
        RunSingle::stopProbe = [this] {
            // The stop is tied to a count of runs instead of a time, so both conditions end after
            // the same number, which is checked below.
            if (progress.counter >= 20)
                worker->stop();
        };
        ASSERT_TRUE(d.OnBoundaryValue());
        Settle();
        EXPECT_TRUE(Runs().empty());
        // A later start with an equal residual does not displace the best one, so the first draw
        // times 4, about 2.438, remains.
        EXPECT_EQ(d.FindParameter("a")->param(), 0.6095944556873292 * 4);
        EXPECT_EQ(d.GetModel()->symbols[model::SS_STOPTIME].param(), 1.0);
        EXPECT_FALSE(d.IsRunning());
        EXPECT_EQ(progress.counter, 20) << x;
        TearDown();
        SetUp();
    }
}

TEST_P(NewtonTest, UnequalCountsAreRefused)
{
    CVelmoraDoc& d = Open(Throw);
    host.bvp = [](CVelmoraDoc& doc) {
        BVPInfo info = ThrowProblem(doc, 1e-3);
        // Two conditions now face one unknown. The method needs a square system, so the command
        // refuses before anything is started.
        info.conditions.push_back(info.conditions[0]);
        doc.SetBVP(info);
        return true;
    };
    EXPECT_FALSE(d.OnBoundaryValue());
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"The boundary value problem needs as many conditions as unknown parameters."});
    EXPECT_FALSE(d.IsRunning());
}

// Simplex

using SimplexTest = BothWays;

TEST_P(SimplexTest, CurveFitFindsTheRateAndShowsTheDataThenTheVariable)
{
    for (double tolerance : {1e-3, 1e-6}) {
        TempDir dir;
        Put(dir.File("half.txt"), HalfDecayTable());
        CVelmoraDoc& d = Open(Decay);
        const int id = d.ImportVectorDataset(dir.File("half.txt"), "half");
        ASSERT_GE(id, 0);
        host.fit = [&](CVelmoraDoc& doc) {
            CurveFitInfo info;
            symbol* k = doc.FindParameter("k");
            info.params = {DefaultFitParameter(k, k->param())};
            info.var = doc.FindFitVariable("x");
            info.dataset = id;
            info.tolerance = tolerance;
            doc.SetCurveFit(info);
            return true;
        };
        Points points;
        RunSimplex::pointProbe = points.Probe();
        ASSERT_TRUE(d.OnCurveFit());
        Settle();
        ASSERT_GE(points.seen.size(), 2u);
        // The initial simplex for one parameter has two points. From the value 0.3 the default
        // puts them at one and a half times and half of it, 0.45 and 0.15, in that order.
        EXPECT_EQ(points.seen[0], std::vector<double>{0.3 * 1.5});
        EXPECT_EQ(points.seen[1], std::vector<double>{0.3 * 0.5});
        // The margin follows the tolerance: 1e-3 for the loose solve and 1e-5 for the tight one.
        EXPECT_NEAR(d.FindParameter("k")->param(), 0.5, tolerance * 1.0001 > 1e-5 ? 1e-3 : 1e-5) << tolerance;
        EXPECT_EQ(progress.status, 329);
        ASSERT_EQ(Runs().size(), 1u);
        // The final run covers the whole time at the default step: 10 / 0.02 + 1 = 501 rows.
        EXPECT_EQ(Runs()[0]->output.rows, 501);
        EXPECT_EQ(view->added, (std::vector<std::string>{"#half", "x"}));
        // The probe reports one point per evaluation, so the two counts have to agree.
        EXPECT_EQ(progress.evaluations, static_cast<int>(points.seen.size()));
        TearDown();
        SetUp();
    }
}

TEST_P(SimplexTest, OptimiseTwoParametersWithoutAFinalRun)
{
    CVelmoraDoc& d = Open("a = 0\r\nb = 0\r\nx' = 0\r\nINIT x = 0\r\nSTOPTIME = 1\r\n");
    host.optimize = [](CVelmoraDoc& doc) {
        OptimizeInfo info;
        for (const char* n : {"a", "b"})
            info.params.push_back(DefaultFitParameter(doc.FindParameter(n), 0));
        // The minimum is 0 at a = 1, b = 2. The factor 10 makes b count for more, so the simplex
        // has to cope with unequal slopes.
        info.expression = "(a-1)^2 + 10*(b-2)^2";
        info.tolerance = 1e-6;
        doc.SetOptimize(info);
        return true;
    };
    ASSERT_TRUE(d.OnOptimize());
    Settle();
    EXPECT_NEAR(d.FindParameter("a")->param(), 1, 5e-3);
    EXPECT_NEAR(d.FindParameter("b")->param(), 2, 5e-3);
    EXPECT_EQ(progress.status, 329);
    // An optimisation that succeeds sets the parameters but, unlike a curve fit, commits no run.
    EXPECT_TRUE(Runs().empty());
    EXPECT_FALSE(d.IsRunning());
}

TEST_P(SimplexTest, BoundedOptimumStaysInTheRange)
{
    CVelmoraDoc& d = Open("a = 1\r\nx' = 0\r\nINIT x = 0\r\nSTOPTIME = 1\r\n");
    host.optimize = [](CVelmoraDoc& doc) {
        OptimizeInfo info;
        OptParm p(doc.FindParameter("a"));
        // The range is 0 to 2 and the initial points are 0.5 and 1.5. The objective keeps falling
        // up to a = 3, outside the range, so the best allowed value is the bound, 2.
        p.set(0, 2, 0.5, 1.5);
        info.params = {p};
        info.expression = "(a-3)^2";
        info.tolerance = 1e-6;
        doc.SetOptimize(info);
        return true;
    };
    Points points;
    RunSimplex::pointProbe = points.Probe();
    ASSERT_TRUE(d.OnOptimize());
    Settle();
    EXPECT_NEAR(d.FindParameter("a")->param(), 2, 1e-3);
    // The limits hold for each point tried on the way, not just for the result.
    for (const auto& p : points.seen) {
        EXPECT_GE(p[0], 0);
        EXPECT_LE(p[0], 2);
    }
}

// A NaN objective is a floating-point failure: in the initial simplex it ends the solve, in a
// trial it rejects the point.
TEST_P(SimplexTest, ObjectiveThatIsNoNumberIsNeverFinished)
{
    CVelmoraDoc& d = Open("a = 1\r\nx' = 0\r\nINIT x = 0\r\nSTOPTIME = 1\r\n");
    // The host's function captures this string by reference, so the second solve below picks up
    // the changed expression. Here both initial points lie far below 5, and the root of a negative
    // number is no number.
    std::string expression = "sqrt(a-5)";
    host.optimize = [&](CVelmoraDoc& doc) {
        OptimizeInfo info;
        info.params = {DefaultFitParameter(doc.FindParameter("a"), 1)};
        info.expression = expression;
        info.tolerance = 1e-6;
        doc.SetOptimize(info);
        return true;
    };
    ASSERT_TRUE(d.OnOptimize());
    Settle();
    // The solves in this file that converge end with status 329; a failed one must not.
    EXPECT_NE(progress.status, 329);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Floating-point exception(s): invalid"});

    // This expression is valid at the initial points around 1, and a trial at a negative a is
    // rejected without a message. The solve goes on to the minimum near 0.7015.
    expression = "sqrt(a) + (a-1)^2";
    boxes.texts.clear();
    ASSERT_TRUE(d.OnOptimize());
    Settle();
    EXPECT_EQ(progress.status, 329);
    EXPECT_NEAR(d.FindParameter("a")->param(), 0.70151586, 1e-3);   // 1/(2 sqrt(a)) + 2a - 2 = 0
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_P(SimplexTest, PauseHoldsTheFinalRunUntilDone)
{
    TempDir dir;
    Put(dir.File("half.txt"), HalfDecayTable());
    CVelmoraDoc& d = Open(Decay);
    host.settings.PauseCurveFit = true;
    ASSERT_GE(d.ImportVectorDataset(dir.File("half.txt"), "half"), 0);
    d.AddSingleFit("x", "#half");
    // The range is 0 to 1 with initial points 0.2 and 0.4. The answer, 0.5, lies outside the
    // initial points but inside the range.
    d.AddFitParameter("k", 0, 1, 0.2f, 0.4f);
    ASSERT_TRUE(d.DoCurveFit());
    // A paused worker is not idle, so each waitIdle serves as a wait of 10 ms. The loop gives up
    // after about five seconds, and the assertion below then fails instead of hanging.
    for (int i = 0; i < 500 && !progress.paused; ++i)
        worker->waitIdle(10);
    ASSERT_TRUE(progress.paused);
    // Dispatching while the worker is paused shows that no finished run is waiting in the queue:
    // the final run is made only after resume.
    AppQueue().DispatchMessages();
    EXPECT_TRUE(Runs().empty());
    EXPECT_FALSE(worker->isIdle());
    worker->resume();
    Settle();
    ASSERT_EQ(Runs().size(), 1u);
    EXPECT_NEAR(d.FindParameter("k")->param(), 0.5, 1e-3);
}

// Runs without steps never ask whether to stop: the simplex asks before each evaluation. A
// negative tolerance never converges, so only Stop ends this one.
TEST_P(SimplexTest, StopEndsARunWithoutSteps)
{
    CVelmoraDoc& d = Open("a = 1\r\nx' = 0\r\nINIT x = 0\r\nSTOPTIME = 0\r\n");
    host.optimize = [](CVelmoraDoc& doc) {
        OptimizeInfo info;
        info.params = {DefaultFitParameter(doc.FindParameter("a"), 1)};
        info.expression = "(a-1)^2";
        info.tolerance = -1;
        doc.SetOptimize(info);
        return true;
    };
    // The flag is atomic because the probe sets it on the worker while the test reads it here. It
    // also keeps stop from being called a second time.
    std::atomic<bool> pressed{false};
    RunSingle::stopProbe = [&] {
        if (progress.counter >= 50 && !pressed) {
            pressed = true;
            worker->stop();
        }
    };
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(d.OnOptimize());
    // The worker has to end by itself within a second, before Settle gets a chance to wait for it.
    ASSERT_TRUE(worker->waitIdle(1000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(pressed);
    // The stop requested at 50 takes effect before another evaluation begins, so the counter does
    // not move on.
    EXPECT_EQ(progress.counter, 50);
    Settle();
    EXPECT_TRUE(Runs().empty());
    // A stop is not a failure, so no message appears, and there is no final run either.
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(d.IsRunning());
}

// The Java side's settings may lack what a fit needs: the fit is refused with the reason.
TEST_P(SimplexTest, JavaSideFitsWithoutTheirPartsAreRefused)
{
    TempDir dir;
    Put(dir.File("half.txt"), HalfDecayTable());
    CVelmoraDoc& d = Open(Decay);
    ASSERT_GE(d.ImportVectorDataset(dir.File("half.txt"), "half"), 0);
    // Each case leaves out one part or names one that does not exist, and the message tells which.
    // The last checks that a multiple fit is held to the same rule as a single one.
    const struct {
        const char* variable;
        const char* dataset;
        bool parameter;
        bool multiple;
        const char* message;
    } cases[] = {
        {"x", "#half", false, false, "curve fit has no parameters"},
        {"nothing", "#half", true, false, "curve fit has no variable"},
        {"x", "#nothing", true, false, "curve fit has no dataset"},
        {"nothing", "#half", true, true, "curve fit has no variable"},
    };
    for (const auto& c : cases) {
        // Each case begins with a new definition, then adds only the parts its row of the table
        // gives.
        d.DefineCurveFitInfo(0.001);
        if (c.multiple)
            d.AddMultipleFit(c.variable, c.dataset, 1);
        else
            d.AddSingleFit(c.variable, c.dataset);
        if (c.parameter)
            d.AddFitParameter("k", 0, 1, 0.2f, 0.4f);
        boxes.texts.clear();
        EXPECT_FALSE(d.DoCurveFit()) << c.message;
        EXPECT_EQ(boxes.texts, std::vector<std::string>{c.message});
        EXPECT_FALSE(d.IsRunning());
        // The refusal comes before the worker is given anything, so there is no need to settle
        // between the cases.
        EXPECT_TRUE(worker->isIdle());
    }
    // x' is set by an equation, so it is no parameter that a fit could vary. The next call names a
    // valid one, but its lower limit 1 lies above its upper limit 0.
    EXPECT_THROW(d.AddFitParameter("x'", 0, 1, 0.2f, 0.4f), OptParm::Exception);
    EXPECT_THROW(d.AddFitParameter("k", 1, 0, 0.2f, 0.4f), OptParm::BadRange);
}

// The solver tests run once for each way of executing the model; the evaluator tests above use the
// plain fixture and run once.
INSTANTIATE_TEST_SUITE_P(Execution, NewtonTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Interpreted" : "Generated"; });
INSTANTIATE_TEST_SUITE_P(Execution, SimplexTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Interpreted" : "Generated"; });
