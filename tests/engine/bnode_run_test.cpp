// Built-ins in running models: rows of delays, conveyors, ovens, queues, time patterns, random draws, datasets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bstate.h"
#include "run_support.h"
#include "test_host.h"
#include "engine/xydataset.h"

namespace {

using run_support::expect_rows;
using run_support::run_case;

const double inf = std::numeric_limits<double>::infinity();

// An interpreted run of the text with the named symbols as outputs; rows by symbol name.
class rows_of {
public:
    // With stop_on_exception cleared the run goes on past invalid operations (flags says which).
    rows_of(const std::string& text, const std::vector<std::string>& outputs, bool stop_on_exception = true,
            int flags = 0)
        : rc(text, outputs)
    {
        rc.m->stop_on_exception = stop_on_exception;
        EXPECT_TRUE(rc.run()) << text;
        EXPECT_EQ(rc.info.fp_flags, flags) << text;
    }

    // The column of a symbol's element (0 for a scalar), over all rows.
    std::vector<double> operator()(const std::string& name, int element = 0) const
    {
        return run_support::rows_of(rc, name, element);
    }

    int column_of(const std::string& name) const { return run_support::column_of(rc, name); }

    run_case rc;
};


// Stateful values hold through a step, so both methods give the same rows.
const std::string methods[] = {"METHOD euler\n", "METHOD rk4\n"};
const std::string dt1 = "STARTTIME = 0\nSTOPTIME = 8\nDT = 1\n";
const std::string dt_quarter = "STARTTIME = 0\nSTOPTIME = 3\nDT = 0.25\n";

// ---- init, stepsize, netflow

TEST(BuiltinRuns, InitKeepsTheStartValue)
{
    for (const std::string& head : methods) {
        SCOPED_TRACE(head);
        rows_of r(head + dt1 + "x = TIME + 1\ny = init(x)\nz[1..3] = init(i * TIME + i)\nINIT w = 2\nw' = init(w)\n",
                  {"y", "z", "w"});
        expect_rows(r("y"), {1, 1, 1, 1, 1, 1, 1, 1, 1}, "init(x)");
        for (int i = 0; i < 3; ++i)
            expect_rows(r("z", i), std::vector<double>(9, i + 1), "init array");
        expect_rows(r("w"), {2, 4, 6, 8, 10}, "init of a reservoir");
    }
}

TEST(BuiltinRuns, StepsizeAndNetflow)
{
    for (const char* method : {"euler", "rk4"}) {
        rows_of r(std::string("METHOD ") + method + "\n" + dt_quarter +
                      "s = stepsize\nINIT x = 0\nx' = 2\nn = netflow(x)\nINIT a[1..2] = 0\na'[1..2] = i\n"
                      "na = netflow(a[2]) + netflow(a[0]) * 0\n",
                  {"s", "n", "na"}, false, 1);  // a[0] raises invalid operation
        SCOPED_TRACE(method);
        // 0 while the run initialises, no derivative vector then; DT during the steps.
        expect_rows(r("s"), {0, 0.25, 0.25, 0.25}, "stepsize");
        expect_rows(r("n"), {0, 0.5, 0.5, 0.5}, "netflow");
        expect_rows(r("na"), {0, NAN, NAN}, "netflow outside the array");
    }
    rows_of r(dt_quarter + "INIT a[1..2] = 0\na'[1..2] = i\nn1 = netflow(a[1])\nn2 = netflow(a[2])\n", {"n1", "n2"});
    expect_rows(r("n1"), {0, 0.25, 0.25}, "netflow a[1]");
    expect_rows(r("n2"), {0, 0.5, 0.5}, "netflow a[2]");
}

// ---- Time patterns

TEST(BuiltinRuns, TimePatternsAtTheirEdges)
{
    rows_of r("METHOD euler\n" + dt_quarter +
                  "s = step(5, 2)\nq = squarepulse(1, 0.5)\np = pulse(1, 0, 10)\nINIT v = 0\nv' = p\n"
                  "INIT late = 0\nlate' = pulse(2, 1, 1)\n",
              {"s", "q", "p", "v", "late"});
    //                  t = 0  .25  .5  .75  1  1.25 1.5 1.75 2  2.25
    expect_rows(r("s"), {0, 0, 0, 0, 0, 0, 0, 0, 5, 5}, "step");
    expect_rows(r("q"), {0, 0, 0, 0, 1, 1, 0, 0, 0, 0}, "squarepulse");
    expect_rows(r("p"), {0, 4, 0, 0, 0, 0, 0, 0, 0, 0}, "pulse at TIME 0");
    expect_rows(r("v"), {0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, "pulse integrated");
    expect_rows(r("late"), {0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4}, "pulses centred at 1.25, 2.25, 3.25");
}

TEST(BuiltinRuns, PulseWithoutAPeriodIsZero)
{
    // A repeat interval of 0 gives 0 without raising invalid operation, so the run goes on.
    run_case rc(dt_quarter + "p = pulse(1, 0, 0)\n", {"p"});
    EXPECT_TRUE(rc.run());
    EXPECT_EQ(rc.info.fp_flags, 0);
    EXPECT_EQ(rc.column(1), std::vector<float>(13, 0));
}

TEST(BuiltinRuns, PulseUnderRk4AddsItsVolume)
{
    rows_of r("METHOD rk4\n" + dt_quarter + "INIT v = 0\nv' = pulse(1, 0, 1)\n", {"v"});
    expect_rows(r("v"), {0, 0.5, 1, 1, 1, 1.5, 2, 2, 2, 2.5, 3}, "rk4");
}

TEST(BuiltinRuns, TimePatternsReadTimeAfterARename)
{
    rows_of r(dt_quarter + "RENAME TIME = t\ns = step(1, 0.5)\n", {"s"});
    expect_rows(r("s"), {0, 0, 1, 1}, "renamed TIME");
}

// ---- delay

TEST(BuiltinRuns, DelayOfTime)
{
    for (const std::string& head : methods) {
        SCOPED_TRACE(head);
        rows_of r(head + dt_quarter +
                      "d = delay(TIME, 1)\ne = delay(TIME, 1, 5)\nz = delay(TIME, 0)\nn = delay(TIME, -1)\n"
                      "f = delay(TIME, 0.3)\n",
                  {"d", "e", "z", "n", "f"});
        //                  t = 0 .25 .5 .75 1  1.25  1.5  1.75
        expect_rows(r("d"), {0, 0, 0, 0, 0, 0.25, 0.5, 0.75, 1}, "delay(TIME, 1)");
        expect_rows(r("e"), {5, 5, 5, 5, 0, 0.25, 0.5}, "with an initial value");
        expect_rows(r("z"), {0, 0.25, 0.5, 0.75, 1}, "no delay");
        expect_rows(r("n"), {0, 0.25, 0.5, 0.75, 1}, "negative delay");
        // DT does not divide the delay: interpolated between the steps' due times.
        const std::vector<double> f = r("f");
        EXPECT_EQ(f[0], 0);
        EXPECT_EQ(f[1], 0);
        for (size_t k = 2; k < f.size(); ++k)
            EXPECT_NEAR(f[k], 0.25 * k - 0.3, 1e-6) << "row " << k;
    }
}

TEST(BuiltinRuns, DelayOfAStatefulInputStepsItOnce)
{
    rows_of r(dt_quarter + "x = random(0, 1, 5)\nd = delay(random(0, 1, 5), 1)\nm = delay(init(TIME + 3), 2)\n",
              {"x", "d", "m"});
    const std::vector<double> x = r("x");
    const std::vector<double> d = r("d");
    ASSERT_EQ(x.size(), 13u);
    // Until 0.999 the first draw, then x one time unit (four steps) earlier.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(d[k], x[0]) << "row " << k;
    for (size_t k = 4; k < d.size(); ++k)
        EXPECT_EQ(d[k], x[k - 4]) << "row " << k;
    expect_rows(r("m"), std::vector<double>(13, 3), "init inside a delay");
    EXPECT_EQ(r.rc.sym("d").definitions[0].pers.size(), 2u);
}

// ---- Random draws

double first_draws(double seed, int n, std::vector<double>& out)
{
    rng_state g{};
    random_seed_arg(&g, seed);
    for (int k = 0; k < n; ++k) {
        random_step(&g, 2, 5);
        out.push_back(g.value);
    }
    return g.value;
}

TEST(BuiltinRuns, SeededDrawsRepeatExactly)
{
    const std::string text = dt1 + "a = random(2, 5, 7)\nb = random(2, 5, 7)\nc = random(2, 5, 6.6)\n"
                                   "r[1..3] = random(2, 5, 7)\nn = normal(1, 0, 3)\n";
    rows_of one(text, {"a", "b", "c", "r", "n"});
    rows_of two(text, {"a", "b", "c", "r", "n"});
    std::vector<double> want;
    first_draws(7, 9, want);
    expect_rows(one("a"), want, "a");
    expect_rows(one("b"), want, "b, the same seed");
    expect_rows(one("c"), want, "c, a seed that rounds to 7");
    for (int i = 0; i < 3; ++i)
        expect_rows(one("r", i), want, "element with the same seed");
    expect_rows(two("a"), want, "a second run");
    expect_rows(one("n"), std::vector<double>(9, 1), "normal(m, 0)");
    // A second run of the same compiled model repeats too.
    EXPECT_TRUE(one.rc.run());
    expect_rows(one("a"), want, "the same model again");
}

TEST(BuiltinRuns, UnseededDrawsDifferBetweenElementsNodesAndRuns)
{
    const std::string text = dt1 + "a = random(0, 1)\nb = random(0, 1)\nr[1..3] = random(0, 1)\n";
    rows_of run(text, {"a", "b", "r"});
    const std::vector<double> a = run("a");
    EXPECT_NE(a, run("b"));
    EXPECT_NE(run("r", 0), run("r", 1));
    EXPECT_NE(run("r", 1), run("r", 2));
    for (double v : a) {
        EXPECT_GT(v, 0);
        EXPECT_LT(v, 1);
    }
    EXPECT_TRUE(run.rc.run());
    EXPECT_NE(run("a"), a);
}

TEST(BuiltinRuns, EachDeviateOncePerStep)
{
    // Read three times in a step, the same number each time.
    rows_of r(dt1 +
                  "x = poisson(4, 1)\ny = x + x + binomial(0.3, 40, 2) * 0 - 2 * x\nz = binomial(1, 10) + poisson(0)\n",
              {"x", "y", "z"});
    expect_rows(r("y"), std::vector<double>(9, 0), "x + x - 2x");
    expect_rows(r("z"), std::vector<double>(9, 10), "binomial(1, 10)");
}

// ---- Conveyors

TEST(BuiltinRuns, ConveyorCarriesItsInflow)
{
    for (const std::string& head : methods) {
        SCOPED_TRACE(head);
        rows_of r(head + dt1 + "x = CONVEYOR(1, 2)\no = outflow(x)\nm = maxinflow(x)\n", {"x", "o", "m"});
        expect_rows(r("x"), {0, 1, 2, 2, 2, 2, 2, 2, 2}, "contents");
        expect_rows(r("o"), {0, 0, 1, 1, 1, 1, 1, 1, 1}, "outflow");
        expect_rows(r("m"), std::vector<double>(9, inf), "maxinflow without a capacity");
    }
}

TEST(BuiltinRuns, ConveyorWithCapacity)
{
    for (const std::string& head : methods) {
        SCOPED_TRACE(head);
        rows_of r(head + dt1 + "x = CONVEYOR(min(2, maxinflow(x)), 3, 3)\nm = maxinflow(x)\no = outflow(x)\n",
                  {"x", "m", "o"});
        expect_rows(r("x"), {0, 2, 3, 3, 3, 3, 3, 3, 3}, "contents");
        expect_rows(r("m"), {3, 1, 0, 2, 1, 0, 2, 1, 0}, "maxinflow");
        expect_rows(r("o"), {0, 0, 0, 2, 1, 0, 2, 1, 0}, "outflow");
    }
}

TEST(BuiltinRuns, ConveyorDueTimes)
{
    for (const std::string& head : methods) {
        SCOPED_TRACE(head);
        // One unit at TIME 0; released at the first step with due <= T + DT/2.
        const std::string once = "u = step(1, 0) - step(1, 0.5)\n";
        rows_of r(head + dt1 + once +
                      "c0 = CONVEYOR(u, 0)\no0 = outflow(c0)\nc24 = CONVEYOR(u, 2.4)\no24 = outflow(c24)\n"
                      "c25 = CONVEYOR(u, 2.5)\no25 = outflow(c25)\nc26 = CONVEYOR(u, 2.6)\no26 = outflow(c26)\n",
                  {"c0", "o0", "o24", "o25", "o26"});
        expect_rows(r("c0"), {0, 1, 0, 0}, "zero transit time: out at the next step");
        expect_rows(r("o0"), {0, 1, 0, 0}, "zero transit time");
        expect_rows(r("o24"), {0, 0, 1, 0, 0}, "2.4");
        expect_rows(r("o25"), {0, 0, 1, 0, 0}, "2.5 is due at 2 + DT/2");
        expect_rows(r("o26"), {0, 0, 0, 1, 0}, "2.6");
    }
}

// ---- Ovens

TEST(BuiltinRuns, OvenFillsCooksAndEmpties)
{
    for (const std::string& head : methods) {
        SCOPED_TRACE(head);
        rows_of r(head + dt1 + "x = OVEN(1, 2, 3)\ns = ostate(x)\no = outflow(x)\nm = maxinflow(x)\n",
                  {"x", "s", "o", "m"});
        //                  t = 0  1  2  3  4  5  6  7  8
        expect_rows(r("s"), {0, 1, 1, 2, 2, 3, 1, 1, 2}, "ostate");
        expect_rows(r("x"), {0, 1, 2, 3, 3, 3, 1, 2, 3}, "contents");
        expect_rows(r("o"), {0, 0, 0, 0, 0, 3, 0, 0, 0}, "outflow");
        expect_rows(r("m"), {inf, inf, inf, 0, 0, inf, inf, inf, 0}, "maxinflow");
    }
}

TEST(BuiltinRuns, OvenFullBeforeItsFillTime)
{
    for (const std::string& head : methods) {
        SCOPED_TRACE(head);
        rows_of r(head + dt1 + "x = OVEN(1, 1, 5, 2)\ns = ostate(x)\nm = maxinflow(x)\n", {"x", "s", "m"});
        expect_rows(r("s"), {0, 1, 2, 3, 1, 2}, "ostate");
        expect_rows(r("x"), {0, 1, 2, 2, 1, 2}, "contents");
        expect_rows(r("m"), {2, 1, 0, 2, 1, 0}, "maxinflow");
    }
}

// ---- Queues

TEST(BuiltinRuns, QueueHoldsItsItems)
{
    for (const std::string& head : methods) {
        SCOPED_TRACE(head);
        rows_of r(head +
                      "STARTTIME = 0\nSTOPTIME = 2\nDT = 0.5\nq = QUEUE(IF TIME < 0.25 THEN 4 ELSE 0)\nz = QUEUE(0)\n",
                  {"q", "z"});
        expect_rows(r("q"), {0, 2, 2, 2, 2}, "one item of 4, DT 0.5");
        expect_rows(r("z"), {0, 0, 0, 0, 0}, "zero inputs make no items");
    }
}

TEST(BuiltinRuns, QueueRemovals)
{
    for (const std::string& head : methods) {
        SCOPED_TRACE(head);
        struct removal_case {
            const char* call;
            std::vector<double> queue;
            std::vector<double> removed;
        };
        const removal_case cases[] = {
            {"qpop(q, 10, 6)", {0, 5, 0, 0}, {5, 5, 0, 0}},
            {"qpops(q, 10, 6)", {0, 4, 0, 0}, {6, 4, 0, 0}},
            {"qpop(q, 1, 100)", {0, 7, 5, 0}, {3, 2, 5, 0}},
            {"qpop(q, 2.5, 100)", {0, 5, 0, 0}, {5, 5, 0, 0}},
            {"qpop(q, 0, 100)", {0, 10, 10, 10}, {0, 0, 0, 0}},
            {"qpops(q, 10, 2.5)", {0, 7.5, 5, 2.5}, {2.5, 2.5, 2.5, 2.5}},
        };
        for (const removal_case& k : cases) {
            const std::string first = "f = IF TIME < 0.5 THEN 1 ELSE 0\nq = QUEUE(3 * f, 2 * f, 5 * f)\n";
            rows_of r(head + dt1 + first + "p = " + k.call + "\n", {"q", "p"});
            expect_rows(r("q"), k.queue, k.call);
            expect_rows(r("p"), k.removed, k.call);
        }
    }
}

// ---- Elements over descending ranges: queries find the element they name

TEST(BuiltinRuns, QueriesOnDescendingRanges)
{
    for (const std::string& head : methods) {
        SCOPED_TRACE(head);
        rows_of r(head + dt1 + "c[3..1] = CONVEYOR(i, 1)\ny[1..3] = outflow(c[i])\n"
                        "o[2..1, 3..1] = OVEN(10 * i + j, 1, 1)\ns[1..2, 1..3] = outflow(o[i, j])\n"
                        "q[3..1] = QUEUE(i)\np[1..3] = qpop(q[i], 10, 100)\n",
                  {"y", "s", "p"});
        for (int i = 1; i <= 3; ++i) {
            expect_rows(r("y", i - 1), {0, static_cast<double>(i), static_cast<double>(i)}, "conveyor element");
            expect_rows(r("p", i - 1), {static_cast<double>(i), static_cast<double>(i)}, "queue element");
        }
        // Fill and cook times of 1: takes its input at 0, cooks from 1, empties it at 2.
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 3; ++j)
                expect_rows(r("s", (i - 1) * 3 + j - 1), {0, 0, 10.0 * i + j}, "oven element");
    }
}

TEST(BuiltinRuns, QueriesOutsideTheElementsAreNaN)
{
    rows_of r(dt1 +
                  "q[5..6] = QUEUE(1)\nq[1..2] = 0\na = qpop(q[1], 1, 1)\nb = qpop(q[6], 1, 1)\nc = qpop(q[7], 1, 1)\n",
              {"a", "b", "c"}, false, 1);  // reads outside raise invalid operation
    expect_rows(r("a"), {NAN, NAN}, "an element of another part");
    expect_rows(r("b"), {1, 1}, "the queue's element");
    expect_rows(r("c"), {NAN, NAN}, "past the array");
}

// ---- Datasets

// #line, y = 2x on [0, 10]; requests that fail throw missing.
struct counting_host : test_host::host {
    class missing : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    counting_host()
    {
        vector("#line", {{0, 0}, {10, 20}});
        fail_vector = fail_matrix = [](const std::string& name) { throw missing("Dataset \"" + name + "\" not found"); };
    }
};

std::unique_ptr<model> compile_with(ModelClient& host, const std::string& text)
{
    std::istringstream in(text);
    std::unique_ptr<model> m(new model(in, host, nullptr));
    m->fast_execution = false;
    return m;
}

TEST(BuiltinRuns, DatasetsAreFetchedOncePerRun)
{
    counting_host host;
    auto m = compile_with(host, dt1 + "y = #Line(TIME)\nz[1..3] = #line(i)\nd = delay(#LINE(TIME), 1)\n");
    EXPECT_EQ(host.vector_calls, 0);   // nothing while compiling
    m->clear_results();
    m->symbols[model::SS_TIME].kind |= SK_OUTPUT;
    compile_support::sym(*m, "y").kind |= SK_OUTPUT;
    matrix<float> rows;
    model::run_info info{};
    ASSERT_TRUE(m->run(rows, info, false));
    // Each reference once, the one inside the delay too, by the name as written.
    EXPECT_EQ(host.vector_calls, 3);
    EXPECT_EQ(host.names, (std::vector<std::string>{"#Line", "#line", "#LINE"}));
    EXPECT_EQ(rows.row(3)[1], 6.0f);
    ASSERT_TRUE(m->run(rows, info, false));
    EXPECT_EQ(host.vector_calls, 6);
}

TEST(BuiltinRuns, AMissingDatasetFailsTheRunWithTheHostsError)
{
    counting_host host;
    for (const char* text : {"y = #gone(TIME)\n", "y = #gone(TIME, 1)\n", "y = delay(#gone(TIME), 1)\n"}) {
        auto m = compile_with(host, dt1 + text);
        matrix<float> rows;
        model::run_info info{};
        EXPECT_THROW(m->run(rows, info, false), counting_host::missing) << text;
    }
    EXPECT_EQ(host.vector_calls, 2);
    EXPECT_EQ(host.matrix_calls, 1);
}

}
