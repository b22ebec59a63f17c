// delay driven step by step through its callbacks: initial value, ramp, interpolation, history size, release.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "bstate.h"
#include "record.h"

namespace {

// One run: initialisation at t0 and its step, then a step at every later time; the output rows.
std::vector<double> run_delay(delay_state* st, double d, double w, double t0, double dt, int steps,
                              const std::function<double(double)>& x)
{
    std::vector<double> rows;
    delay_init(st, d, w, t0);
    for (int k = 0; k <= steps; ++k) {
        double t = t0 + k * dt;
        delay_step(st, x(t), t);
        rows.push_back(st->value);
    }
    return rows;
}

double time_itself(double t) { return t; }

TEST(Delay, ZeroNegativeAndNanDelaysPassTheInputThrough)
{
    const double delays[] = {0, -1, NAN};
    for (double d : delays) {
        record<delay_state> st(delay_free);
        auto rows = run_delay(st.get(), d, 7, 0, 0.5, 6, [](double t) { return t * t + 1; });
        for (int k = 0; k <= 6; ++k)
            EXPECT_EQ(rows[k], (k * 0.5) * (k * 0.5) + 1) << "d " << d << " row " << k;
    }
}

TEST(Delay, DelayedTimeHoldsRampsAndFollows)
{
    // delay(TIME, 1) from time 0, DT 0.25: 0 up to 1, then TIME - 1 exactly on the due points.
    record<delay_state> st(delay_free);
    auto rows = run_delay(st.get(), 1, 0, 0, 0.25, 16, time_itself);
    for (int k = 0; k <= 16; ++k) {
        double t = k * 0.25;
        EXPECT_EQ(rows[k], t <= 1 ? 0.0 : t - 1) << "time " << t;
    }
}

TEST(Delay, InitialValueThenRampToTheFirstInput)
{
    // delay(x, 1, 5) with x(0) = 0 and x = 10 later: 5 until 0.999, a ramp to 0 at 1, then x delayed.
    record<delay_state> st(delay_free);
    delay_init(st.get(), 1, 5, 0);
    delay_step(st.get(), 0, 0);
    EXPECT_EQ(st->value, 5);
    const double times[] = {0.5, 0.999, 0.9995, 1.0, 1.5, 2.0};
    const double expect[] = {5, 5, 2.5, 0, 10, 10};
    for (int k = 0; k < 6; ++k) {
        delay_step(st.get(), 10, times[k]);
        EXPECT_NEAR(st->value, expect[k], 1e-9) << "time " << times[k];
    }
}

TEST(Delay, StepThatDoesNotDivideTheDelayInterpolates)
{
    // DT 0.3 against d 1: rows between the due points of x = TIME are still TIME - 1.
    record<delay_state> st(delay_free);
    auto rows = run_delay(st.get(), 1, 0, 0, 0.3, 20, time_itself);
    for (int k = 0; k <= 20; ++k) {
        double t = k * 0.3;
        if (t < 0.999)
            EXPECT_EQ(rows[k], 0) << "time " << t;
        else
            EXPECT_NEAR(rows[k], t - 1, 1e-12) << "time " << t;
    }
    // A nonlinear input is interpolated between the two due points around the time.
    record<delay_state> sq(delay_free);
    auto sqrows = run_delay(sq.get(), 1, 0, 0, 0.3, 5, [](double t) { return t * t; });
    // At 1.5 the points are due at 1.3 (x = 0.09) and 1.6 (x = 0.36).
    EXPECT_NEAR(sqrows[5], 0.09 + (0.36 - 0.09) * (0.2 / 0.3), 1e-12);
}

TEST(Delay, StepOnADueTimeReturnsThatPointsValue)
{
    // DT 0.5 and d 1: every step from time 1 on meets a due time exactly.
    record<delay_state> st(delay_free);
    auto rows = run_delay(st.get(), 1, 0, 0, 0.5, 10, [](double t) { return t * t * t + 3; });
    for (int k = 2; k <= 10; ++k) {
        double past = (k - 2) * 0.5;
        EXPECT_EQ(rows[k], past * past * past + 3) << "row " << k;
    }
}

TEST(Delay, HistoryHoldsAboutTheDelayOverTheStep)
{
    record<delay_state> st(delay_free);
    delay_init(st.get(), 1, 0, 0);
    int most = 0;
    for (int k = 0; k <= 500; ++k) {
        delay_step(st.get(), k, k * 0.02);
        EXPECT_EQ(st->count, static_cast<int>(st->history->size()));
        most = std::max(most, static_cast<int>(st->count));
    }
    EXPECT_GE(most, 50);
    EXPECT_LE(most, 52);
}

TEST(Delay, DelayLostInTheRoundingOfTimeGivesTheInput)
{
    // t + d equals t: both points are due now, and the newer one holds (not 0/0).
    record<delay_state> st(delay_free);
    delay_init(st.get(), 1e-12, 4, 1e6);
    delay_step(st.get(), 9, 1e6);
    EXPECT_EQ(st->value, 9);
    delay_step(st.get(), 11, 1e6 + 0.5);
    EXPECT_EQ(st->value, 11);
}

TEST(Delay, ZeroedRecordsAreSafeToFreeStepAndInitialiseAgain)
{
    // A run that fails between preparing and initialising frees records never initialised.
    {
        records<delay_state> never(4, delay_free);
        delay_step(never[2], 3, 0);
        EXPECT_EQ(never[2]->value, 3);
    }
    // Initialising again (a second run without a new preparation) starts a fresh history.
    record<delay_state> st(delay_free);
    run_delay(st.get(), 1, 0, 0, 0.1, 30, time_itself);
    std::deque<delay_point>* kept = st->history;
    auto rows = run_delay(st.get(), 1, 6, 100, 0.1, 3, time_itself);
    EXPECT_EQ(st->history, kept);
    for (double v : rows)
        EXPECT_EQ(v, 6);
    EXPECT_EQ(st->count, 6);
    delay_free(st.get());
    EXPECT_EQ(st->history, nullptr);
    delay_free(st.get());   // and again by the record's destruction
}

} // namespace
