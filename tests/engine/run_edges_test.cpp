// Model runs, both ways: single steps of the fixed-step methods, resumes off the row grid,
// the step limit, stops on floating-point failures in every loop, aliased trial vectors.
#include <gtest/gtest.h>

#include "address_limit.h"
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/plugin.h"
#include "run_support.h"

namespace {

using run_support::run_both;
using run_support::run_case;
using run_support::stop_after;

TEST(RunSingleStep, FixedStepMethodsOnDecay)
{
    const struct {
        const char* method;
        float x;
    } cases[] = {
        {"euler", 0.9f},
        {"rk2", 0.905f},
        {"rk4", 0.9048375f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        auto rc = run_both(std::string("METHOD ") + c.method + "\nx' = -x\nINIT x = 1\nSTOPTIME = 0.1\nDT = 0.1\n",
                           {"x"});
        EXPECT_TRUE(rc->ok);
        EXPECT_EQ(rc->info.steps, 1);
        ASSERT_EQ(rc->rows.rows, 2);
        EXPECT_EQ(rc->at(0, 1), 1.0f);
        EXPECT_EQ(rc->at(1, 1), c.x);
    }
}

TEST(RunResume, FirstIntervalWithoutStepsAppendsItsRowAtOnce)
{
    // Stopped at TIME 0.3 on a grid of five steps of 0.1; resumed with steps of 0.05 and
    // rows every two steps: the six steps since the last row leave -4 for the first
    // interval, so its row comes without a step and the rows go on from there.
    run_case rc("METHOD euler\nx' = 1\nINIT x = 0\nSTOPTIME = 2\nDT = 0.1\nDTOUT = 0.5\n", {"x"});
    stop_after stop(3);
    rc.m->notifier = &stop;
    EXPECT_FALSE(rc.run());
    EXPECT_EQ(rc.info.steps, 3);
    EXPECT_EQ(rc.rows.rows, 1);

    stop.allowed = -1;
    rc.set_param("DT", 0.05);
    rc.set_param("DTOUT", 0.1);
    EXPECT_TRUE(rc.run(true));
    // rint(2 / (2 * 0.05)) = 20 intervals after the initial row; 19 of them take two steps.
    EXPECT_EQ(rc.rows.rows, 21);
    EXPECT_EQ(rc.info.steps, 3 + 38);
    EXPECT_NEAR(rc.at(1, 0), 0.3, 1e-6);
    EXPECT_NEAR(rc.at(1, 1), 0.3, 1e-6);
    for (int r = 1; r < rc.rows.rows; ++r)
        EXPECT_NEAR(rc.at(r, 0), 0.3 + (r - 1) * 0.1, 1e-5) << r;
    EXPECT_NEAR(rc.value("TIME"), 2.2, 1e-9);
}

TEST(RunChecks, StepLimitOfFreshAndResumedRuns)
{
    // No output columns: the reservation of up to 2147483647 rows holds no block, and a stop
    // at the first stop test keeps the run short.
    const std::string text = "METHOD euler\nx' = 1\nINIT x = 0\nDT = 1\n";
    {
        run_case rc(text + "STOPTIME = 2147483646\n", {});
        rc.m->clear_results();
        stop_after stop(0);
        rc.m->notifier = &stop;
        EXPECT_FALSE(rc.run());
        EXPECT_EQ(rc.rows.rows, 1);
    }
    {
        run_case rc(text + "STOPTIME = 2147483647\n", {});
        rc.m->clear_results();
        run_support::expect_run_error(rc, "too many time steps required");
    }
    {
        // After 4 steps and 5 rows a resume may plan 2147483647 - 5 more intervals.
        run_case rc(text + "STOPTIME = 4\n", {});
        rc.m->clear_results();
        EXPECT_TRUE(rc.run());
        EXPECT_EQ(rc.rows.rows, 5);
        rc.set_param("STOPTIME", 4 + 2147483643.0);
        run_support::expect_run_error(rc, "too many time steps required", true);
        EXPECT_EQ(rc.rows.rows, 5);
        rc.set_param("STOPTIME", 4 + 2147483642.0);
        stop_after stop(0);
        rc.m->notifier = &stop;
        EXPECT_FALSE(rc.run(true));
        EXPECT_EQ(rc.rows.rows, 5);
        EXPECT_EQ(rc.info.steps, 4);
    }
}

TEST(RunFlags, StopOnExceptionInEveryLoop)
{
    // Steps of exactly 0.125 in each loop; the step to TIME 0.375 makes y invalid.
    const char* const loops[] = {
        "METHOD euler\nDT = 0.125\n",
        "METHOD auto\nDTMIN = 0.125\nDTMAX = 0.125\n",
        "METHOD stiff\nDTMIN = 0.125\nDTMAX = 0.125\n",
        "METHOD rk4\nNEXT DT = IF 1 THEN DT ELSE DT\nINIT DT = 0.125\n",
    };
    const std::string model = "y = IF TIME > 0.3 THEN sqrt(-TIME) ELSE 0\nx' = 1\nINIT x = 0\nSTOPTIME = 1\n";
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        auto stops = run_both(loop + model, {"y"});
        EXPECT_FALSE(stops->ok);
        EXPECT_EQ(stops->info.steps, 3);
        EXPECT_EQ(stops->rows.rows, 4);
        EXPECT_EQ(stops->info.fp_flags, RUN_FP_INVALID);
        EXPECT_TRUE(std::isnan(stops->last(1)));
        EXPECT_NEAR(stops->value("TIME"), 0.375, 1e-12);

        for (bool fast : {false, true}) {
            run_case goes_on(loop + model, {"y"}, fast);
            goes_on.m->stop_on_exception = false;
            EXPECT_TRUE(goes_on.run());
            EXPECT_EQ(goes_on.info.steps, 8);
            EXPECT_EQ(goes_on.info.fp_flags, RUN_FP_INVALID);
            EXPECT_NEAR(goes_on.value("TIME"), 1, 1e-12);
        }
    }
}

// exp of infinities is 0 and +inf both ways, with no invalid flag to stop the run.
TEST(RunFlags, ExpOfInfinities)
{
    auto r = run_both("INIT x = -inf\nx' = 0\nINIT y = inf\ny' = 0\na = exp(x)\nb = exp(y)\n"
                      "STOPTIME = 1\nDT = 0.5\n",
                      {"a", "b"});
    EXPECT_TRUE(r->ok);
    ASSERT_EQ(r->rows.rows, 3);
    EXPECT_EQ(r->last(1), 0.0f);
    EXPECT_EQ(r->last(2), HUGE_VALF);
    EXPECT_EQ(r->info.fp_flags, 0);
}

TEST(RunArrays, SingleIndexDimensionsHoldTheirLoopWordBothWays)
{
    auto rc = run_both("z[1..2, 5] = j*10 + i\nv[7, 1..2] = i*10 + j\nw[2, 3, 1..2] = i*100 + j*10 + k\n"
                       "STOPTIME = 0\n",
                       {"v", "w", "z"});
    ASSERT_EQ(rc->rows.rows, 1);
    ASSERT_EQ(rc->rows.columns, 7);
    // Columns in table order: z, v, w (after TIME).
    const float want[] = {0, 51, 52, 71, 72, 231, 232};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(rc->at(0, c), want[c]) << c;
}

TEST(ImcTrialStep, GeneratedTrialWithTheSameVectorForDirectionAndResult)
{
    // y's rate reads x's entry of k through its net flow after x's derivative is written.
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "interpreted");
        run_case rc("FLOW x = 1\nINIT x = 0\nFLOW y = netflow(x)\nINIT y = 0\nSTOPTIME = 0\n", {}, fast);
        ASSERT_TRUE(rc.run());
        model& m = *rc.m;
        ASSERT_EQ(m.state_size, 3);  // TIME, x, y
        const std::vector<double> k = {5, 7, 9};
        std::vector<double> apart(3);
        imc_trial_step(&m, k.data(), apart.data(), 0.5);
        EXPECT_EQ(apart, (std::vector<double>{1, 1, 3.5}));
        std::vector<double> same = k;
        imc_trial_step(&m, same.data(), same.data(), 0.5);
        EXPECT_EQ(same, apart);
        EXPECT_EQ(rc.value("x"), 0);
        EXPECT_EQ(rc.value("y"), 0);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
using address_limit::limit_address_space;

// The error of a run, or "" when it ran.
std::string run_error(run_case& rc, bool resume)
{
    try {
        rc.run(resume);
    } catch (const xerr& e) {
        return e.message;
    }
    return "";
}

TEST(RunDeathTest, RowsThatCannotBeReserved)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 10^8 rows of two floats: 800 MB that the limited heap refuses.
    EXPECT_EXIT(
        {
            run_case rc("METHOD euler\nx' = 1\nINIT x = 0\nDT = 1\nSTOPTIME = 100000000\n", {"x"});
            limit_address_space(64u << 20);
            int code = 0;
            if (run_error(rc, false) != "matrix::reserve out of memory")
                code |= 1;
            if (rc.info.steps != 0 || rc.rows.rows != 0)
                code |= 2;
            std::exit(code);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            run_case rc("METHOD euler\nx' = 1\nINIT x = 0\nDT = 1\nSTOPTIME = 2\n", {"x"});
            if (!rc.run())
                std::exit(64);
            limit_address_space(64u << 20);
            rc.set_param("STOPTIME", 100000000);
            int code = 0;
            if (run_error(rc, true) != "matrix::reserve out of memory")
                code |= 1;
            // The rows of the run before are kept.
            if (rc.rows.rows != 3 || rc.info.steps != 2 || rc.at(2, 1) != 2.0f)
                code |= 2;
            std::exit(code);
        },
        testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
