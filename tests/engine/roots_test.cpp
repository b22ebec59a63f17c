// Root finder: the Newton solve with restarts, its random source, and groups in model runs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/fpmath.h"
#include "roots.h"
#include "run_support.h"

namespace {

using run_support::run_both;
using run_support::run_case;

// A residual from a function, recording every point it is called at.
struct residual {
    std::function<void(const double*, double*)> f;
    std::vector<std::vector<double>> calls;
    int n = 1;

    static void call(const double* x, double* out, void* context)
    {
        auto* r = static_cast<residual*>(context);
        r->calls.emplace_back(x, x + r->n);
        r->f(x, out);
    }
};

TEST(RootRandom, OddWordsMultipliedPairwise)
{
    root_random r(0);
    // Words seeded by s = s * 1664525 + 1013904223 with the lowest bit set; draws multiply
    // the words at indices 0 and 147 and move both on.
    EXPECT_EQ(r.draw(), 2618188251u);
    EXPECT_EQ(r.draw(), 1829225033u);
    EXPECT_DOUBLE_EQ(r.unit(), 3831013295.0 / 4294967296.0);
    root_random again(0);
    EXPECT_EQ(again.draw(), 2618188251u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(again.draw() & 1u, 1u);
    root_random other(1);
    EXPECT_NE(other.draw(), 2618188251u);
}

TEST(SolveRoots, ZeroResidualAtTheStartNeedsNoJacobian)
{
    residual r;
    r.f = [](const double* x, double* out) { out[0] = x[0] - 2; };
    double x[] = {2};
    double bounds[][2] = {{0, 5}};
    EXPECT_TRUE(solve_roots(1, x, bounds, 1e-3, residual::call, &r));
    EXPECT_EQ(x[0], 2);
    EXPECT_EQ(r.calls.size(), 1u);
}

TEST(SolveRoots, LinearResidualInOneOrTwoIterations)
{
    residual r;
    r.f = [](const double* x, double* out) { out[0] = 2 * x[0] - 3; };
    double x[] = {0};
    double bounds[][2] = {{-10, 10}};
    EXPECT_TRUE(solve_roots(1, x, bounds, 1e-3, residual::call, &r));
    EXPECT_NEAR(x[0], 1.5, 1e-12);
    // Residual and Jacobian column (at 0 + 1e-6, since x is 0) per iteration; the second
    // iteration's step is below the tolerance.
    ASSERT_EQ(r.calls.size(), 4u);
    EXPECT_EQ(r.calls[1][0], 1e-6);
}

TEST(SolveRoots, ConvergenceIsTestedOnTheStep)
{
    residual r;
    r.n = 2;
    r.f = [](const double* x, double* out) {
        out[0] = x[0] * x[0] - 2;
        out[1] = x[0] + x[1] - 3;
    };
    double x[] = {1, 1};
    double bounds[][2] = {{0, 2}, {-5, 5}};
    EXPECT_TRUE(solve_roots(2, x, bounds, 1e-3, residual::call, &r));
    EXPECT_NEAR(x[0], std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(x[1], 3 - std::sqrt(2.0), 1e-6);
    // A relative step of at most 1e-3 in every unknown ends the iterations.
    EXPECT_LT(r.calls.size(), 20u);
}

TEST(SolveRoots, StepOutOfTheBoundsRestartsAtARandomPoint)
{
    residual r;
    r.f = [](const double* x, double* out) { out[0] = x[0] - 10; };
    double x[] = {0.5};
    double bounds[][2] = {{2, 4}};
    EXPECT_FALSE(solve_roots(1, x, bounds, 1e-3, residual::call, &r));
    // Each attempt: the residual, the Jacobian column; the step leaves the bounds.
    ASSERT_EQ(r.calls.size(), 2000u);
    root_random rnd(0);
    EXPECT_EQ(r.calls[2][0], 2 + rnd.unit() * 2);
    EXPECT_EQ(r.calls[4][0], 2 + rnd.unit() * 2);
    // Ends at the last random start, inside the bounds.
    EXPECT_GE(x[0], 2);
    EXPECT_LE(x[0], 4);
}

TEST(SolveRoots, NoRootIsDeterministic)
{
    auto solve = [](double* x) {
        residual r;
        r.f = [](const double* v, double* out) { out[0] = v[0] * v[0] + 1; };
        double bounds[][2] = {{-1, 1}};
        return solve_roots(1, x, bounds, 1e-3, residual::call, &r);
    };
    double a[] = {0.3}, b[] = {0.3};
    EXPECT_FALSE(solve(a));
    EXPECT_FALSE(solve(b));
    EXPECT_EQ(a[0], b[0]);
}

TEST(SolveRoots, NonFiniteResidualEndsTheAttempt)
{
    residual r;
    r.f = [](const double* x, double* out) { out[0] = x[0] > 1.5 ? std::nan("") : x[0] - 1; };
    double x[] = {1.9};
    double bounds[][2] = {{0, 2}};
    EXPECT_TRUE(solve_roots(1, x, bounds, 1e-6, residual::call, &r));
    EXPECT_NEAR(x[0], 1, 1e-9);
    root_random rnd(0);
    EXPECT_EQ(r.calls[1][0], rnd.unit() * 2);
}

// ---- groups in model runs

TEST(RootGroups, InitialRootConvergesWithinItsLimits)
{
    auto rc = run_both("GUESS x = 1\nROOTI x = x*x - 2\nLIMIT x >= 0\nLIMIT x <= 2\n"
                       "GUESS w = 1\nROOTI w = w*w - 4\nLIMIT w >= 1.5\nLIMIT w <= 3\n"
                       "y = x + 1\nSTOPTIME = 1\nDT = 0.5\n",
                       {"x", "w", "y"});
    EXPECT_TRUE(rc->ok);
    EXPECT_EQ(rc->info.fp_flags, 0);
    EXPECT_EQ(rc->m->group_count, 2);
    const double x = rc->value("x");
    EXPECT_NEAR(x, std::sqrt(2.0), 1e-3 * std::sqrt(2.0));
    EXPECT_GE(x, 0);
    EXPECT_LE(x, 2);
    EXPECT_NEAR(rc->value("w"), 2, 2e-3);
    EXPECT_EQ(rc->value("y"), x + 1);
    // Found once: the same value in every row.
    for (int r = 0; r < rc->rows.rows; ++r)
        EXPECT_EQ(rc->at(r, 1), static_cast<float>(x)) << r;
}

TEST(RootGroups, UnsolvableGroupLeavesNaNAndTheInvalidFlag)
{
    run_case rc("GUESS x = 1\nROOTI x = x*x + 1\nLIMIT x >= 0\nLIMIT x <= 2\ny = x + 1\n", {"x", "y"});
    EXPECT_FALSE(rc.run());
    EXPECT_EQ(rc.rows.rows, 1);
    EXPECT_EQ(rc.info.steps, 0);
    EXPECT_EQ(rc.info.fp_flags & RUN_FP_INVALID, RUN_FP_INVALID);
    EXPECT_TRUE(std::isnan(rc.value("x")));
    EXPECT_TRUE(std::isnan(rc.value("y")));

    run_case goes_on("GUESS x = 1\nROOTI x = x*x + 1\nLIMIT x >= 0\nLIMIT x <= 2\nSTOPTIME = 1\n", {"x"});
    goes_on.m->stop_on_exception = false;
    EXPECT_TRUE(goes_on.run());
    EXPECT_EQ(goes_on.info.fp_flags, RUN_FP_INVALID);
}

TEST(RootGroups, StatusRaisedInsideTheSolverDoesNotSurvive)
{
    // The first point overflows; the restarts find the root at 1.
    run_case rc("GUESS x = 1.9\nROOTI x = IF x > 1.5 THEN 1e300*1e300 ELSE x - 1\nLIMIT x >= 0\nLIMIT x <= 2\n"
                "STOPTIME = 1\n",
                {"x"});
    EXPECT_TRUE(rc.run());
    EXPECT_EQ(rc.info.fp_flags, 0);
    EXPECT_NEAR(rc.value("x"), 1, 1e-9);
}

TEST(RootGroups, CoupledStepGroupIsSolvedAtEveryStep)
{
    // a + b = TIME + 1 and a - b = 1: a = 1 + TIME/2, b = TIME/2.
    auto rc = run_both("GUESS a = 1\nGUESS b = 0\nROOTS a = a + b - (TIME + 1)\nROOTS b = a - b - 1\n"
                       "LIMIT a >= -10\nLIMIT a <= 10\nLIMIT b >= -10\nLIMIT b <= 10\n"
                       "s = a*b\nSTOPTIME = 2\nDT = 0.25\n",
                       {"a", "b", "s"});
    EXPECT_TRUE(rc->ok);
    EXPECT_EQ(rc->m->group_count, 1);
    EXPECT_EQ(rc->info.fp_flags, 0);
    ASSERT_EQ(rc->rows.rows, 9);
    for (int r = 0; r < rc->rows.rows; ++r) {
        const double t = 0.25 * r;
        EXPECT_NEAR(rc->at(r, 1), 1 + t / 2, 1e-6) << r;
        EXPECT_NEAR(rc->at(r, 2), t / 2, 1e-6) << r;
        EXPECT_NEAR(rc->at(r, 3), (1 + t / 2) * (t / 2), 1e-6) << r;
    }
}

TEST(RootGroups, StepGroupIsSolvedInTrialSteps)
{
    // x = sqrt(1 + TIME) at every trial point: y is its integral.
    auto rc = run_both("GUESS x = 1\nROOTS x = x*x - TIME - 1\nLIMIT x >= 0\nLIMIT x <= 3\n"
                       "y' = x\nINIT y = 0\nSTOPTIME = 0.5\nDT = 0.05\nROOTTOL = 1e-9\n",
                       {"x", "y"});
    EXPECT_NEAR(rc->value("y"), (std::pow(1.5, 1.5) - 1) * 2 / 3, 1e-9);
    EXPECT_NEAR(rc->value("x"), std::sqrt(1.5), 1e-9);
}

TEST(RootGroups, DependentsFollowTheUnknowns)
{
    // d is part of the loop: ROOTI x = d - 3 with d = 2*x.
    auto rc = run_both("GUESS x = 0\nROOTI x = d - 3\nd = 2*x\nLIMIT x >= 0\nLIMIT x <= 5\nLIMIT d <= 100\n", {"x", "d"});
    EXPECT_NEAR(rc->value("x"), 1.5, 1e-9);
    EXPECT_EQ(rc->value("d"), 2 * rc->value("x"));
    ASSERT_TRUE(rc->sym("x").group);
    EXPECT_EQ(rc->sym("x").group->dependents.size(), 1u);
}

}  // namespace
