// Model runs: setting checks, fixed-step row plans, variable steps, custom DT, resume, stops and flags.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/imethods.h"
#include "run_support.h"
#include "address_limit.h"
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include "engine/plugin.h"

namespace {

using run_support::expect_run_error;
using run_support::run_both;
using run_support::run_case;
using run_support::stop_after;

// Set into parameters to see which way each setting check falls when its comparison is unordered.
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// ---- fixed-step row plans

struct plan_case {
    // Statements put in front of a model with x' = 1; a setting left out keeps its default.
    const char* settings;
    int rows;
    int steps;
    double last_time;
    int per_row;  // steps between rows
};

// A plan has k = rint(DTOUT / DT) steps per row, at least 1, and rint((STOPTIME - STARTTIME) / (k
// * DT)) intervals after the initial row. For DT = 0.03 and DTOUT = 0.1, k is 3 and a row spans
// 0.09; 10 / 0.09 = 111.1 gives 111 intervals, so 112 rows, 333 steps and a last TIME of 9.99. The
// run therefore ends on its own grid and not necessarily at STOPTIME.
TEST(FixedStepRun, RowPlans)
{
    const plan_case cases[] = {
        {"STOPTIME = 10\nDT = 0.35", 30, 29, 10.15, 1},                // rint(28.57) rows; ends past STOPTIME
        {"STOPTIME = 10\nDT = 0.3", 34, 33, 9.9, 1},                   // rint(33.3); ends short of it
        {"STOPTIME = 10\nDT = 0.03\nDTOUT = 0.1", 112, 333, 9.99, 3},  // k = rint(3.33)
        {"STOPTIME = 0\nDT = 0.1", 1, 0, 0, 1},                        // STOPTIME = STARTTIME
        {"STOPTIME = 10\nDT = 0.25\nDTOUT = 0.625", 21, 40, 10, 2},    // k = rint(2.5): ties to even
        {"STOPTIME = 10\nDT = 0.25\nDTOUT = 0.875", 11, 40, 10, 4},    // k = rint(3.5)
        {"STARTTIME = 2\nSTOPTIME = 2.1\nDT = 0.3", 1, 0, 2, 1},       // less than half a step to go
        {"STOPTIME = 1\nDT = 0.4", 3, 2, 0.8, 1},                      // rint(2.5) intervals
        {"STOPTIME = 1\nDT = 0.25\nDTOUT = 0.1", 5, 4, 1, 1},          // k = 0 becomes 1
        {"STOPTIME = 10\nDT = 0.1\nDTOUT = 0.35", 34, 99, 9.9, 3},     // 0.35 / 0.1 is just below 3.5
    };
    for (const plan_case& c : cases) {
        SCOPED_TRACE(c.settings);
        // With x' = 1 from 0, x is the time elapsed since STARTTIME, so its column checks the
        // steps taken independently of TIME. They differ in the case that starts at 2.
        run_case rc(std::string(c.settings) + "\nx' = 1\nINIT x = 0\n", {"x"});
        EXPECT_TRUE(rc.run());
        EXPECT_EQ(rc.rows.rows, c.rows);
        EXPECT_EQ(rc.info.steps, c.steps);
        EXPECT_EQ(rc.info.fp_flags, 0);
        // This reads the double held by the model, hence the tight tolerance; the rows below are
        // floats and get 1e-4.
        EXPECT_NEAR(rc.value("TIME"), c.last_time, 1e-9);
        EXPECT_EQ(rc.rows.columns, 2);
        // Every row on the grid of per_row steps; x follows TIME.
        const double start = rc.sym("STARTTIME").param();
        // Read back from the compiled model, so that the table needs no second copy of each DT.
        const double dt = rc.sym("DT").param();
        for (int r = 0; r < rc.rows.rows; ++r) {
            EXPECT_NEAR(rc.at(r, 0), start + r * c.per_row * dt, 1e-4) << "row " << r;
            EXPECT_NEAR(rc.at(r, 1), r * c.per_row * dt, 1e-4) << "row " << r;
        }
        // The reservation was shrunk to the rows held.
        EXPECT_EQ(rc.rows.allocated, rc.rows.rows);
    }
}

TEST(FixedStepRun, Rk4OnExponentialGrowth)
{
    auto rc = run_both("x' = x\nINIT x = 1\nSTOPTIME = 0.1\nDT = 0.1\n", {"x"});
    EXPECT_TRUE(rc->ok);
    EXPECT_EQ(rc->info.steps, 1);
    // One RK4 step on x' = x is the Taylor polynomial 1 + h + h^2/2 + h^3/6 + h^4/24, at h = 0.1:
    // 1 + 0.1 + 0.005 + 0.000166667 + 0.000004167. The text has no METHOD statement, so this also
    // pins RK4 as the default.
    EXPECT_DOUBLE_EQ(rc->value("x"), 1.1051708333333334);
}

// Euler multiplies x by 1 + h in each of its two steps. One rk2 step gives 1 + h + h^2/2 = 1.105;
// every second-order method of two stages gives that on a linear rate, so the value does not tell
// a midpoint rule from an averaged one.
TEST(FixedStepRun, EulerAndRk2TakeTheirSlopes)
{
    run_case euler("METHOD euler\nx' = x\nINIT x = 1\nSTOPTIME = 0.2\nDT = 0.1\n", {"x"});
    euler.run();
    EXPECT_DOUBLE_EQ(euler.value("x"), 1.1 * 1.1);
    run_case rk2("METHOD rk2\nx' = x\nINIT x = 1\nSTOPTIME = 0.1\nDT = 0.1\n", {"x"});
    rk2.run();
    EXPECT_DOUBLE_EQ(rk2.value("x"), 1.105);
}

// ---- setting checks

struct check_case {
    // A leading CUSTOM is a marker that the loop replaces with the statements of a custom DT.
    const char* text;
    // The value GROUP is no method: it asks for a root finder in the model and leaves METHOD out.
    const char* method;  // METHOD statement, or none
    const char* message;
};

// The order pinned here is the time span, DTOUT, ROOTTOL, the clash of custom DT with a
// variable-step method, then the limits and tolerance of the chosen method, and for fixed steps
// DT, the ratio DTOUT / DT and the step count. The last two cases need 1e10 steps, per row and in
// all, which is more than an int holds.
TEST(RunChecks, EveryMessageInItsOrder)
{
    // Solvable, with its root at 1 inside the limits. Only its presence matters, since ROOTTOL is
    // refused before anything is solved.
    const char* group = "GUESS g = 1\nROOTI g = g - 1\nLIMIT g >= 0\nLIMIT g <= 2\n";
    // The condition 1 accepts every step and passes DT on unchanged, which is the plainest model
    // that counts as having a custom DT.
    const std::string custom = "NEXT DT = IF 1 THEN DT ELSE DT\nINIT DT = 0.1\n";
    // Each case also breaks the settings checked after its own, which must not be reported.
    const check_case cases[] = {
        {"STARTTIME = 5\nSTOPTIME = 1\nDTOUT = -1\nDT = 0", nullptr, "STOPTIME must be greater than or equal to STARTTIME"},
        {"DTOUT = -1\nROOTTOL = 0\nDT = 0", nullptr, "DTOUT must be greater than or equal to zero"},
        {"ROOTTOL = 0\nDT = 0", "GROUP", "ROOTTOL must be greater than zero"},
        {"ROOTTOL = -1\nDT = 0", "GROUP", "ROOTTOL must be greater than zero"},
        {"CUSTOM\nDTMAX = 0\nDTMIN = 0", "auto", "Cannot use variable stepsize integration method with custom DT"},
        {"CUSTOM\nDTMAX = 0", nullptr, "DTMAX must be greater than zero"},
        {"DTMIN = 0\nDTMAX = -1\nTOLERANCE = 0", "auto", "DTMIN must be greater than zero"},
        {"DTMIN = 0.1\nDTMAX = 0.01\nTOLERANCE = 0", "stiff", "DTMAX must be greater than or equal to DTMIN"},
        {"TOLERANCE = 0", "auto", "TOLERANCE must be greater than zero"},
        {"TOLERANCE = -0.5", "stiff", "TOLERANCE must be greater than zero"},
        {"DT = 0\nDTOUT = 1e300", nullptr, "DT must be greater than zero"},
        {"DT = -0.1", "euler", "DT must be greater than zero"},
        {"DT = 1e-10\nDTOUT = 1\nSTOPTIME = 1e30", nullptr, "DTOUT too large relative to DT"},
        {"DT = 1e-9\nSTOPTIME = 10", nullptr, "too many time steps required"},
    };
    for (const check_case& c : cases) {
        std::string text = c.text;
        // Cutting off the six letters leaves the line break that follows them, so the remaining
        // settings still start on a line of their own.
        if (text.compare(0, 6, "CUSTOM") == 0)
            text = custom + text.substr(6);
        std::string method = c.method ? c.method : "";
        if (method == "GROUP") {
            text += "\n" + std::string(group);
            // Cleared so that the marker does not end up in a METHOD statement below.
            method.clear();
        }
        if (!method.empty())
            text += "\nMETHOD " + method;
        SCOPED_TRACE(text);
        run_case rc(text + "\nx' = 1\nINIT x = 0\n", {"x"});
        // The caller's matrix stays as it was: nothing of the run has happened.
        rc.rows.resize(3, 7);
        // A count that differs from the three rows just made: a run that cleared, resized or
        // filled the matrix before its checks would not leave both 2 rows and 7 columns.
        rc.rows.rows = 2;
        expect_run_error(rc, c.message);
        EXPECT_EQ(rc.rows.rows, 2);
        EXPECT_EQ(rc.rows.columns, 7);
        // run_case starts info at -1, so this value shows that the step count was not even reset.
        EXPECT_EQ(rc.info.steps, -1);
    }
}

TEST(RunChecks, InvalidMethodIndexComesFirst)
{
    // STARTTIME lies after STOPTIME on purpose: that is the first of the setting checks, and the
    // method index must be reported ahead of it.
    run_case rc("STARTTIME = 5\nSTOPTIME = 1\n", {});
    rc.m->method = IMETH_BUILTIN_COUNT + 7;
    expect_run_error(rc, "invalid integration method name");
    // The lower end needs its own test, as a check against the upper bound alone would let a
    // negative index through.
    rc.m->method = -1;
    expect_run_error(rc, "invalid integration method name");
}

TEST(RunChecks, RoottolMattersOnlyWithRootFinders)
{
    // The same ROOTTOL = 0 is refused above as soon as the model has a group; without one the
    // value is not checked.
    run_case rc("ROOTTOL = 0\nSTOPTIME = 0.1\nDT = 0.1\n", {});
    EXPECT_TRUE(rc.run());
}

TEST(RunChecks, NaNPassesWhereTheTestIsUnordered)
{
    // STARTTIME > STOPTIME is not true for a NaN: the run makes its first row and ends.
    run_case rc("x' = 1\nINIT x = 0\n", {"x"});
    // Set after compiling, as a parameter changed between runs would be.
    rc.set_param("STOPTIME", nan_value);
    EXPECT_TRUE(rc.run());
    EXPECT_EQ(rc.rows.rows, 1);
    EXPECT_EQ(rc.info.steps, 0);
    // A span of NaN must still report a finished run, although any fraction computed from it would
    // be NaN.
    EXPECT_EQ(rc.m->progress(), 1.0);

    // These settings must be refused when they are NaN, so their checks have to be of the form
    // "not greater than zero" and not "less than or equal to zero", which is false for a NaN.
    // DTMAX fails in its comparison with DTMIN, the one made for a variable-step method.
    const struct {
        const char* name;
        const char* method;
        const char* message;
    } fails[] = {
        {"DTOUT", "rk4", "DTOUT must be greater than or equal to zero"},
        {"DT", "rk4", "DT must be greater than zero"},
        {"DTMIN", "auto", "DTMIN must be greater than zero"},
        {"DTMAX", "auto", "DTMAX must be greater than or equal to DTMIN"},
        {"TOLERANCE", "stiff", "TOLERANCE must be greater than zero"},
    };
    for (const auto& f : fails) {
        SCOPED_TRACE(f.name);
        run_case bad(std::string("METHOD ") + f.method + "\nx' = 1\nINIT x = 0\n", {"x"});
        bad.set_param(f.name, nan_value);
        expect_run_error(bad, f.message);
    }
}

TEST(RunChecks, StartAfterStopIsAcceptedOnResume)
{
    run_case rc("x' = 1\nINIT x = 0\nSTOPTIME = 1\nDT = 0.5\n", {"x"});
    EXPECT_TRUE(rc.run());
    // STARTTIME is now 5 with STOPTIME still 1. A resume goes on from the current TIME, here
    // already 1, so it succeeds with the three rows it had; the fresh run at the end starts from
    // STARTTIME and is refused.
    rc.set_param("STARTTIME", 5);
    EXPECT_TRUE(rc.run(true));
    EXPECT_EQ(rc.rows.rows, 3);
    expect_run_error(rc, "STOPTIME must be greater than or equal to STARTTIME");
}

TEST(RunChecks, RowReservationBeyondTheMatrixLimit)
{
    // 601 columns of floats allow 893294 rows; the plan needs a million and one.
    std::string text = "STOPTIME = 1000000\nDT = 1\nMETHOD euler\n";
    // These 600 scalars and TIME make the 601 columns.
    for (int i = 0; i < 600; ++i)
        text += "c" + std::to_string(i) + " = TIME\n";
    run_case rc(text, {});
    // Flags everything behind the built-in symbols by index, which saves passing 600 names; TIME
    // was flagged by run_case.
    for (size_t i = model::SS_COUNT; i < rc.m->symbols.size(); ++i)
        rc.m->symbols[i].kind |= SK_OUTPUT;
    // A million steps is well within the step limit, so the plan is accepted and it is the matrix
    // that refuses.
    expect_run_error(rc, "matrix::realloc too many rows");
}

// ---- stops, resume and progress

TEST(RunStop, StopBeforeTheFirstStepGivesOneRow)
{
    // One model for each stepping loop: fixed steps, the two variable-step methods and custom DT.
    const char* const texts[] = {
        "x' = 1\nINIT x = 0\n",
        "METHOD auto\nx' = 1\nINIT x = 0\n",
        "METHOD stiff\nx' = 1\nINIT x = 0\n",
        "NEXT DT = IF 1 THEN DT ELSE DT\nINIT DT = 0.1\nx' = 1\nINIT x = 0\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        run_case rc(text, {"x"});
        stop_after stop(0);
        rc.m->notifier = &stop;
        EXPECT_FALSE(rc.run());
        EXPECT_EQ(rc.rows.rows, 1);
        EXPECT_EQ(rc.info.steps, 0);
        EXPECT_EQ(rc.value("TIME"), 0);
        // A single call shows that the stop test comes before the first step and that the run ends
        // on its first yes.
        EXPECT_EQ(stop.calls, 1);
    }
}

TEST(RunStop, StoppedRunKeepsItsRowsAndResumesOnTheGrid)
{
    // Rows lie five steps apart, so a stop after seven steps falls inside an interval and the
    // resume has to finish the three steps left of it.
    const std::string text = "x' = -x\nINIT x = 1\nSTOPTIME = 2\nDT = 0.1\nDTOUT = 0.5\n";
    run_case straight(text, {"x"});
    EXPECT_TRUE(straight.run());

    run_case rc(text, {"x"});
    stop_after stop(7);
    rc.m->notifier = &stop;
    EXPECT_FALSE(rc.run());
    EXPECT_EQ(rc.info.steps, 7);
    EXPECT_EQ(rc.rows.rows, 2);  // 0 and 0.5; TIME stopped at 0.7
    EXPECT_NEAR(rc.value("TIME"), 0.7, 1e-12);
    // The surplus of the reservation is given back on a stopped run too, not only on a complete
    // one.
    EXPECT_EQ(rc.rows.allocated, rc.rows.rows);

    stop.allowed = -1;
    EXPECT_TRUE(rc.run(true));
    // The count goes on from 7 to the 20 steps of the uninterrupted run.
    EXPECT_EQ(rc.info.steps, straight.info.steps);
    ASSERT_EQ(rc.rows.rows, straight.rows.rows);
    for (int r = 0; r < rc.rows.rows; ++r) {
        // Exact equality is meant: the resume must repeat the same arithmetic on the same doubles,
        // so a stop leaves no trace in the rows.
        EXPECT_EQ(rc.at(r, 0), straight.at(r, 0)) << r;
        EXPECT_EQ(rc.at(r, 1), straight.at(r, 1)) << r;
    }
}

TEST(RunResume, ContinuesTimeStepsAndTheParametersSetSince)
{
    // The term 0*TIME makes r depend on TIME without changing its value.
    run_case rc("r = k + 0*TIME\nx' = r\nINIT x = 0\nk = 1\nSTOPTIME = 1\nDT = 0.25\n", {"x"});
    EXPECT_TRUE(rc.run());
    EXPECT_EQ(rc.info.steps, 4);
    rc.set_param("STOPTIME", 2);
    rc.set_param("k", 3);
    EXPECT_TRUE(rc.run(true));
    EXPECT_EQ(rc.info.steps, 8);
    EXPECT_EQ(rc.rows.rows, 9);
    EXPECT_EQ(rc.value("TIME"), 2);
    // The rate reads r, a converter of k: the first derivatives after the resume already
    // see the new k.
    EXPECT_EQ(rc.value("x"), 1 + 3);
    EXPECT_EQ(rc.at(4, 1), 1);
    // One step of 0.25 at rate 3 from x = 1. Had the first of the four RK4 slopes still used the
    // old rate 1, the row would hold 1 + 0.25 * (1 + 6 + 6 + 3) / 6 = 1.667.
    EXPECT_EQ(rc.at(5, 1), 1.75);
}

TEST(RunResume, VariableStepsContinueFromTheLastTime)
{
    // Equal DTMIN and DTMAX pin the step to 0.25, which makes the steps of a variable-step method
    // countable.
    run_case rc("METHOD auto\nx' = 0\nINIT x = 0\nSTOPTIME = 1\nDTMIN = 0.25\nDTMAX = 0.25\n", {"x"});
    EXPECT_TRUE(rc.run());
    EXPECT_EQ(rc.info.steps, 4);
    rc.set_param("STOPTIME", 1.5);
    EXPECT_TRUE(rc.run(true));
    EXPECT_EQ(rc.info.steps, 6);
    const std::vector<float> got = rc.column(0);
    ASSERT_EQ(got.size(), 7u);
    for (size_t r = 0; r < got.size(); ++r)
        EXPECT_NEAR(got[r], 0.25 * r, 1e-6) << r;
    // Nothing left to do: true at once, no step.
    EXPECT_TRUE(rc.run(true));
    EXPECT_EQ(rc.info.steps, 6);
}

TEST(RunResume, ChangedColumnsAreAMismatch)
{
    run_case rc("x' = 1\nINIT x = 0\ny = 2*x\nSTOPTIME = 1\n", {"x"});
    EXPECT_TRUE(rc.run());
    // One more flagged symbol makes three columns, while the rows already held have two. The
    // resume must refuse before it touches them.
    rc.sym("y").kind |= SK_OUTPUT;
    rc.set_param("STOPTIME", 2);
    expect_run_error(rc, "matrix dimension mismatch", true);
    EXPECT_EQ(rc.rows.columns, 2);
    // The default DT gives 50 steps for one unit of time, plus the initial row.
    EXPECT_EQ(rc.rows.rows, 51);
    // With the same selection as before, the resume goes on.
    rc.sym("y").kind &= ~SK_OUTPUT;
    EXPECT_TRUE(rc.run(true));
    EXPECT_EQ(rc.rows.rows, 101);
}

TEST(RunProgress, FractionOfTheTimeSpan)
{
    run_case rc("x' = 1\nINIT x = 0\nSTARTTIME = 2\nSTOPTIME = 6\nDT = 0.5\n", {});
    stop_after stop(4);
    rc.m->notifier = &stop;
    EXPECT_FALSE(rc.run());
    EXPECT_EQ(rc.value("TIME"), 4);
    // (4 - 2) / (6 - 2): the fraction counts from STARTTIME, since 4 / 6 would be wrong here.
    EXPECT_EQ(rc.m->progress(), 0.5);
    stop.allowed = -1;
    EXPECT_TRUE(rc.run(true));
    EXPECT_EQ(rc.m->progress(), 1.0);

    // The span is zero, so the fraction would be 0 / 0; a run with nothing to do counts as
    // complete.
    run_case empty("STOPTIME = 0\n", {});
    EXPECT_TRUE(empty.run());
    EXPECT_EQ(empty.m->progress(), 1.0);
}

TEST(RunResults, ColumnsFollowTheTableOrderWithArrayElements)
{
    // The outputs are named as a, y, b but come out in the order of the symbol table, which here
    // follows the text: TIME, b, the three elements of y, a.
    run_case rc("b = 2\ny[1..3] = i*b\na = 1\nSTOPTIME = 0\n", {"a", "y", "b"});
    EXPECT_TRUE(rc.run());
    EXPECT_EQ(rc.rows.columns, 6);
    // Counts flagged symbols, TIME included, and not columns: the array is one symbol but three of
    // the six columns.
    EXPECT_EQ(rc.m->out_symbols, 4);
    ASSERT_EQ(rc.rows.rows, 1);
    const float want[] = {0, 2, 2, 4, 6, 1};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(rc.at(0, c), want[c]) << c;
}

TEST(RunResults, ColumnNamesNameEveryElementWithItsIndices)
{
    // The last index of m runs fastest, and the reversed bounds of d still give ascending indices,
    // 1 to 3.
    run_case rc("b = 2\ny[1..3] = i*b\nm[0..1, 2..3] = i + j\nd[3..1] = i\nSTOPTIME = 0\n", {"y", "b", "m", "d"});
    EXPECT_TRUE(rc.run());
    const std::vector<std::string> want = {"TIME", "b", "y[1]", "y[2]", "y[3]", "m[0,2]", "m[0,3]", "m[1,2]", "m[1,3]",
                                           "d[1]", "d[2]", "d[3]"};
    const std::vector<std::string> names = rc.m->output_column_names();
    EXPECT_EQ(names, want);
    // Callers pair names with columns by position, so the two counts must agree.
    EXPECT_EQ(static_cast<int>(names.size()), rc.rows.columns);
}

TEST(RunResults, ClearResultsTakesOnlyTheOutputFlags)
{
    run_case rc("x' = 1\nINIT x = 0\ny = x\n", {"x", "y"});
    std::vector<uint32_t> before;
    // Taken without the output bit, so the comparison below fails if clearing touches any other
    // bit of a symbol's kind.
    for (const symbol& s : rc.m->symbols)
        before.push_back(s.kind & ~SK_OUTPUT);
    rc.m->clear_results();
    for (size_t i = 0; i < rc.m->symbols.size(); ++i) {
        EXPECT_FALSE(rc.m->symbols[i].has(SK_OUTPUT)) << i;
        EXPECT_EQ(rc.m->symbols[i].kind, before[i]) << i;
    }
    EXPECT_TRUE(rc.run());
    EXPECT_EQ(rc.rows.columns, 0);
    // With no columns there is nothing to store, yet the rows are still counted: 500 default steps
    // and the initial row.
    EXPECT_EQ(rc.rows.rows, 501);
}

// ---- variable steps

// Row times of a variable-step run whose error is always 0: every step grows by the
// method's largest factor up to DTMAX, the last one is cut to end at STOPTIME.
std::vector<float> growing_steps(double dtmin, double dtmax, double stop, double factor)
{
    std::vector<float> times{0};
    double t = 0, h = dtmin, remaining = stop;
    while (remaining > 0) {
        // The last step is set to exactly what remains, so the subtraction below gives exactly 0
        // and the loop ends without a sliver of a step from rounding.
        if (h > remaining)
            h = remaining;
        const double taken = h;
        // Growth starts from the step taken and is capped at dtmax. With 0.001, 0.8, 3 and factor
        // 10 the steps are 0.001, 0.01, 0.1, 0.8 three times, and the rest of 0.489.
        h = std::fmin(factor * taken, dtmax);
        t += taken;
        remaining -= taken;
        times.push_back(static_cast<float>(t));
    }
    return times;
}

TEST(VariableStepRun, StepsGrowByTheMethodsLimitAndEndAtStoptime)
{
    const struct {
        const char* method;
        // Largest growth from one step to the next; the rate 0 in the model gives an error of 0,
        // so each step reaches it.
        double factor;
    } methods[] = {{"auto", 10}, {"stiff", 2}};
    for (const auto& meth : methods) {
        SCOPED_TRACE(meth.method);
        run_case rc(std::string("METHOD ") + meth.method +
                        "\nx' = 0\nINIT x = 3\nSTOPTIME = 3\nDTMIN = 0.001\nDTMAX = 0.8\n",
                    {"x"});
        EXPECT_TRUE(rc.run());
        const std::vector<float> want = growing_steps(0.001, 0.8, 3, meth.factor);
        const std::vector<float> got = rc.column(0);
        ASSERT_EQ(got.size(), want.size());
        for (size_t r = 0; r < got.size(); ++r)
            EXPECT_NEAR(got[r], want[r], 1e-6) << r;
        // One row per step after the initial one, as no DTOUT is set.
        EXPECT_EQ(rc.info.steps, static_cast<int>(want.size()) - 1);
        EXPECT_NEAR(rc.value("TIME"), 3, 1e-12);
        EXPECT_EQ(rc.value("x"), 3);
    }
}

TEST(VariableStepRun, AStepAtDtminIsAcceptedWhateverItsError)
{
    for (const char* method : {"auto", "stiff"}) {
        SCOPED_TRACE(method);
        // No step can meet a tolerance of 1e-300, so without the floor at DTMIN the method would
        // shrink its step without end. Accepted at the floor, eight steps of 0.125 reach TIME 1.
        run_case rc(std::string("METHOD ") + method +
                        "\nx' = x\nINIT x = 1\nSTOPTIME = 1\nDTMIN = 0.125\nTOLERANCE = 1e-300\n",
                    {"x"});
        EXPECT_TRUE(rc.run());
        EXPECT_EQ(rc.info.steps, 8);
        const std::vector<float> got = rc.column(0);
        ASSERT_EQ(got.size(), 9u);
        for (size_t r = 0; r < got.size(); ++r)
            EXPECT_NEAR(got[r], 0.125 * r, 1e-6) << r;
        EXPECT_NEAR(rc.value("x"), std::exp(1.0), 1e-3);
    }
}

TEST(VariableStepRun, RowsWhenDtoutHasPassed)
{
    run_case rc("METHOD auto\nx' = 0\nINIT x = 0\nSTOPTIME = 2\nDTMIN = 0.25\nDTMAX = 0.25\nDTOUT = 0.6\n", {});
    EXPECT_TRUE(rc.run());
    EXPECT_EQ(rc.info.steps, 8);
    const std::vector<float> got = rc.column(0);
    // The wait for a row counts from the last row made and not from a fixed grid: 0.75 is the
    // first time past 0.6, then 1.5 the first past 1.35, where a grid would have given 1.25.
    // STOPTIME gets its row although only 0.5 has gone by.
    const float want[] = {0, 0.75, 1.5, 2};
    ASSERT_EQ(got.size(), 4u);
    for (size_t r = 0; r < 4; ++r)
        EXPECT_NEAR(got[r], want[r], 1e-6) << r;
    EXPECT_EQ(rc.rows.allocated, 4);
}

// The solution is gone after a few thousandths of a time unit, but an explicit method must keep
// its steps about that small to the end to stay stable. The implicit method can lengthen its steps
// once x has decayed, hence the wide gap between the step counts.
TEST(VariableStepRun, StiffDecayIsCheapForStiffAndDearForAuto)
{
    const std::string text = "x' = -1000*x\nINIT x = 1\nSTOPTIME = 1\nDTOUT = 0.25\n";
    run_case stiff("METHOD stiff\n" + text, {"x"});
    run_case cash_karp("METHOD auto\n" + text, {"x"});
    EXPECT_TRUE(stiff.run());
    EXPECT_TRUE(cash_karp.run());
    EXPECT_LT(stiff.info.steps, 40);
    EXPECT_GT(cash_karp.info.steps, 200);
    EXPECT_LT(std::fabs(stiff.value("x")), 1e-6);
    EXPECT_LT(std::fabs(cash_karp.value("x")), 0.01);
    EXPECT_EQ(stiff.info.fp_flags, 0);
    EXPECT_EQ(cash_karp.info.fp_flags, 0);
    EXPECT_NEAR(stiff.value("TIME"), 1, 1e-12);
    EXPECT_NEAR(cash_karp.value("TIME"), 1, 1e-12);
}

TEST(VariableStepRun, AutoAccuracyOnASmoothSolution)
{
    run_case rc("METHOD auto\nx' = -x\nINIT x = 1\nSTOPTIME = 2\nTOLERANCE = 1e-8\n", {"x"});
    EXPECT_TRUE(rc.run());
    // TOLERANCE limits the error of single steps; on a decaying solution earlier errors shrink
    // along with x, so the total can stay within the same size.
    EXPECT_NEAR(rc.value("x"), std::exp(-2.0), 1e-8);
}

// ---- custom DT

TEST(CustomDtRun, RejectedStepsChangeOnlyDtAndAreNotCounted)
{
    // DT doubles after a step of at most 0.3 and a larger one is retried with half of it.
    // Steps: 0.1, 0.2, then 0.4 retried as 0.2 (twice), 0.35 (the rest, clipped) retried as
    // 0.175, and the last 0.175.
    run_case rc("NEXT DT = IF DT <= 0.3 THEN DT*2 ELSE DT/2\nINIT DT = 0.1\nMETHOD euler\n"
                "x' = 1\nINIT x = 0\nNEXT c = c + 1\nINIT c = 0\nSTOPTIME = 1.05\n",
                {"DT", "c"});
    EXPECT_TRUE(rc.run());
    EXPECT_EQ(rc.info.steps, 6);
    // c adds one per accepted step. A rejected trial that had already updated it would leave more
    // than 6.
    EXPECT_EQ(rc.value("c"), 6);
    EXPECT_NEAR(rc.value("x"), 1.05, 1e-12);
    EXPECT_NEAR(rc.value("TIME"), 1.05, 1e-12);
    // Columns in table order: DT, TIME, c.
    ASSERT_EQ(rc.rows.rows, 7);
    const float times[] = {0, 0.1f, 0.3f, 0.5f, 0.7f, 0.875f, 1.05f};
    // Each row holds the DT proposed for the next step, before clipping or retries. The row at 0.3
    // shows 0.4 although the step that follows ends up as 0.2, and the one at 0.7 shows 0.4
    // although only 0.35 remains.
    const float dts[] = {0.1f, 0.2f, 0.4f, 0.4f, 0.4f, 0.35f, 0.35f};
    for (int r = 0; r < 7; ++r) {
        EXPECT_NEAR(rc.at(r, 1), times[r], 1e-6) << r;
        EXPECT_NEAR(rc.at(r, 0), dts[r], 1e-6) << r;
        EXPECT_EQ(rc.at(r, 2), r) << r;
    }
}

TEST(CustomDtRun, DtThatStopsBeingPositiveEndsTheRun)
{
    const char* const cases[] = {
        "NEXT DT = IF 1 THEN DT - 0.25 ELSE DT\nINIT DT = 0.5\n",    // becomes 0
        "NEXT DT = IF 1 THEN DT - 0.75 ELSE DT\nINIT DT = 0.5\n",    // becomes negative
        "NEXT DT = IF 1 THEN DT*(inf - inf) ELSE DT\nINIT DT = 0.5\n",  // becomes NaN
        "NEXT DT = IF 1 THEN DT ELSE DT\nINIT DT = 0\n",             // the first step
        "NEXT DT = IF 1 THEN DT ELSE DT\nINIT DT = -1\n",
    };
    for (const char* dt : cases) {
        SCOPED_TRACE(dt);
        run_case rc(std::string(dt) + "METHOD euler\nx' = 1\nINIT x = 0\nSTOPTIME = 10\n", {"x"});
        // The NaN case raises the invalid flag, which would otherwise end the run with false
        // before the check of DT is reached.
        rc.m->stop_on_exception = false;
        expect_run_error(rc, "DT must be greater than zero");
        // The error must come from the step that meets the bad DT; reaching STOPTIME first would
        // mean the value was used or ignored.
        EXPECT_LT(rc.value("TIME"), 10);
    }
}

// A DT that reaches zero through retries has its own message, apart from the one for a DT that was
// not positive at the start of a step. In the last case the condition is never true, and more than
// a thousand halvings of 0.1 underflow to zero, which is what ends the retries.
TEST(CustomDtRun, RetriesDownToZeroSaySo)
{
    const char* const cases[] = {
        "NEXT DT = IF x < 0.6 THEN DT ELSE 0\nINIT DT = 0.5\n",       // a retry with 0
        "NEXT DT = IF x < 0.6 THEN DT ELSE DT / 2\nINIT DT = 0.5\n",  // halved to 0
        "NEXT DT = IF 0 THEN DT ELSE DT / 2\nINIT DT = 0.1\n",        // no step ever passes
    };
    for (const char* dt : cases) {
        SCOPED_TRACE(dt);
        for (bool fast : {true, false}) {
            run_case rc(std::string(dt) + "METHOD euler\nx' = 1\nINIT x = 0\nSTOPTIME = 10\n", {"x"}, fast);
            expect_run_error(rc, "Custom DT rejected the step until DT reached zero");
            EXPECT_LT(rc.value("TIME"), 10);
        }
    }
}

TEST(CustomDtRun, DtIsClippedToTheRemainingTime)
{
    run_case rc("NEXT DT = IF 1 THEN DT ELSE DT\nINIT DT = 0.4\nMETHOD rk4\nx' = 1\nINIT x = 0\nSTOPTIME = 1\n",
                {"DT"});
    EXPECT_TRUE(rc.run());
    // Steps of 0.4, 0.4 and the 0.2 that remains.
    EXPECT_EQ(rc.info.steps, 3);
    EXPECT_NEAR(rc.value("TIME"), 1, 1e-15);
    // DT keeps the clipped value, because the accepting branch hands on the DT of the step just
    // taken.
    EXPECT_NEAR(rc.value("DT"), 0.2, 1e-15);
    // The nominal step of a custom-DT run is DTMAX.
    EXPECT_EQ(rc.m->data->nominal, 1.0);
}

// ---- floating-point exceptions

TEST(RunFlags, FailuresComeBackAsFlags)
{
    const struct {
        const char* expr;
        // A sum of bits: 1 for invalid, 2 for overflow and 4 for division by zero, so an
        // expression with two failures gives 5.
        int flags;
    } cases[] = {
        {"inf - inf", 1},
        {"1e300*1e300", 2},
        {"0^(-1)", 4},
        {"(inf - inf) + 0^(-1)", 5},
        {"1/0", 0},  // the interpreter divides by 1e-13
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        // The condition holds the failure back until TIME 0.3, so initialisation and the first two
        // steps are without flags and the stop can be placed exactly.
        run_case rc(std::string("y = IF TIME > 0.25 THEN ") + c.expr + " ELSE 0\nSTOPTIME = 1\nDT = 0.1\n", {"y"});
        rc.m->stop_on_exception = false;
        EXPECT_TRUE(rc.run());
        EXPECT_EQ(rc.info.fp_flags, c.flags);
        EXPECT_EQ(rc.rows.rows, 11);

        run_case stops(std::string("y = IF TIME > 0.25 THEN ") + c.expr + " ELSE 0\nSTOPTIME = 1\nDT = 0.1\n", {"y"});
        if (c.flags) {
            // The step to TIME 0.3 raises the flag; its row is made, the next step is not.
            EXPECT_FALSE(stops.run());
            EXPECT_EQ(stops.info.steps, 3);
            EXPECT_EQ(stops.rows.rows, 4);
            EXPECT_EQ(stops.info.fp_flags, c.flags);
        } else {
            EXPECT_TRUE(stops.run());
        }
    }
}

TEST(RunFlags, FailureDuringInitialisationStopsBeforeTheFirstStep)
{
    // TIME is 0 here, so the product overflows in the very first evaluation. The initial row is
    // still made and shows the infinity.
    run_case rc("y = (TIME + 1e300)*1e300\nx' = y\nINIT x = 0\n", {"y"});
    EXPECT_FALSE(rc.run());
    EXPECT_EQ(rc.rows.rows, 1);
    EXPECT_EQ(rc.info.steps, 0);
    EXPECT_EQ(rc.info.fp_flags, 2);
    EXPECT_TRUE(std::isinf(rc.at(0, 1)));
}

TEST(RunFlags, EveryRunStartsWithClearFlags)
{
    run_case rc("y = IF TIME > 0.25 THEN inf - inf ELSE 0\nSTOPTIME = 0.5\nDT = 0.1\n", {"y"});
    EXPECT_FALSE(rc.run());
    EXPECT_EQ(rc.info.fp_flags, 1);
    // The run now ends before TIME passes 0.25. Floating-point status bits stay set until cleared,
    // so a 1 here would be left over from the run before.
    rc.set_param("STOPTIME", 0.2);
    EXPECT_TRUE(rc.run());
    EXPECT_EQ(rc.info.fp_flags, 0);
}

// ---- errors during a run

TEST(RunErrors, ArrayLayoutAndDatasetErrorsReachTheCaller)
{
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "interpreted");
        // The bound n is evaluated when the model runs, so the text compiles and the error comes
        // from the run. The dataset below is likewise missed only then.
        run_case big("n = 300000000\ny[1..n] = 0\n", {"y"}, fast);
        expect_run_error(big, "too many array elements");
        run_case data("y = #nothing(TIME)\n", {"y"}, fast);
        expect_run_error(data, "#nothing: no dataset");
    }
}

}  // namespace

