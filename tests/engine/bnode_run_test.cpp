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
#include <functional>
#include <memory>
#include "node_probe.h"
#include "pnode.h"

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
        // The flag is set between compiling in the constructor of rc and the run, so it applies to
        // the run just below.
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

    // Public so that a test can run the same compiled model again or look at its symbols. After
    // another rc.run() the call operator gives the rows of that latest run.
    run_case rc;
};


// Stateful values hold through a step, so both methods give the same rows.
const std::string methods[] = {"METHOD euler\n", "METHOD rk4\n"};
// TIME goes from 0 to 8 in steps of 1, which gives 9 rows; dt_quarter gives 13 rows from 0 to 3.
// Many expected lists below depend on these counts.
const std::string dt1 = "STARTTIME = 0\nSTOPTIME = 8\nDT = 1\n";
const std::string dt_quarter = "STARTTIME = 0\nSTOPTIME = 3\nDT = 0.25\n";

// ---- init, stepsize, netflow

TEST(BuiltinRuns, InitKeepsTheStartValue)
{
    for (const std::string& head : methods) {
        SCOPED_TRACE(head);
        // At TIME 0 the argument i * TIME + i is i, and that value must stay although the argument
        // grows. For w the held value is 2, so w gains 2 per step: 2, 4, 6. If init followed w,
        // the reservoir would double instead: 2, 4, 8.
        rows_of r(head + dt1 + "x = TIME + 1\ny = init(x)\nz[1..3] = init(i * TIME + i)\nINIT w = 2\nw' = init(w)\n",
                  {"y", "z", "w"});
        expect_rows(r("y"), {1, 1, 1, 1, 1, 1, 1, 1, 1}, "init(x)");
        for (int i = 0; i < 3; ++i)
            expect_rows(r("z", i), std::vector<double>(9, i + 1), "init array");
        // The list is shorter than the 9 rows of the run: expect_rows compares the leading rows it
        // is given, and tests below use this to leave out a tail that adds nothing.
        expect_rows(r("w"), {2, 4, 6, 8, 10}, "init of a reservoir");
    }
}

TEST(BuiltinRuns, StepsizeAndNetflow)
{
    for (const char* method : {"euler", "rk4"}) {
        // netflow is the change over one step, the rate times DT: 2 * 0.25 = 0.5 for x. The index
        // 0 lies below the range of a, so that netflow is NaN, and multiplying NaN by 0 keeps it
        // NaN in the sum. The run must not stop at the flag this raises, hence the false.
        rows_of r(std::string("METHOD ") + method + "\n" + dt_quarter +
                      "s = stepsize\nINIT x = 0\nx' = 2\nn = netflow(x)\nINIT a[1..2] = 0\na'[1..2] = i\n"
                      "na = netflow(a[2]) + netflow(a[0]) * 0\n",
                  {"s", "n", "na"}, false, 1);  // a[0] raises invalid operation
        SCOPED_TRACE(method);
        // 0 while the run initialises, no derivative vector then; DT during the steps.
        expect_rows(r("s"), {0, 0.25, 0.25, 0.25}, "stepsize");
        expect_rows(r("n"), {0, 0.5, 0.5, 0.5}, "netflow");
        // Row 0 is 0 even for the element outside the array, because without a derivative vector
        // there is nothing to index yet. NaN appears from the first step on.
        expect_rows(r("na"), {0, NAN, NAN}, "netflow outside the array");
    }
    // Rates of 1 and 2 over DT 0.25 give 0.25 and 0.5, so a query that picked the wrong element of
    // a would show.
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
    // The pulse covers 1 <= TIME < 1.5, so the rows at 1 and 1.25 are set and the one at 1.5 is
    // back at 0.
    expect_rows(r("q"), {0, 0, 0, 0, 1, 1, 0, 0, 0, 0}, "squarepulse");
    // A volume of 1 within one step of 0.25 needs the height 1 / 0.25 = 4. It stands in the row at
    // 0.25, not in the row at 0. The repeat interval of 10 lies past the end of the run, so there
    // is one pulse.
    expect_rows(r("p"), {0, 4, 0, 0, 0, 0, 0, 0, 0, 0}, "pulse at TIME 0");
    // Euler multiplies the 4 read at 0.25 by DT, so v gains 4 * 0.25 = 1 and shows it one row
    // later, at 0.5.
    expect_rows(r("v"), {0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, "pulse integrated");
    // The height is 2 / 0.25 = 8. The pulse at 1.25 reaches the reservoir in the row at 1.5 and
    // the next one in the row at 2.5. The third, at 3.25, comes after STOPTIME.
    expect_rows(r("late"), {0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4}, "pulses centred at 1.25, 2.25, 3.25");
}

TEST(BuiltinRuns, PulseWithoutAPeriodIsZero)
{
    // A repeat interval of 0 gives 0 without raising invalid operation, so the run goes on.
    run_case rc(dt_quarter + "p = pulse(1, 0, 0)\n", {"p"});
    // This run stops on invalid operations, so a division by the zero interval that raised the
    // flag would already make run return false.
    EXPECT_TRUE(rc.run());
    EXPECT_EQ(rc.info.fp_flags, 0);
    EXPECT_EQ(rc.column(1), std::vector<float>(13, 0));
}

TEST(BuiltinRuns, PulseUnderRk4AddsItsVolume)
{
    rows_of r("METHOD rk4\n" + dt_quarter + "INIT v = 0\nv' = pulse(1, 0, 1)\n", {"v"});
    // Under rk4 the stages inside a step also see the pulse, so the volume of 1 is split over the
    // two steps that meet at 0.25: v is 0.5 in the row at 0.25 and 1 at 0.5. The next pulse does
    // the same around 1.25, and in between v stays level.
    expect_rows(r("v"), {0, 0.5, 1, 1, 1, 1.5, 2, 2, 2, 2.5, 3}, "rk4");
}

TEST(BuiltinRuns, TimePatternsReadTimeAfterARename)
{
    // No symbol is called TIME any more, so step must reach the clock in some way other than by
    // that name.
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
        // The initial value 5 fills the rows before TIME 1. At 1 the input from TIME 0, which is
        // 0, is due and replaces it.
        expect_rows(r("e"), {5, 5, 5, 5, 0, 0.25, 0.5}, "with an initial value");
        expect_rows(r("z"), {0, 0.25, 0.5, 0.75, 1}, "no delay");
        expect_rows(r("n"), {0, 0.25, 0.5, 0.75, 1}, "negative delay");
        // DT does not divide the delay: interpolated between the steps' due times.
        const std::vector<double> f = r("f");
        EXPECT_EQ(f[0], 0);
        EXPECT_EQ(f[1], 0);
        // Row 2 is TIME 0.5, between the points due at 0.3 (value 0) and 0.55 (value 0.25), so the
        // delay gives 0.2 = 0.25 * 2 - 0.3. The tolerance leaves room for rows stored as float.
        for (size_t k = 2; k < f.size(); ++k)
            EXPECT_NEAR(f[k], 0.25 * k - 0.3, 1e-6) << "row " << k;
    }
}

