// Conveyors and ovens driven step by step through their callbacks, with the reservoir they feed.
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "bstate.h"
#include "record.h"

namespace {

using dv = std::vector<double>;

struct row {
    double x;          // the reservoir at this time
    double outflow;    // queries, read before the element steps
    double maxinflow;
};

// x = CONVEYOR(input, transit [, capacity]) from time 0; Euler integration of the rate with DT.
// The input may read maxinflow, as a model that keeps the conveyor within capacity does.
std::vector<row> run_conveyor(conveyor_state* st, double capacity, double dt, int steps,
                              const std::function<double(double t, double maxin)>& input,
                              const std::function<double(double t)>& transit)
{
    std::vector<row> rows;
    double x = 0;
    conveyor_init(st, capacity, dt);
    for (int k = 0; k <= steps; ++k) {
        double t = k * dt;
        row r{x, conveyor_outflow(st, t), conveyor_maxinflow(st, t)};
        conveyor_step(st, input(t, r.maxinflow), transit(t), t);
        rows.push_back(r);
        x += dt * st->rate;
    }
    return rows;
}

std::vector<double> column(const std::vector<row>& rows, double row::*field)
{
    std::vector<double> v;
    for (const row& r : rows)
        v.push_back(r.*field);
    return v;
}

auto constant(double v)
{
    return [v](double, double = 0) { return v; };
}

TEST(Conveyor, TransitTimeTwoReleasesFromTimeTwoAndLevelsOff)
{
    record<conveyor_state> st(conveyor_free);
    auto rows = run_conveyor(st.get(), INFINITY, 1, 6, constant(1), constant(2));
    EXPECT_EQ(column(rows, &row::outflow), dv({0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(column(rows, &row::x), dv({0, 1, 2, 2, 2, 2, 2}));
    for (const row& r : rows)
        EXPECT_EQ(r.maxinflow, INFINITY);
}

TEST(Conveyor, ZeroTransitTimeReleasesAtTheNextStep)
{
    record<conveyor_state> st(conveyor_free);
    auto rows = run_conveyor(st.get(), INFINITY, 0.5, 4, [](double t, double) { return 2 + t; }, constant(0));
    EXPECT_EQ(column(rows, &row::outflow), dv({0, 2, 2.5, 3, 3.5}));
    EXPECT_EQ(column(rows, &row::x), dv({0, 1, 1.25, 1.5, 1.75}));
}

TEST(Conveyor, StepThatDoesNotDivideTheTransitReleasesAtTheNearestStep)
{
    // DT 0.3, transit 1: due at 1.0, released at 0.9 since 1.0 <= 0.9 + 0.15.
    record<conveyor_state> st(conveyor_free);
    auto rows = run_conveyor(st.get(), INFINITY, 0.3, 5, [](double t, double) { return t == 0 ? 4 : 0; },
                             constant(1));
    EXPECT_EQ(column(rows, &row::outflow), dv({0, 0, 0, 4, 0, 0}));
}

TEST(Conveyor, EachEntryKeepsItsOwnTransitTimeAndEqualDueTimesLeaveTogether)
{
    // Entered at 0 (transit 3, amount 1), 1 (transit 1, amount 2), 2 (transit 1, amount 4) and
    // 3 (transit 0, amount 8): due at 3, 2, 3 and 3.
    record<conveyor_state> st(conveyor_free);
    const double amounts[] = {1, 2, 4, 8, 0, 0};
    const double transits[] = {3, 1, 1, 0, 1, 1};
    auto rows = run_conveyor(
        st.get(), INFINITY, 1, 5, [&](double t, double) { return amounts[static_cast<int>(t)]; },
        [&](double t) { return transits[static_cast<int>(t)]; });
    EXPECT_EQ(column(rows, &row::outflow), dv({0, 0, 2, 5, 8, 0}));
}

TEST(Conveyor, FedAtMostMaxinflowStaysAtCapacity)
{
    // Capacity 5 and transit 3: the room frees only when a release comes.
    const double steps[] = {1, 0.5};
    for (double dt : steps) {
        record<conveyor_state> st(conveyor_free);
        auto rows = run_conveyor(st.get(), 5, dt, 9, [](double, double maxin) { return maxin; }, constant(3 * dt));
        const double r = 5 / dt;   // rates are amounts per DT
        EXPECT_EQ(column(rows, &row::maxinflow), dv({r, 0, 0, r, 0, 0, r, 0, 0, r}))
            << "DT " << dt;
        EXPECT_EQ(column(rows, &row::x), dv({0, 5, 5, 5, 5, 5, 5, 5, 5, 5})) << "DT " << dt;
    }
}

TEST(Conveyor, QueriesAndStepReleaseOncePerTime)
{
    record<conveyor_state> st(conveyor_free);
    conveyor_init(st.get(), 10, 1);
    conveyor_step(st.get(), 3, 1, 0);
    EXPECT_EQ(conveyor_outflow(st.get(), 0), 0);   // after the step at the same time
    EXPECT_EQ(conveyor_maxinflow(st.get(), 0), 7);
    EXPECT_EQ(conveyor_outflow(st.get(), 1), 3);    // a query at a new time releases
    EXPECT_EQ(conveyor_maxinflow(st.get(), 1), 10);
    conveyor_step(st.get(), 0, 1, 1);
    EXPECT_EQ(st->rate, -3);
    EXPECT_EQ(conveyor_outflow(st.get(), 1), 3);
    EXPECT_EQ(conveyor_outflow(st.get(), 0.5), 3);  // an earlier time changes nothing
}

TEST(Conveyor, NanTransitTimeNeverLeavesAndBlocksNothing)
{
    record<conveyor_state> st(conveyor_free);
    const double transits[] = {NAN, 1, 1, 1};
    auto rows = run_conveyor(st.get(), INFINITY, 1, 3, [](double t, double) { return t + 1; },
                             [&](double t) { return transits[static_cast<int>(t)]; });
    EXPECT_EQ(column(rows, &row::outflow), dv({0, 0, 2, 3}));
    EXPECT_EQ(st->due->size(), 2u);   // the NaN entry and the one entered at 3
}

TEST(Conveyor, ZeroedRecordsAreSafeToFreeAndInitialisingAgainEmptiesTheList)
{
    {
        records<conveyor_state> never(3, conveyor_free);
    }
    record<conveyor_state> st(conveyor_free);
    run_conveyor(st.get(), INFINITY, 1, 3, constant(1), constant(10));
    ASSERT_NE(st->due, nullptr);
    EXPECT_EQ(st->due->size(), 4u);
    // A second run: nothing from the first comes out.
    auto rows = run_conveyor(st.get(), INFINITY, 1, 12, constant(0), constant(1));
    for (const row& r : rows)
        EXPECT_EQ(r.outflow, 0);
    conveyor_free(st.get());
    EXPECT_EQ(st->due, nullptr);
}

struct oven_row {
    double x;
    double ostate;
    double outflow;
    double maxinflow;
};

// x = OVEN(input, cook, fill [, capacity]) from time 0 with DT 1 unless given.
std::vector<oven_row> run_oven(oven_state* st, double cook, double fill, double capacity, int steps,
                               const std::function<double(double t)>& input, double dt = 1)
{
    std::vector<oven_row> rows;
    double x = 0;
    oven_init(st, capacity, dt);
    for (int k = 0; k <= steps; ++k) {
        double t = k * dt;
        oven_row r{x, oven_ostate(st, t), oven_outflow(st, t), oven_maxinflow(st, t)};
        oven_step(st, input(t), cook, fill, t);
        rows.push_back(r);
        x += dt * st->rate;
    }
    return rows;
}

template <class F>
std::vector<double> ocolumn(const std::vector<oven_row>& rows, F field)
{
    std::vector<double> v;
    for (const oven_row& r : rows)
        v.push_back(r.*field);
    return v;
}

TEST(Oven, FillsCooksEmptiesAndFillsAgain)
{
    // Fill time 3, cook time 2, a large capacity, inflow 1.
    record<oven_state> st;
    auto rows = run_oven(st.get(), 2, 3, 1e9, 8, [](double) { return 1; });
    EXPECT_EQ(ocolumn(rows, &oven_row::ostate), dv({0, 1, 1, 2, 2, 3, 1, 1, 2}));
    EXPECT_EQ(ocolumn(rows, &oven_row::outflow), dv({0, 0, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(ocolumn(rows, &oven_row::x), dv({0, 1, 2, 3, 3, 3, 1, 2, 3}));
    EXPECT_EQ(rows[3].maxinflow, 0);   // cooking
    EXPECT_EQ(rows[4].maxinflow, 0);
    EXPECT_EQ(rows[5].maxinflow, 1e9 - 3 + 3);
}

TEST(Oven, ReachingCapacityStartsCookingAtTheNextStep)
{
    record<oven_state> st;
    auto rows = run_oven(st.get(), 1, 10, 2, 5, [](double) { return 1; });
    EXPECT_EQ(ocolumn(rows, &oven_row::ostate), dv({0, 1, 2, 3, 1, 2}));
    EXPECT_EQ(ocolumn(rows, &oven_row::maxinflow), dv({2, 1, 0, 2, 1, 0}));
    EXPECT_EQ(ocolumn(rows, &oven_row::x), dv({0, 1, 2, 2, 1, 2}));
    // With DT 0.5 the limit is in rate units: capacity 2 is 4 per DT, full after the first step,
    // so the filling that starts at the next step turns to cooking at once.
    record<oven_state> half;
    auto hrows = run_oven(half.get(), 1, 10, 2, 3, [](double) { return 4; }, 0.5);
    EXPECT_EQ(ocolumn(hrows, &oven_row::ostate), dv({0, 2, 2, 3}));
    EXPECT_EQ(ocolumn(hrows, &oven_row::maxinflow), dv({4, 0, 0, 4}));
}

TEST(Oven, StaysIdleWithoutInflowAndStartsOnTheFirstInflow)
{
    record<oven_state> st;
    auto rows = run_oven(st.get(), 1, 2, 1e9, 6, [](double t) { return t == 2 ? 5 : 0; });
    // Inflow at 2: filling from 3 until 2 + 2 - 0.5, cooking from 4 until 4 + 1 - 0.5.
    EXPECT_EQ(ocolumn(rows, &oven_row::ostate), dv({0, 0, 0, 1, 2, 3, 0}));
    EXPECT_EQ(ocolumn(rows, &oven_row::outflow), dv({0, 0, 0, 0, 0, 5, 0}));
}

TEST(Oven, ZeroedRecordAnswersQueriesWithoutHarm)
{
    record<oven_state> st;
    EXPECT_EQ(oven_ostate(st.get(), 0), 0);
    EXPECT_EQ(oven_outflow(st.get(), 1), 0);
}

} // namespace