// ---- Both ways: single steps of the fixed-step methods, resumes off the row grid, the step
// limit, stops on floating-point failures in every loop, aliased trial vectors

namespace {

using run_support::run_both;
using run_support::run_case;
using run_support::stop_after;

// With h = 0.1 on x' = -x, Euler gives 1 - h = 0.9, rk2 adds h^2/2 for 0.905, and rk4 adds -h^3/6
// + h^4/24 for 0.9048375. The table holds floats because the rows do, which allows exact
// comparison.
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
    // The run ends past STOPTIME = 2: the first of the 20 intervals spans 0.3 instead of 0.1, and
    // the other 19 add 1.9.
    EXPECT_NEAR(rc.value("TIME"), 2.2, 1e-9);
}

TEST(RunChecks, StepLimitOfFreshAndResumedRuns)
{
    // No output columns: the reservation of up to 2147483647 rows holds no block, and a stop
    // at the first stop test keeps the run short.
    const std::string text = "METHOD euler\nx' = 1\nINIT x = 0\nDT = 1\n";
    {
        // These steps and the initial row make 2147483647 rows, the largest int; one step more is
        // refused in the next block.
        run_case rc(text + "STOPTIME = 2147483646\n", {});
        // run_case flags TIME itself, so an empty list of outputs alone would still leave one
        // column to reserve.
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
        // One interval above the limit of 2147483642. The literal is a double because the sum does
        // not fit an int.
        rc.set_param("STOPTIME", 4 + 2147483643.0);
        run_support::expect_run_error(rc, "too many time steps required", true);
        EXPECT_EQ(rc.rows.rows, 5);
        rc.set_param("STOPTIME", 4 + 2147483642.0);
        stop_after stop(0);
        rc.m->notifier = &stop;
        EXPECT_FALSE(rc.run(true));
        // A resume makes no initial row, so a stop before its first step adds nothing.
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
    // The square root of a negative number gives NaN and the invalid flag. The third step is the
    // first to pass 0.3.
    const std::string model = "y = IF TIME > 0.3 THEN sqrt(-TIME) ELSE 0\nx' = 1\nINIT x = 0\nSTOPTIME = 1\n";
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        auto stops = run_both(loop + model, {"y"});
        EXPECT_FALSE(stops->ok);
        EXPECT_EQ(stops->info.steps, 3);
        EXPECT_EQ(stops->rows.rows, 4);
        EXPECT_EQ(stops->info.fp_flags, RUN_FP_INVALID);
        // The row of the failing step is kept, so the value that caused the stop can be seen in
        // the results.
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
    // Zero rates keep both states infinite through the steps without forming inf - inf, so any
    // invalid flag would have to come from exp.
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
    // A dimension given as one number still sets its loop word: j is 5 throughout z, giving 51 and
    // 52, and i = 2, j = 3 throughout w, giving 231 and 232.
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
        // STOPTIME = 0 takes no step and leaves TIME, x and y at 0, so the trial's results depend
        // only on k and the step.
        ASSERT_TRUE(rc.run());
        model& m = *rc.m;
        ASSERT_EQ(m.state_size, 3);  // TIME, x, y
        const std::vector<double> k = {5, 7, 9};
        std::vector<double> apart(3);
        imc_trial_step(&m, k.data(), apart.data(), 0.5);
        // TIME and x have rate 1. The flow of y is x's entry of k times the step, 7 * 0.5 = 3.5.
        EXPECT_EQ(apart, (std::vector<double>{1, 1, 3.5}));
        std::vector<double> same = k;
        // Writing x's rate straight into the shared vector would replace the 7 by 1 before y reads
        // it, and y would get 0.5.
        imc_trial_step(&m, same.data(), same.data(), 0.5);
        EXPECT_EQ(same, apart);
        // A trial evaluates the model away from its current point and must leave the states as
        // they were.
        EXPECT_EQ(rc.value("x"), 0);
        EXPECT_EQ(rc.value("y"), 0);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
using address_limit::limit_address_space;

// The error of a run, or "" when it ran.
std::string run_error(run_case& rc, bool resume)
{
    // Returns the message instead of checking it, since the death tests below report through their
    // exit code. Anything but an xerr passes through.
    try {
        rc.run(resume);
    } catch (const xerr& e) {
        return e.message;
    }
    return "";
}

// Each block runs in a child process, so the memory limit does not reach other tests. The limit is
// set only after compiling, which leaves the row reservation as the request that fails. Left out
// under the address sanitizer, which itself needs far more address space than the limit allows.
TEST(RunDeathTest, RowsThatCannotBeReserved)
{
    // This style starts the test program afresh for each child instead of going on in a fork of
    // the current process.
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
    // Here the reservation fails on a resume, which must leave the earlier results intact. The
    // exit code tells the failures apart: 64 when the first run did not finish, 1 for a wrong
    // message, 2 for changed rows or steps, and 3 for both of the latter.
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