TEST(BuiltinRuns, DelayOfAStatefulInputStepsItOnce)
{
    // Both calls of random use the seed 5, so the draws inside the delay can be compared with x.
    // If the delay made its input draw more than once per step, the two sequences would drift
    // apart. In m the inner init keeps TIME + 3 at 3, so the delay returns 3 before and after its
    // due time.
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
    // The definition of d owns two persistent nodes, the delay and the random nested in it. The
    // inner one needs a record of its own to keep its sequence.
    EXPECT_EQ(r.rc.sym("d").definitions[0].pers.size(), 2u);
}

// ---- Random draws

double first_draws(double seed, int n, std::vector<double>& out)
{
    // The reference sequence comes straight from the generator, without a model: a zeroed state is
    // seeded from the argument and then stepped n times. The draws are appended to out, which is
    // not cleared first.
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
    // The first four symbols must all follow the sequence of seed 7, c because 6.6 rounds to it.
    // They share the numbers but not a generator: with one shared state, b would continue where a
    // left off. A deviation of 0 reduces normal to its mean, 1.
    const std::string text = dt1 + "a = random(2, 5, 7)\nb = random(2, 5, 7)\nc = random(2, 5, 6.6)\n"
                                   "r[1..3] = random(2, 5, 7)\nn = normal(1, 0, 3)\n";
    rows_of one(text, {"a", "b", "c", "r", "n"});
    rows_of two(text, {"a", "b", "c", "r", "n"});
    std::vector<double> want;
    // Nine draws, one for each row of dt1; the first draw belongs to the row at TIME 0.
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
    // Without a seed argument the sequences must differ between two equations, between elements of
    // one array and between runs of one model. Whole columns are compared, so a chance match in a
    // single row does not matter.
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
    // The column a was copied before this run, since r.rows are read from the latest run
    // afterwards.
    EXPECT_TRUE(run.rc.run());
    EXPECT_NE(run("a"), a);
}

TEST(BuiltinRuns, EachDeviateOncePerStep)
{
    // Read three times in a step, the same number each time.
    rows_of r(dt1 +
                  "x = poisson(4, 1)\ny = x + x + binomial(0.3, 40, 2) * 0 - 2 * x\nz = binomial(1, 10) + poisson(0)\n",
              {"x", "y", "z"});
    // x + x - 2 * x is 0 only if the three reads see the same draw. The binomial term is
    // multiplied by 0 and merely adds another random node to the equation.
    expect_rows(r("y"), std::vector<double>(9, 0), "x + x - 2x");
    // The probability 1 makes all 10 trials succeed, and a Poisson mean of 0 gives 0, so z is
    // exact although no seed is given.
    expect_rows(r("z"), std::vector<double>(9, 10), "binomial(1, 10)");
}

// ---- Conveyors

TEST(BuiltinRuns, ConveyorCarriesItsInflow)
{
    for (const std::string& head : methods) {
        SCOPED_TRACE(head);
        // What enters at 0 leaves at 2. From then on 1 enters and 1 leaves per step, so the
        // contents settle at inflow times transit time, 1 * 2 = 2.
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
        // The inflow reads the room of the conveyor it feeds. At 0 there is room for 3 and 2
        // enter; at 1 the last unit enters; at 2 it is full. At 3 the 2 leave and free room for 2
        // more in the same step, so the contents stay at 3 and the pattern 2, 1, 0 repeats.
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
        // The difference of the two steps is 1 at TIME 0 and 0 from the next row on. With DT 1 the
        // release at TIME 2 reaches up to 2.5, which includes 2.4 and 2.5 exactly, while 2.6 has
        // to wait for TIME 3.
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
        // The arguments are inflow 1, cook time 2 and fill time 3. Filling that began with the
        // input at 0 ends at the first step from 0 + 3 - 0.5, so cooking starts at 3; it ends from
        // 3 + 2 - 0.5, so the oven empties at 5. The input at 5 already belongs to the next
        // filling, which is why the contents fall from 3 to 1 and not to 0.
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
        // The fill time is 5, but the capacity of 2 is reached after two inputs of 1, so cooking
        // starts at 2. After a cook time of 1 the oven empties at 3, and maxinflow is the whole
        // capacity again in that same row.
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
        // Inputs are rates, so the 4 read at TIME 0 makes an item of 4 * 0.5 = 2. It enters during
        // the first step and shows in the contents from the second row on.
        expect_rows(r("q"), {0, 2, 2, 2, 2}, "one item of 4, DT 0.5");
        expect_rows(r("z"), {0, 0, 0, 0, 0}, "zero inputs make no items");
    }
}

