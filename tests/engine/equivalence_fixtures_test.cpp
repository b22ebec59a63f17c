// Generated code against the interpreter for the run, built-in and interpreter fixtures that the
// main equivalence suite does not list: row plans, stops and resumes, flags, custom-DT failures,
// queue removals, element queries and netflow of array elements.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run_support.h"

namespace {

using run_support::run_case;
using run_support::same;
using run_support::stop_after;

// How a fixture is run.
struct how {
    bool stop_on_exception = true;
    int stop_at = -1;     // the notifier stops after this many steps (never when negative)
    bool resume = false;  // after a stop, resume once without the notifier
    bool same_flags = true;  // false where the two sides raise different flags
};

struct outcome {
    std::string error;  // the text of the exception the run threw
    bool ok = false;
    model::run_info info{-1, -1};
    matrix<float> rows;
    std::vector<double> state;  // every slot value after the run
};

outcome run_one(const std::string& text, bool fast, const how& h)
{
    outcome o;
    run_case rc(text, {}, fast);
    for (symbol& s : rc.m->symbols)
        s.kind |= SK_OUTPUT;
    rc.m->stop_on_exception = h.stop_on_exception;
    stop_after stop(h.stop_at);
    rc.m->notifier = h.stop_at >= 0 ? &stop : nullptr;
    try {
        o.ok = rc.run();
        if (h.resume) {
            rc.m->notifier = nullptr;
            o.ok = rc.run(true);
        }
    } catch (const std::exception& e) {
        o.error = e.what();
    }
    o.info = rc.info;
    o.rows = rc.rows;
    for (symbol& s : rc.m->symbols)
        for (int e = 0; e < s.element_count(); ++e)
            o.state.push_back(s.values()[e]);
    return o;
}

// Both runs must agree; returns the interpreted one.
outcome expect_same(const std::string& text, const how& h = how())
{
    SCOPED_TRACE(text);
    const outcome fast = run_one(text, true, h);
    const outcome interp = run_one(text, false, h);
    EXPECT_EQ(fast.error, interp.error);
    EXPECT_EQ(fast.ok, interp.ok);
    EXPECT_EQ(fast.info.steps, interp.info.steps);
    if (h.same_flags) {
        EXPECT_EQ(fast.info.fp_flags, interp.info.fp_flags);
    }
    if (fast.rows.rows != interp.rows.rows || fast.rows.columns != interp.rows.columns) {
        ADD_FAILURE() << "rows " << fast.rows.rows << " x " << fast.rows.columns << " fast, " << interp.rows.rows
                      << " x " << interp.rows.columns << " interpreted";
        return interp;
    }
    int reported = 0;
    for (int r = 0; r < fast.rows.rows; ++r)
        for (int c = 0; c < fast.rows.columns; ++c) {
            const float a = fast.rows.row(r)[c], b = interp.rows.row(r)[c];
            if (!same(a, b) && reported++ < 5)
                ADD_FAILURE() << "row " << r << " column " << c << ": fast " << a << ", interpreted " << b;
        }
    EXPECT_EQ(fast.state.size(), interp.state.size());
    for (size_t k = 0; k < fast.state.size() && k < interp.state.size(); ++k)
        if (!(fast.state[k] == interp.state[k] || (std::isnan(fast.state[k]) && std::isnan(interp.state[k]))) &&
            reported++ < 5)
            ADD_FAILURE() << "slot value " << k << ": fast " << fast.state[k] << ", interpreted " << interp.state[k];
    return interp;
}

const std::string dt1 = "STARTTIME = 0\nSTOPTIME = 8\nDT = 1\n";
const std::string dt_quarter = "STARTTIME = 0\nSTOPTIME = 3\nDT = 0.25\n";

}  // namespace

// The row plans of fixed-step runs and the step growth of variable-step ones.
TEST(FixtureEquivalence, RowPlansAndStepGrowth)
{
    const char* const settings[] = {
        "STOPTIME = 10\nDT = 0.35",        "STOPTIME = 10\nDT = 0.3",  "STOPTIME = 10\nDT = 0.03\nDTOUT = 0.1",
        "STOPTIME = 0\nDT = 0.1",          "STOPTIME = 10\nDT = 0.25\nDTOUT = 0.625",
        "STOPTIME = 10\nDT = 0.25\nDTOUT = 0.875", "STARTTIME = 2\nSTOPTIME = 2.1\nDT = 0.3",
        "STOPTIME = 1\nDT = 0.4",          "STOPTIME = 1\nDT = 0.25\nDTOUT = 0.1",
        "STOPTIME = 10\nDT = 0.1\nDTOUT = 0.35",
    };
    for (const char* s : settings)
        expect_same(std::string(s) + "\nx' = 1\nINIT x = 0\n");
    for (const char* m : {"auto", "stiff"}) {
        expect_same(std::string("METHOD ") + m + "\nx' = 0\nINIT x = 3\nSTOPTIME = 3\nDTMIN = 0.001\nDTMAX = 0.8\n");
        expect_same(std::string("METHOD ") + m + "\nx' = x\nINIT x = 1\nSTOPTIME = 1\nDTMIN = 0.125\nTOLERANCE = 1e-300\n");
        expect_same(std::string("METHOD ") + m + "\nx' = -1000*x\nINIT x = 1\nSTOPTIME = 1\nDTOUT = 0.25\n");
    }
}