TEST(BuiltinRuns, QueueRemovals)
{
    for (const std::string& head : methods) {
        SCOPED_TRACE(head);
        // One call under test with the rows it should leave in the queue and the rows it should
        // return. Both are kept, as a removal that returned the right amount could still take
        // something else from the queue.
        struct removal_case {
            const char* call;
            std::vector<double> queue;
            std::vector<double> removed;
        };
        // The queue holds 3, 2, 5 in this order. qpop(q, 10, 6) takes 3 + 2 = 5 and stops, since
        // the whole next item would pass 6. qpops may split an item: it takes 3 + 2 + 1 = 6 and
        // leaves 4. A count of 2.5 lets two items go, and a count of 0 none.
        const removal_case cases[] = {
            {"qpop(q, 10, 6)", {0, 5, 0, 0}, {5, 5, 0, 0}},
            {"qpops(q, 10, 6)", {0, 4, 0, 0}, {6, 4, 0, 0}},
            {"qpop(q, 1, 100)", {0, 7, 5, 0}, {3, 2, 5, 0}},
            {"qpop(q, 2.5, 100)", {0, 5, 0, 0}, {5, 5, 0, 0}},
            {"qpop(q, 0, 100)", {0, 10, 10, 10}, {0, 0, 0, 0}},
            {"qpops(q, 10, 2.5)", {0, 7.5, 5, 2.5}, {2.5, 2.5, 2.5, 2.5}},
        };
        for (const removal_case& k : cases) {
            // f is 1 at TIME 0 alone, so the three items enter once, in the order of the
            // arguments. They can be removed in that same step: with 5 taken at TIME 0 the next
            // row of q is 10 - 5 = 5, while row 0 still shows 0.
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
        // The arrays are defined from high to low but queried from low to high. Each element
        // carries a value made from its own indices, 10 * i + j in the oven, so a query that used
        // the position in the definition instead of the index would return the value of another
        // element.
        rows_of r(head + dt1 + "c[3..1] = CONVEYOR(i, 1)\ny[1..3] = outflow(c[i])\n"
                        "o[2..1, 3..1] = OVEN(10 * i + j, 1, 1)\ns[1..2, 1..3] = outflow(o[i, j])\n"
                        "q[3..1] = QUEUE(i)\np[1..3] = qpop(q[i], 10, 100)\n",
                  {"y", "s", "p"});
        // The indices of the model start at 1 and the element numbers of the rows at 0. For the
        // two-dimensional s the number is (i - 1) * 3 + j - 1, with j running fastest.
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
    // The array covers the indices up to 6, but only 5 and 6 are defined by QUEUE. q[1] exists as
    // a number without a queue behind it and q[7] does not exist; both answer NaN. q[6] gets an
    // item of 1 per step and loses it at once, so b stays 1.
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
    // A type of its own lets the tests check that the exception thrown by the host leaves run
    // unchanged, rather than just that some error occurs.
    class missing : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    counting_host()
    {
        // Two points are enough, since values between them are interpolated: x = 3 gives 6.
        vector("#line", {{0, 0}, {10, 20}});
        fail_vector = fail_matrix = [](const std::string& name) { throw missing("Dataset \"" + name + "\" not found"); };
    }
};

// The model asks the host again in each run, so the host must outlive the model. The callers
// declare it first.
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
    // The three spellings of one name show what the host is asked for. z uses the dataset in three
    // elements and still makes a single request, because the reference is fetched once and not per
    // element.
    auto m = compile_with(host, dt1 + "y = #Line(TIME)\nz[1..3] = #line(i)\nd = delay(#LINE(TIME), 1)\n");
    EXPECT_EQ(host.vector_calls, 0);   // nothing while compiling
    m->clear_results();
    // TIME and y are the outputs, so y is in column 1 of the rows.
    m->symbols[model::SS_TIME].kind |= SK_OUTPUT;
    compile_support::sym(*m, "y").kind |= SK_OUTPUT;
    matrix<float> rows;
    model::run_info info{};
    ASSERT_TRUE(m->run(rows, info, false));
    // Each reference once, the one inside the delay too, by the name as written.
    EXPECT_EQ(host.vector_calls, 3);
    EXPECT_EQ(host.names, (std::vector<std::string>{"#Line", "#line", "#LINE"}));
    // Row 3 is TIME 3, where y = 2 * 3.
    EXPECT_EQ(rows.row(3)[1], 6.0f);
    // Nothing is kept from the first run: the second makes its own three requests and brings the
    // count to 6.
    ASSERT_TRUE(m->run(rows, info, false));
    EXPECT_EQ(host.vector_calls, 6);
}

TEST(BuiltinRuns, AMissingDatasetFailsTheRunWithTheHostsError)
{
    counting_host host;
    // With one argument the reference asks for a vector and with two for a matrix; the third text
    // hides the reference inside a delay. Compiling must succeed in all three cases, as the error
    // belongs to the run.
    for (const char* text : {"y = #gone(TIME)\n", "y = #gone(TIME, 1)\n", "y = delay(#gone(TIME), 1)\n"}) {
        auto m = compile_with(host, dt1 + text);
        matrix<float> rows;
        model::run_info info{};
        EXPECT_THROW(m->run(rows, info, false), counting_host::missing) << text;
    }
    // A request is counted even though it throws. The plain reference and the one inside the delay
    // asked for vectors, which gives 2, and the two-argument form asked for the one matrix.
    EXPECT_EQ(host.vector_calls, 2);
    EXPECT_EQ(host.matrix_calls, 1);
}

}

// ---- Stateful built-ins in whole runs, row by row, with the generated code and the interpreter

namespace {

using run_support::column_of;
using run_support::expect_rows;
using run_support::rows_of;
using run_support::run_case;

const double nan_value = std::numeric_limits<double>::quiet_NaN();

// The text run once with generated code and once interpreted; `setup` adjusts each model first.
struct both_runs {
    both_runs(const std::string& text, const std::vector<std::string>& outputs,
              const std::function<void(run_case&)>& setup = nullptr)
    {
        // The order matters to tests that index runs directly: runs[0] uses the generated code and
        // runs[1] the interpreter.
        for (bool fast : {true, false}) {
            runs.emplace_back(new run_case(text, outputs, fast));
            // The setup comes after compiling and before the run, so it can change parameters and
            // flags of the finished model.
            if (setup)
                setup(*runs.back());
            // The result is not checked here, since some tests expect the run to fail. They read
            // ok and info from the run_case.
            runs.back()->run();
        }
    }