// Stops by the notifier, before the first step and in the middle, and resuming after them.
TEST(FixtureEquivalence, StopsAndResumes)
{
    const char* const texts[] = {
        "x' = 1\nINIT x = 0\n",
        "METHOD auto\nx' = 1\nINIT x = 0\n",
        "METHOD stiff\nx' = 1\nINIT x = 0\n",
        "NEXT DT = IF 1 THEN DT ELSE DT\nINIT DT = 0.1\nx' = 1\nINIT x = 0\n",
        "x' = -x\nINIT x = 1\nSTOPTIME = 2\nDT = 0.1\nDTOUT = 0.5\n",
        "x = CONVEYOR(1, 2)\no = outflow(x)\nd = delay(TIME, 1)\nq = QUEUE(1)\np = qpop(q, 1, 1)\nSTOPTIME = 8\n",
    };
    for (const char* text : texts)
        for (int at : {0, 7}) {
            how h;
            h.stop_at = at;
            expect_same(text, h);
            h.resume = true;
            expect_same(text, h);
        }
}

// Floating-point failures computed while running (constant ones fold at generation time and
// raise nothing there) come back as the same flags and stop both runs at the same step.
TEST(FixtureEquivalence, FlagsAndStops)
{
    const struct {
        const char* expr;
        int flags;
    } cases[] = {
        {"(TIME + inf) - inf", 1}, {"(TIME + 1e300)*1e300", 2}, {"(TIME*0)^(-1)", 4},
        {"((TIME + inf) - inf) + (TIME*0)^(-1)", 5}, {"TIME^0.5 + mod(TIME*7, 3)", 0},
    };
    for (const auto& c : cases)
        for (bool stops : {true, false}) {
            how h;
            h.stop_on_exception = stops;
            const outcome o =
                expect_same(std::string("y = IF TIME > 0.25 THEN ") + c.expr + " ELSE 0\nSTOPTIME = 1\nDT = 0.1\n", h);
            EXPECT_EQ(o.info.fp_flags, c.flags) << c.expr;
            EXPECT_EQ(o.info.steps, stops && c.flags ? 3 : 10) << c.expr;
        }
    how goes_on;
    goes_on.stop_on_exception = false;
    expect_same(dt_quarter + "p = pulse(1, 0, 0)\n");
    expect_same(dt_quarter + "p = pulse(1, 0, 0)\n", goes_on);
}

// A custom DT that becomes zero, negative or NaN fails both runs with the same message.
TEST(FixtureEquivalence, CustomDtFailures)
{
    const char* const cases[] = {
        "NEXT DT = IF 1 THEN DT - 0.25 ELSE DT\nINIT DT = 0.5\n",
        "NEXT DT = IF 1 THEN DT - 0.75 ELSE DT\nINIT DT = 0.5\n",
        "NEXT DT = IF 1 THEN DT*(inf - inf) ELSE DT\nINIT DT = 0.5\n",
        "NEXT DT = IF x < 0.6 THEN DT ELSE 0\nINIT DT = 0.5\n",
        "NEXT DT = IF 1 THEN DT ELSE DT\nINIT DT = 0\n",
        "NEXT DT = IF 1 THEN DT ELSE DT\nINIT DT = -1\n",
    };
    how h;
    h.stop_on_exception = false;
    for (const char* dt : cases)
        expect_same(std::string(dt) + "METHOD euler\nx' = 1\nINIT x = 0\nSTOPTIME = 10\n", h);
}