    std::vector<std::unique_ptr<run_case>> runs;
};

const char* mode(const run_case& rc) { return rc.m->fast_execution ? "fast" : "interpreted"; }

// ---- Row-by-row values at the edges, Euler and RK4, both modes

struct rows_case {
    // The equations are put after a common head. The element counts from 0 over the stored array,
    // so for s[1..2, 1..3] element 1 is s[1, 2] and element 5 is s[2, 3]. The rows may stop early,
    // in which case the later ones are not compared.
    const char* equations;
    const char* symbol;
    int element;
    std::vector<double> rows;
};

// An input for the first step of a run with DT 1: the limit lies half a step after the start, so f
// is 1 at TIME 0 and 0 from TIME 1 on.
const std::string once = "f = IF TIME < 0.5 THEN 1 ELSE 0\n";

// Stateful values hold through a step: the same rows under both methods.
const rows_case step_one[] = {
    // Conveyors: due at the first step with due <= T + DT/2.
    {"x = CONVEYOR(1, 2)\no = outflow(x)\n", "x", 0, {0, 1, 2, 2, 2, 2}},
    {"x = CONVEYOR(1, 2)\no = outflow(x)\n", "o", 0, {0, 0, 1, 1, 1, 1}},
    {"x = CONVEYOR(1, 2)\nm = maxinflow(x)\n", "m", 0, {inf, inf, inf, inf}},
    {"x = CONVEYOR(min(2, maxinflow(x)), 3, 3)\nm = maxinflow(x)\n", "m", 0, {3, 1, 0, 2, 1, 0, 2}},
    {"x = CONVEYOR(min(2, maxinflow(x)), 3, 3)\nm = maxinflow(x)\n", "x", 0, {0, 2, 3, 3, 3, 3, 3}},
    {"c = CONVEYOR(f, 0)\no = outflow(c)\n", "o", 0, {0, 1, 0, 0}},
    {"c = CONVEYOR(f, 0)\no = outflow(c)\n", "c", 0, {0, 1, 0, 0}},
    {"c = CONVEYOR(f, 1.5)\no = outflow(c)\n", "o", 0, {0, 1, 0, 0}},
    {"c = CONVEYOR(f, 1.6)\no = outflow(c)\n", "o", 0, {0, 0, 1, 0}},
    // Ovens: fill 3, cook 2; the inflow of the emptying step starts the next filling.
    {"x = OVEN(1, 2, 3)\ns = ostate(x)\n", "s", 0, {0, 1, 1, 2, 2, 3, 1, 1, 2}},
    {"x = OVEN(1, 2, 3)\no = outflow(x)\n", "o", 0, {0, 0, 0, 0, 0, 3, 0, 0, 0}},
    {"x = OVEN(1, 2, 3)\nm = maxinflow(x)\n", "m", 0, {inf, inf, inf, 0, 0, inf, inf, inf, 0}},
    {"x = OVEN(1, 2, 3)\no = outflow(x)\n", "x", 0, {0, 1, 2, 3, 3, 3, 1, 2, 3}},
    {"x = OVEN(1, 1, 5, 2)\ns = ostate(x)\n", "s", 0, {0, 1, 2, 3, 1, 2}},
    {"x = OVEN(1, 1, 5, 2)\nm = maxinflow(x)\n", "m", 0, {2, 1, 0, 2, 1, 0}},
    // Fill time 1: the filling that starts at time 1 is over at once, so cooking starts then.
    {"x = OVEN(f, 1, 1)\ns = ostate(x)\n", "s", 0, {0, 2, 3, 0, 0, 0, 0}},
    {"x = OVEN(f, 1, 1)\no = outflow(x)\n", "o", 0, {0, 0, 1, 0, 0}},
    {"x = OVEN(0, 1, 1)\ns = ostate(x)\n", "s", 0, {0, 0, 0, 0}},
    // Queues and removals: items 3, 2, 5 at the start.
    {"q = QUEUE(3 * f, 2 * f, 5 * f)\np = qpop(q, 10, 6)\n", "p", 0, {5, 5, 0, 0}},
    {"q = QUEUE(3 * f, 2 * f, 5 * f)\np = qpops(q, 10, 6)\n", "q", 0, {0, 4, 0, 0}},
    {"q = QUEUE(3 * f, 2 * f, 5 * f)\np = qpops(q, 10, 6)\n", "p", 0, {6, 4, 0, 0}},
    {"q = QUEUE(3 * f, 2 * f, 5 * f)\np = qpop(q, 1, 100)\n", "p", 0, {3, 2, 5, 0}},
    {"q = QUEUE(3 * f, 2 * f, 5 * f)\np = qpop(q, 2.5, 100)\n", "p", 0, {5, 5, 0}},
    {"q = QUEUE(3 * f, 2 * f, 5 * f)\np = qpop(q, 0, 100)\n", "q", 0, {0, 10, 10}},
    {"q = QUEUE(3 * f, 2 * f, 5 * f)\np = qpops(q, 10, -1)\n", "p", 0, {0, 0, 0}},
    {"q = QUEUE(3 * f, 2 * f, 5 * f)\np = qpops(q, 10, -1)\n", "q", 0, {0, 10, 10}},
    {"q = QUEUE(3 * f, 2 * f, 5 * f)\np = qpop(q, 10, -1)\n", "p", 0, {0, 0, 0}},
    {"q = QUEUE(0)\n", "q", 0, {0, 0, 0}},
    // A removal inside a two-argument delay is made once per step.
    {"q = QUEUE(1, 1)\nd = delay(qpop(q, 1, 100), 1)\n", "q", 0, {0, 1, 2, 3, 4}},
    {"q = QUEUE(1, 1)\nd = delay(qpop(q, 1, 100), 1)\n", "d", 0, {1, 1, 1, 1, 1}},
    // Descending ranges: each query reads the element it names.
    {"c[3..1] = CONVEYOR(i, 1)\ny[1..3] = outflow(c[i])\n", "y", 0, {0, 1, 1}},
    {"c[3..1] = CONVEYOR(i, 1)\ny[1..3] = outflow(c[i])\n", "y", 2, {0, 3, 3}},
    {"o[2..1, 3..1] = OVEN(10 * i + j, 1, 1)\ns[1..2, 1..3] = outflow(o[i, j])\n", "s", 1, {0, 0, 12}},
    {"o[2..1, 3..1] = OVEN(10 * i + j, 1, 1)\ns[1..2, 1..3] = outflow(o[i, j])\n", "s", 5, {0, 0, 23}},
    {"c[3..1] = CONVEYOR(0, 1, i)\nm[1..3] = maxinflow(c[i])\n", "m", 0, {1, 1}},
    {"c[3..1] = CONVEYOR(0, 1, i)\nm[1..3] = maxinflow(c[i])\n", "m", 2, {3, 3}},
    {"q[3..1] = QUEUE(i)\np[1..3] = qpop(q[i], 10, 100)\n", "p", 0, {1, 1}},
    {"q[3..1] = QUEUE(i)\np[1..3] = qpop(q[i], 10, 100)\n", "p", 2, {3, 3}},
    {"q[2, 3..1] = QUEUE(i * 10 + j)\nq[1, 1..3] = 0\np = qpop(q[2, 1], 1, 100)\n", "p", 0, {21, 21}},
};

TEST(ElementRows, StatefulElementsInBothModesAndBothMethods)
{
    // Rk4 evaluates the equations more than once within a step, so a built-in that advanced at
    // each evaluation would fail here. The delayed qpop shows it well: 2 enter q and 1 leaves per
    // step, which gives 0, 1, 2, 3. With two removals per step, q would stay at 0.
    for (const char* method : {"METHOD euler\n", "METHOD rk4\n"})
        for (const rows_case& k : step_one) {
            // f is defined in front of each case, also where the equations do not use it, so that
            // one head fits the whole table.
            const std::string text = method + dt1 + once + k.equations;
            both_runs b(text, {k.symbol});
            for (auto& rc : b.runs) {
                SCOPED_TRACE(std::string(mode(*rc)) + "\n" + text);
                EXPECT_TRUE(rc->ok);
                expect_rows(rows_of(*rc, k.symbol, k.element), k.rows, k.symbol);
            }
        }
}

// A query on an element outside the queue's part is NaN in both modes, and in both the read
// raises invalid operation, as an element read outside an array does.
TEST(ElementRows, QueriesOutsideTheElementsAreNaNInBothModes)
{
    // The first two queries raise the flag in the first row, so stopping is switched off to get
    // all 9 rows. The query on q[6] stands beside them to show that the invalid ones do not
    // disturb a valid one.
    both_runs b(dt1 + "q[5..6] = QUEUE(1)\nq[1..2] = 0\na = qpop(q[1], 1, 1)\nb = qpop(q[7], 1, 1)\n"
                      "c = qpop(q[6], 1, 1)\n",
                {"a", "b", "c"}, [](run_case& rc) { rc.m->stop_on_exception = false; });
    for (auto& rc : b.runs) {
        SCOPED_TRACE(mode(*rc));
        EXPECT_TRUE(rc->ok);
        EXPECT_EQ(rc->info.fp_flags, 1);
        expect_rows(rows_of(*rc, "a"), std::vector<double>(9, nan_value), "an element of another part");
        expect_rows(rows_of(*rc, "b"), std::vector<double>(9, nan_value), "past the array");
        expect_rows(rows_of(*rc, "c"), std::vector<double>(9, 1), "the queue's element");
    }
}

// Delays and time patterns with DT 0.25.
const rows_case quarter[] = {
    {"d = delay(TIME, 1)\n", "d", 0, {0, 0, 0, 0, 0, 0.25, 0.5, 0.75, 1}},
    {"d = delay(TIME, 1, 5)\n", "d", 0, {5, 5, 5, 5, 0, 0.25, 0.5}},
    {"d = delay(TIME, 0.5)\n", "d", 0, {0, 0, 0, 0.25, 0.5, 0.75}},
    {"d = delay(TIME, 0)\n", "d", 0, {0, 0.25, 0.5, 0.75}},
    {"d = delay(TIME, -1)\n", "d", 0, {0, 0.25, 0.5, 0.75}},
    {"d[1..2] = delay(TIME * i, 0.25 * i)\n", "d", 1, {0, 0, 0, 0.5, 1, 1.5}},
    // Elements keep rates (amounts over DT); the reservoir holds the amounts.
    {"x = CONVEYOR(1, 0.5, 1)\nm = maxinflow(x)\n", "m", 0, {4, 3, 3, 3, 3}},
    {"x = CONVEYOR(1, 0.5, 1)\nm = maxinflow(x)\n", "x", 0, {0, 0.25, 0.5, 0.5, 0.5}},
    {"x = OVEN(1, 0.5, 0.5)\ns = ostate(x)\n", "s", 0, {0, 1, 2, 2, 3, 1, 2, 2}},
    {"x = OVEN(1, 0.5, 0.5)\no = outflow(x)\n", "o", 0, {0, 0, 0, 0, 2, 0, 0}},
    {"x = OVEN(1, 0.5, 0.5)\no = outflow(x)\n", "x", 0, {0, 0.25, 0.5, 0.5, 0.5, 0.25, 0.5, 0.5}},
    {"q = QUEUE(IF TIME < 0.1 THEN 4 ELSE 0)\n", "q", 0, {0, 1, 1, 1}},
    {"s = step(5, 2)\n", "s", 0, {0, 0, 0, 0, 0, 0, 0, 0, 5, 5}},
    {"s = step(5, 0)\n", "s", 0, {5, 5}},
    {"q = squarepulse(1, 0.5)\n", "q", 0, {0, 0, 0, 0, 1, 1, 0, 0, 0}},
    {"p = pulse(1, 0, 10)\n", "p", 0, {0, 4, 0, 0}},
    {"p = pulse(1, 0.5, 10)\n", "p", 0, {0, 0, 0, 4, 0, 0}},
    {"INIT v = 0\nv' = pulse(1, 0, 10)\n", "v", 0, {0, 0, 1, 1, 1}},
};

TEST(ElementRows, DelaysAndTimePatternsUnderEulerInBothModes)
{
    // Only Euler is used, as the pulse rows depend on the method: v goes 0, 0, 1 here, but under
    // rk4 it already holds half the volume at 0.25. For the conveyor of capacity 1, the empty one
    // accepts 1 / 0.25 = 4. In the row at 0.5 it holds 0.5 and releases 0.25, so it accepts (1 -
    // 0.5 + 0.25) / 0.25 = 3.
    for (const rows_case& k : quarter) {
        const std::string text = "METHOD euler\n" + dt_quarter + k.equations;
        both_runs b(text, {k.symbol});
        for (auto& rc : b.runs) {
            SCOPED_TRACE(std::string(mode(*rc)) + "\n" + text);
            EXPECT_TRUE(rc->ok);
            expect_rows(rows_of(*rc, k.symbol, k.element), k.rows, k.symbol);
        }
    }
}

TEST(ElementRows, DelayWhoseStepDoesNotDivideItInterpolatesInBothModes)
{
    // At TIME 1 the neighbouring points are due at 0.8 (value 0.5) and 1.05 (value 0.75), so the
    // result is 0.5 + 0.2 = 0.7. Under rk4 the history must hold the step values alone, or these
    // points would shift.
    both_runs b("METHOD rk4\n" + dt_quarter + "f = delay(TIME, 0.3)\n", {"f"});
    for (auto& rc : b.runs) {
        SCOPED_TRACE(mode(*rc));
        const std::vector<double> f = rows_of(*rc, "f");
        ASSERT_EQ(f.size(), 13u);
        EXPECT_EQ(f[0], 0);
        EXPECT_EQ(f[1], 0);
        for (size_t k = 2; k < f.size(); ++k)
            EXPECT_NEAR(f[k], 0.25 * k - 0.3, 1e-6) << "row " << k;
    }
}

TEST(ElementRows, PulsesUnderRk4AddTheirVolumeInBothModes)
{
    // w has its pulse around 0.5 + 0.25 = 0.75, away from the start of the run. It gains 1 in each
    // of the two steps that meet there, 2 in all, and the repeat interval of 10 keeps it from
    // coming again.
    both_runs b("METHOD rk4\n" + dt_quarter + "INIT v = 0\nv' = pulse(1, 0, 1)\nINIT w = 0\nw' = pulse(2, 0.5, 10)\n",
                {"v", "w"});
    for (auto& rc : b.runs) {
        SCOPED_TRACE(mode(*rc));
        expect_rows(rows_of(*rc, "v"), {0, 0.5, 1, 1, 1, 1.5, 2, 2, 2, 2.5, 3}, "v");
        expect_rows(rows_of(*rc, "w"), {0, 0, 0, 1, 2, 2, 2}, "w");
    }
}

TEST(ElementRows, PulseWithoutAPeriodIsZeroWithoutAFlagInBothModes)
{
    // The interval is tried as 0 and as -0 because the two may take different paths through a
    // comparison or a division. Stopping on exceptions stays on, so ok also shows that no flag
    // came up on the way.
    both_runs b(dt_quarter + "p = pulse(1, 0, 0)\nq = pulse(2, 1, -0)\n", {"p", "q"});
    for (auto& rc : b.runs) {
        SCOPED_TRACE(mode(*rc));
        EXPECT_TRUE(rc->ok);
        EXPECT_EQ(rc->info.fp_flags, 0);
        expect_rows(rows_of(*rc, "p"), std::vector<double>(13, 0), "p");
        expect_rows(rows_of(*rc, "q"), std::vector<double>(13, 0), "q");
    }
}

// ---- Random deviates in runs follow the generator exactly, in both modes

TEST(RandomRuns, SeededDeviatesInRunsGiveTheGeneratorsSequences)
{
    // The values of the generator with seed 7, checked against a separate implementation.
    const rows_case cases[] = {
        {"r = random(1, 5, 7)\n", "r", 0, {1.8536340231075883, 3.0451474329456687, 1.1869664350524545, 2.9947739643976092}},
        {"r = random(1, 5, 3.6)\n", "r", 0, {1.2594601912423968, 2.1982893655076623, 1.1258844276890159}},
        {"n = normal(0, 1, 7)\n", "n", 0,
         {-1.4898518861310885, 0.058674968974933295, -0.62654853194160764, -0.0018060145150413931,
          -0.73140892953020664}},
        {"n = normal(10, 2, 7)\n", "n", 0, {7.0202962277378234, 10.117349937949866, 8.7469029361167845}},
        {"b = binomial(0.3, 10, 7)\n", "b", 0, {5, 0, 3, 5, 1, 2}},
        {"b = binomial(0.3, 100, 7)\n", "b", 0, {35, 30, 31, 25, 35, 29}},
        {"b = binomial(0.7, 100, 7)\n", "b", 0, {65, 70, 69, 75, 65, 71}},
        {"b = binomial(0.01, 50, 7)\n", "b", 0, {0, 0, 0, 0, 0, 0}},
        {"b = binomial(0.5, 25, 7)\n", "b", 0, {15, 13, 13, 15, 12, 10}},
        {"p = poisson(3, 7)\n", "p", 0, {2, 1, 3, 4, 4, 4}},
        {"p = poisson(24.9, 7)\n", "p", 0, {25, 30, 30, 25, 26, 24}},
        {"p = poisson(25, 7)\n", "p", 0, {30, 26, 26, 19, 31, 24}},
        {"p[1..2] = poisson(100, 7)\n", "p", 1, {111, 102, 102, 89, 112, 98}},
    };
    // The tables pin the sequences on several kinds of arguments. With one seed, the binomial
    // draws for 0.3 and 0.7 out of 100 mirror each other: 35 and 65, 30 and 70, 31 and 69. The
    // Poisson means 24.9 and 25 give quite different draws although they nearly agree, so both are
    // listed.
    for (const rows_case& k : cases) {
        // One value per row under rk4 as well: the draw is made once for the step and not again
        // for the stages within it.
        const std::string text = "METHOD rk4\n" + dt1 + k.equations;
        both_runs b(text, {k.symbol});
        for (auto& rc : b.runs) {
            SCOPED_TRACE(std::string(mode(*rc)) + "\n" + text);
            expect_rows(rows_of(*rc, k.symbol, k.element), k.rows, k.symbol);
            // Another run of the same model repeats the sequence.
            ASSERT_TRUE(rc->run());
            expect_rows(rows_of(*rc, k.symbol, k.element), k.rows, k.symbol);
        }
    }
}

TEST(RandomRuns, UnseededGeneratorsDifferBetweenElementsNodesAndRunsInBothModes)
{
    both_runs b(dt1 + "a = random(0, 1)\nc = random(0, 1)\nr[1..3] = normal(0, 1)\n", {"a", "c", "r"});
    for (auto& rc : b.runs) {
        SCOPED_TRACE(mode(*rc));
        // Copied now, because the run further down replaces the rows it is compared with.
        const std::vector<double> a = rows_of(*rc, "a");
        EXPECT_NE(a, rows_of(*rc, "c"));
        EXPECT_NE(rows_of(*rc, "r", 0), rows_of(*rc, "r", 1));
        EXPECT_NE(rows_of(*rc, "r", 1), rows_of(*rc, "r", 2));
        ASSERT_TRUE(rc->run());
        EXPECT_NE(rows_of(*rc, "a"), a);
    }
    // And the two modes do not share one sequence.
    EXPECT_NE(rows_of(*b.runs[0], "a"), rows_of(*b.runs[1], "a"));
}

TEST(RandomRuns, NonFiniteArgumentsEndTheDrawWithNaNAndTheInvalidFlagInBothModes)
{
    // k is a harmless 1 while the text compiles and takes the bad value before the run. It reaches
    // a Poisson mean, a binomial count, a binomial probability and a mean scaled by 30, with and
    // without a seed, so each of these arguments is checked in its own symbol.
    const std::string text = dt1 + "k = 1\nx = poisson(k, 3)\ny = binomial(0.5, k)\nz = binomial(k, 30, 4)\n"
                                   "w = poisson(k * 30)\n";
    for (double bad : {nan_value, inf, -inf}) {
        SCOPED_TRACE(bad);
        both_runs b(text, {"x", "y", "z", "w"}, [bad](run_case& rc) {
            rc.m->stop_on_exception = false;
            rc.set_param("k", bad);
        });
        for (auto& rc : b.runs) {
            SCOPED_TRACE(mode(*rc));
            // With stopping switched off the run counts as successful. The flag is the sign that
            // something was invalid, and the NaN has to stay in all 9 rows.
            EXPECT_TRUE(rc->ok);
            EXPECT_EQ(rc->info.fp_flags, 1);
            for (const char* name : {"x", "y", "z", "w"})
                expect_rows(rows_of(*rc, name), std::vector<double>(9, nan_value), name);
        }
        // Stopping at the flag: the run ends after its first row.
        both_runs stopped(text, {"x"}, [bad](run_case& rc) { rc.set_param("k", bad); });
        for (auto& rc : stopped.runs) {
            SCOPED_TRACE(mode(*rc));
            EXPECT_FALSE(rc->ok);
            EXPECT_EQ(rc->info.fp_flags, 1);
        }
    }
}

// ---- Contexts and argument limits of stateful nodes

// Resolves text against a compiled model as a dialog's field does: no persistent-node list.
place_error typed_error(model& m, const std::string& text)
{
    // Parsing happens outside the try block, so an error from the parser itself would end the test
    // instead of being mistaken for the resolve error looked for. If resolve succeeds, the place
    // -1, -1 cannot match an expected one.
    eholder e = parse_text(text);
    std::vector<symbol*> deps;
    try {
        e->resolve(&m, &deps, nullptr, nullptr);
    } catch (const xerr_parse& x) {
        return {x.message, x.start, x.length};
    }
    return {"no error", -1, -1};
}

TEST(BuiltinContexts, EveryStatefulCallAndDatasetNeedsAPersistentList)
{
    // The model supplies x, a queue, a conveyor and an oven, so that queries such as outflow(o)
    // name an element of the right kind and the context is what remains to object to.
    auto m = compile_support::compile("x = 1\nq = QUEUE(1)\nc = CONVEYOR(1, 2)\no = OVEN(1, 2, 3)\n");
    const char* calls[] = {
        "init(x)",       "random(0, x)",     "random(0, x, 3)", "normal(x, 1)",      "binomial(0.5, x)",
        "poisson(x)",    "poisson(x, 2)",    "delay(x, 1)",     "delay(x, 1, 2)",    "conveyor(x, 1)",
        "oven(x, 1, 2)", "queue(x, 2)",      "qpop(q, 1, 2)",   "qpops(q, 1, 2)",    "maxinflow(c)",
        "outflow(o)",    "ostate(o)",        "#d(x)",           "#d(x, 2)",
    };
    for (const char* call : calls) {
        const std::string text = std::string("1 + ") + call;
        // The error must cover the call alone: it starts after the 4 characters of "1 + " and runs
        // to the end. For "1 + init(x)" that is start 4 and length 7.
        const place_error want{"builtin cannot be used in this context", 4, static_cast<int>(text.size()) - 4};
        EXPECT_EQ(typed_error(*m, text), want) << text;
        // Without a model (its arguments constants, which resolve anywhere).
        std::string constant = text;
        // An x is replaced when it follows a parenthesis or a space, which marks it as an
        // argument; the x in maxinflow follows an a and stays. One character replaces one, so the
        // expected start and length still hold.
        for (size_t p = 1; p + 1 < constant.size(); ++p)
            if (constant[p] == 'x' && (constant[p - 1] == '(' || constant[p - 1] == ' '))
                constant[p] = '5';
        EXPECT_EQ(resolve_error(constant), want) << constant;
    }
    // A graph literal stands only as a whole expression.
    EXPECT_EQ(typed_error(*m, "GRAPH(x) (0,0) (1,1)"), (place_error{"builtin cannot be used in this context", 0, 20}));
    EXPECT_EQ(resolve_error("GRAPH(5) (0,0) (1,1)"), (place_error{"builtin cannot be used in this context", 0, 20}));
}

// A stateful node never gets more than 3 initialisation or 4 fixed step arguments from the
// table; built by hand with more, it reports an internal error at its place.
TEST(BuiltinContexts, TooManyStatefulArgumentsAreAnInternalError)
{
    auto m = compile_support::compile("x = 1");
    // A captureless lambda turned into a plain function pointer and cast to the callback type. It
    // merely fills the place of a callback: the error must come before any call, as the real
    // signature may differ.
    auto callback = reinterpret_cast<fp_callback>(+[](void*) {});
    struct args_case {
        int count, step;   // arguments, leading step arguments
    };
    // Each case is one above a limit: 4 initialisation arguments with no step arguments, then 5
    // arguments that are all step arguments.
    for (const args_case k : {args_case{4, 0}, args_case{5, 5}}) {
        std::vector<eholder> args;
        for (int a = 0; a < k.count; ++a)
            args.emplace_back(new cnode(a));
        // The 7 and 3 are the place in the text that the error must report back. The callback goes
        // to initialisation or to stepping, whichever the arguments of the case belong to.
        fpanode n(7, 3, args, k.step, 8, k.step ? nullptr : callback, k.step ? callback : nullptr, nullptr);
        n.m = m.get();
        // The node works on the element that the model data names, so element 0 is chosen and a
        // record for one element prepared before init_element, in the order a run uses.
        m->data->element = 0;
        n.prepare(1);
        try {
            n.init_element();
            // Reached only if nothing was thrown; without it the test would pass silently when the
            // limit is not enforced.
            ADD_FAILURE() << k.count;
        } catch (const xerr_parse& e) {
            EXPECT_EQ((place_error{e.message, e.start, e.length}), (place_error{"internal error", 7, 3})) << k.count;
        }
    }
}

// ---- Datasets, and runs that fail between preparing and initialising element records

// #line, y = 2x on [0, 10], while present; requests that fail throw missing.
struct toggled_host : test_host::host {
    class missing : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    toggled_host()
    {
        vector("#line", {{0, 0}, {10, 20}});
        fail_vector = fail_matrix = [](const std::string& name) { throw missing("Dataset \"" + name + "\" not found"); };
    }
};

std::unique_ptr<model> compile_with(ModelClient& host, const std::string& text, bool fast)
{
    std::istringstream in(text);
    std::unique_ptr<model> m(new model(in, host, nullptr));
    m->fast_execution = fast;
    m->clear_results();
    // TIME is made an output here, so the symbol a test adds afterwards starts at column 1 of the
    // rows.
    m->symbols[model::SS_TIME].kind |= SK_OUTPUT;
    return m;
}

TEST(DatasetRuns, FetchedOncePerRunAndAMissingOneFailsTheRunInBothModes)
{
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "interpreted");
        toggled_host host;
        auto m = compile_with(host, dt1 + "y = #line(TIME)\nz[1..3] = #line(i)\nd = delay(#line(TIME), 1)\n", fast);
        EXPECT_EQ(host.vector_calls, 0);
        compile_support::sym(*m, "y").kind |= SK_OUTPUT;
        matrix<float> rows;
        model::run_info info{};
        ASSERT_TRUE(m->run(rows, info, false));
        EXPECT_EQ(host.vector_calls, 3);
        EXPECT_EQ(rows.row(3)[1], 6.0f);
        ASSERT_TRUE(m->run(rows, info, false));
        EXPECT_EQ(host.vector_calls, 6);
        // The dataset disappears after two good runs. The third must fail, which shows that no run
        // falls back on the points fetched by an earlier one.
        host.present = false;
        EXPECT_THROW(m->run(rows, info, false), toggled_host::missing);
        for (const char* text : {"y = #gone(TIME)\n", "y = #gone(TIME, 1)\n", "y = delay(#gone(TIME), 1)\n"}) {
            auto g = compile_with(host, dt1 + text, fast);
            EXPECT_THROW(g->run(rows, info, false), toggled_host::missing) << text;
        }
        // One matrix request per mode, from the two-argument form, since the host is made anew for
        // each.
        EXPECT_EQ(host.matrix_calls, 1);
    }
}