// The built-in fixtures with state that the main suite leaves out, under Euler and RK4.
TEST(FixtureEquivalence, StatefulFixtures)
{
    const std::string queue_head = "f = IF TIME < 0.5 THEN 1 ELSE 0\nq = QUEUE(3 * f, 2 * f, 5 * f)\np = ";
    const std::vector<std::string> texts = {
        dt_quarter + "INIT a[1..2] = 0\na'[1..2] = i\nn1 = netflow(a[1])\nn2 = netflow(a[2])\n",
        dt_quarter + "INIT a[1..3] = 0\na'[3..1] = i\nn[1..3] = netflow(a[i]) + netflow(a[4 - i]) * 10\n",
        dt_quarter + "INIT v = 0\nv' = pulse(1, 0, 1)\n",
        dt1 + "x = poisson(4, 1)\ny = x + x + binomial(0.3, 40, 2) * 0 - 2 * x\nz = binomial(1, 10) + poisson(0)\n",
        "STARTTIME = 0\nSTOPTIME = 4\nDT = 1\nu = step(1, 0) - step(1, 0.5)\nc26 = CONVEYOR(u, 2.6)\no26 = outflow(c26)\n",
        dt1 + queue_head + "qpop(q, 10, 6)\n",
        dt1 + queue_head + "qpops(q, 10, 6)\n",
        dt1 + queue_head + "qpop(q, 1, 100)\n",
        dt1 + queue_head + "qpop(q, 2.5, 100)\n",
        dt1 + queue_head + "qpop(q, 0, 100)\n",
        dt1 + queue_head + "qpops(q, 10, 2.5)\n",
        dt1 + "q[5..6] = QUEUE(1)\nq[1..2] = 0\nb = qpop(q[6], 1, 1) + qpop(q[5], 1, 1) * 10\n",
        dt1 + "c[1..2, 3..1] = CONVEYOR(i * 10 + j, j)\no[1..2, 1..3] = outflow(c[i, j]) + maxinflow(c[3 - i, 4 - j])\n",
        dt1 + "ov[3..1] = OVEN(i, 1, i)\ns[1..3] = ostate(ov[i]) + 10 * outflow(ov[i])\n",
    };
    for (const std::string& text : texts)
        for (const char* head : {"METHOD euler\n", "METHOD rk4\n"})
            expect_same(head + text);
}

// The interpreter's fixtures that only initialise: ranges in either direction, single indices,
// references to other parts, clamped arrays, flows read as net flow.
TEST(FixtureEquivalence, InterpreterFixtures)
{
    const char* const texts[] = {
        "y[1..3] = i*10\nw[3..1] = i\nz[1..2, 1..3] = i*10 + j\n",
        "z[1..2, 5] = j*10 + i\nv[7, 1..2] = i*10 + j\n",
        "y[0] = 1\ny[5..6] = y[i-5] + 2\n",
        "y[1..3] = i\nLIMIT y <= 2\nLIMIT y >= 1.5\n",
        "NEXT DT = IF x < 0 THEN DT ELSE DT/2\nINIT DT = 0.5\nMETHOD euler\nx' = 1\nINIT x = 0\nNEXT c = c + 1\nINIT c = 0\n",
        "x' = y\nINIT x = 1\ny = 2*x\nz' = TIME\nINIT z = 0\n",
        "FLOW x = 1\nINIT x = 0\nFLOW y = netflow(x)\nINIT y = 0\n",
    };
    for (const char* text : texts) {
        expect_same(std::string(text) + "STOPTIME = 0\n");
        expect_same(std::string(text) + "STOPTIME = 2\n");
    }
}

// Net flow and queries of elements outside their arrays raise invalid operation in both modes,
// which stops a run that stops on exceptions; with exceptions not stopping the run the rows agree.
TEST(FixtureEquivalence, ElementsOutsideTheArrayRaiseInvalidInBothModes)
{
    const std::string texts[] = {
        dt1 + "q[5..6] = QUEUE(1)\nq[1..2] = 0\na = qpop(q[1], 1, 1)\nc = qpops(q[7], 1, 1)\n",
        dt1 + "c[3..1] = CONVEYOR(1, 1)\no = outflow(c[0]) + maxinflow(c[4])\n",
        dt_quarter + "INIT a[1..2] = 0\na'[1..2] = i\nna = netflow(a[0]) + netflow(a[TIME + 3])\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const outcome fast = run_one(text, true, how());
        const outcome interp = run_one(text, false, how());
        EXPECT_FALSE(fast.ok);
        EXPECT_EQ(fast.info.fp_flags, 1);
        EXPECT_FALSE(interp.ok);
        EXPECT_EQ(interp.info.fp_flags, 1);
        EXPECT_EQ(interp.info.steps, fast.info.steps);
        how goes_on;
        goes_on.stop_on_exception = false;
        const outcome o = expect_same(text, goes_on);
        EXPECT_TRUE(std::isnan(o.rows.row(1)[o.rows.columns - 1]));
    }
}