// A part whose dataset is missing fails the run after the records of the parts before it were
// prepared but not yet initialised: the next run and the model's release free them safely.
TEST(DatasetRuns, RunFailingBeforeElementsAreInitialisedLeavesSafeRecordsInBothModes)
{
    // The last element of each array depends on the dataset, so its part fails after those before
    // it have been prepared. at_two then shows that a later good run starts from fresh records.
    struct failing_case {
        const char* equations;
        const char* symbol;
        std::vector<double> at_two;   // the symbol's elements at TIME 2, once the dataset is there
    };
    // At TIME 2 the line gives 4. The delays give 1 * i, and the plain queues hold two items of i.
    // With qpop and an amount of 1, the items of q[1] leave at once, while those of q[2] are 2
    // each, too large to take, and add up to 4. For r the sum is 3 + 1 + 0.
    const failing_case cases[] = {
        {"d[1..2] = delay(TIME * i, 1)\nd[3] = #line(TIME)\n", "d", {1, 2, 4}},
        {"q[1..2] = QUEUE(i)\nq[3] = #line(TIME)\n", "q", {2, 4, 4}},
        {"q[1..2] = QUEUE(i)\np[1..2] = qpop(q[i], 1, 1)\np[3] = #line(TIME)\n", "q", {0, 4}},
        {"r[1..2] = random(3, 3) + normal(1, 0) + init(TIME)\nr[3] = #line(TIME)\n", "r", {4, 4, 4}},
    };
    for (const failing_case& k : cases)
        for (bool fast : {true, false}) {
            SCOPED_TRACE(std::string(fast ? "fast\n" : "interpreted\n") + k.equations);
            toggled_host host;
            host.present = false;
            auto m = compile_with(host, dt1 + k.equations, fast);
            compile_support::sym(*m, k.symbol).kind |= SK_OUTPUT;
            matrix<float> rows;
            model::run_info info{};
            EXPECT_THROW(m->run(rows, info, false), toggled_host::missing);
            // The second failing run meets the records the first one prepared and left
            // uninitialised, and has to free them before it prepares its own.
            EXPECT_THROW(m->run(rows, info, false), toggled_host::missing);
            host.present = true;
            ASSERT_TRUE(m->run(rows, info, false));
            // Element e is in column 1 + e, after TIME, and row 2 is TIME 2 with DT 1.
            for (size_t e = 0; e < k.at_two.size(); ++e)
                EXPECT_EQ(rows.row(2)[1 + e], static_cast<float>(k.at_two[e])) << "element " << e;
            // Now the failure follows a good run, so the records being replaced hold real state,
            // such as delay histories and queue items, instead of zeroes.
            host.present = false;
            EXPECT_THROW(m->run(rows, info, false), toggled_host::missing);
            // A model released right after a failed run.
            auto other = compile_with(host, dt1 + k.equations, fast);
            EXPECT_THROW(other->run(rows, info, false), toggled_host::missing);
        }
}

}  // namespace
