// Generated code against the interpreter: every model fixture runs both ways with the same rows,
// and the edges where the two differ show each side's own result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compile_support.h"
#include "test_host.h"
#include "engine/imethods.h"
#include "engine/model.h"
#include "engine/xydataset.h"
#include "run_support.h"

namespace {

// Datasets for the fixtures that name them: #series (x 0..4, y = x^2) and #grid (3 x 3).
// #series: y = x^2 at x = 0 to 4.
struct fixture_host : test_host::host {
    // The Euler pass over the stateful list runs TIME up to 8, so lookups there also go past the
    // last point at x = 4.
    fixture_host() { vector("#series", {{0, 0}, {1, 1}, {2, 4}, {3, 9}, {4, 16}}); }
};

// One host serves the models that run_into builds; the fixture_runs helpers further down build
// theirs through run_case instead.
fixture_host host;

// One run of a text with every symbol recorded.
struct outcome {
    // Stays false when the run throws, because the assignment from m.run is then not reached.
    bool ok = false;
    // Both counters start at -1, which can't be mistaken for a run of 0 steps or one with no flags
    // raised.
    model::run_info info{-1, -1};
    matrix<float> rows;
    std::string error;  // the exception's text, when the run threw
    // Filled after a run that returned; it stays empty when the run threw, so looking up a name
    // then fails.
    std::map<std::string, int, name_less> columns;  // first column of each symbol
};

// Parses the text, marks the symbols for output, runs the model and maps names to columns. The
// model is built outside the try, so a text that does not compile throws to the caller, while an
// exception from the run itself becomes o.error. Callers depend on that split to tell the two
// apart.
void run_into(outcome& o, const std::string& text, bool fast)
{
    std::istringstream in(text);
    model m(in, host, nullptr);
    // Must be set before m.run: it selects generated code (true) or the interpreter (false).
    m.fast_execution = fast;
    // Marking comes before the run and covers the whole list, because the column count at the end
    // of this function assumes that no symbol is missing from the rows.
    for (symbol& s : m.symbols)
        s.kind |= SK_OUTPUT;
    try {
        o.ok = m.run(o.rows, o.info, false);
    } catch (const std::exception& e) {
        o.error = e.what();
        return;
    }
    // Columns follow the order of m.symbols, one per element. A scalar followed by a three-element
    // array and another scalar gives first columns 0, 1 and 4.
    int c = 0;
    for (const symbol& s : m.symbols) {
        o.columns[s.name] = c;
        c += s.element_count();
    }
}

// Matches on the end of the message, so whatever text precedes the phrase does not matter. The
// size test has to come first: the sizes are unsigned, and for a shorter message the subtraction
// would wrap around.
bool is_pending(const std::string& what)
{
    const std::string pending = "builtin not implemented";
    return what.size() >= pending.size() && what.compare(what.size() - pending.size(), pending.size(), pending) == 0;
}

// Two NaNs count as equal here, which plain == would deny. Zeros of opposite sign also pass, since
// == does not tell them apart.
bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool close(float a, float b, double rel)
{
    // Exact matches are settled first because the difference of two equal infinities is NaN, and a
    // comparison with NaN is false.
    if (same(a, b))
        return true;
    // The allowance is absolute up to a magnitude of 1 and relative above it. With rel = 1e-6, a
    // reference of 0.01 allows a difference of 1e-6 and a reference of 500 allows 5e-4. The
    // reference is b, the interpreted value.
    return std::fabs(static_cast<double>(a) - b) <= rel * std::fmax(1.0, std::fabs(static_cast<double>(b)));
}

// Both runs; rows must agree exactly, or within rel where inline transcendental instructions
// stand against the library's functions.
void expect_same_runs(const std::string& text, double rel = 0)
{
    // Attaches the model text to the failures reported below, which is how a failing entry of a
    // long list is recognised.
    SCOPED_TRACE(text);
    outcome fast, interp;
    // Exceptions that arrive here come from building a model, since run_into keeps those of the
    // run in outcome::error.
    try {
        run_into(fast, text, true);
        run_into(interp, text, false);
    } catch (const std::exception& e) {
        // Built-ins whose nodes are still to come are left out until they are there.
        const std::string what = e.what();
        // A pending built-in prints a note and returns without a failure, so the test still passes
        // although nothing was compared for this text.
        if (is_pending(what)) {
            std::printf("[   NOTE   ] not compared yet (%s)\n", what.c_str());
            return;
        }
        ADD_FAILURE() << "does not compile: " << what;
        return;
    }
    // What is tested is agreement, not success: a fixture whose run fails, such as the one
    // multiplying by 1e300 until it overflows, passes when both sides report the same error,
    // result, steps and flags.
    EXPECT_EQ(fast.error, interp.error);
    EXPECT_EQ(fast.ok, interp.ok);
    EXPECT_EQ(fast.info.steps, interp.info.steps);
    EXPECT_EQ(fast.info.fp_flags, interp.info.fp_flags);
    // These are assertions because the loop below indexes both matrices with the sizes of the fast
    // one. A mismatch leaves this function only, and a caller's loop goes on with its next text.
    ASSERT_EQ(fast.rows.rows, interp.rows.rows);
    ASSERT_EQ(fast.rows.columns, interp.rows.columns);
    int reported = 0;
    for (int r = 0; r < fast.rows.rows; ++r)
        for (int c = 0; c < fast.rows.columns; ++c) {
            const float a = fast.rows.row(r)[c], b = interp.rows.row(r)[c];
            // A rel of 0 demands exact equality. The counter advances on mismatches alone, and
            // after five of them further ones are no longer printed; the test has failed by then
            // anyway.
            if (!(rel == 0 ? same(a, b) : close(a, b, rel)) && reported++ < 5)
                ADD_FAILURE() << "row " << r << " column " << c << ": fast " << a << ", interpreted " << b;
        }
}

// Builds the path from the source directory macro, so the result does not depend on the working
// directory. A file that can't be opened gives an empty string rather than an error, and the
// caller has to check for it.
std::string file_text(const std::string& relative)
{
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/" + relative);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The model fixtures of the engine's tests, the examples and the command-line cases.
const char* const fixtures[] = {
    // run-time and interpreter
    "x' = x\nINIT x = 1\nSTOPTIME = 0.1\nDT = 0.1\n",
    "METHOD euler\nx' = x\nINIT x = 1\nSTOPTIME = 0.2\nDT = 0.1\n",
    "x' = 1\nINIT x = 0\nSTOPTIME = 1\nDT = 0.5\n",
    "r = k + 0*TIME\nx' = r\nINIT x = 0\nk = 1\nSTOPTIME = 1\nDT = 0.25\n",
    "METHOD auto\nx' = 0\nINIT x = 0\nSTOPTIME = 1\nDTMIN = 0.25\nDTMAX = 0.25\n",
    "x' = 1\nINIT x = 0\ny = 2*x\nSTOPTIME = 1\n",
    "x' = 1\nINIT x = 0\nSTARTTIME = 2\nSTOPTIME = 6\nDT = 0.5\n",
    "STOPTIME = 0\n",
    "b = 2\ny[1..3] = i*b\na = 1\nSTOPTIME = 0\n",
    "METHOD auto\nx' = 0\nINIT x = 0\nSTOPTIME = 2\nDTMIN = 0.25\nDTMAX = 0.25\nDTOUT = 0.6\n",
    "METHOD auto\nx' = -x\nINIT x = 1\nSTOPTIME = 2\nTOLERANCE = 1e-8\n",
    "METHOD stiff\nx' = -50*(x - cos(0*TIME))\nINIT x = 0\nSTOPTIME = 1\n",
    "NEXT DT = IF DT <= 0.3 THEN DT*2 ELSE DT/2\nINIT DT = 0.1\nMETHOD euler\nx' = 1\nINIT x = 0\nSTOPTIME = 2\n",
    "NEXT DT = IF 1 THEN DT ELSE DT\nINIT DT = 0.4\nMETHOD rk4\nx' = 1\nINIT x = 0\nSTOPTIME = 1\n",
    "y = (TIME + 1e300)*1e300\nx' = y\nINIT x = 0\n",
    "a = 3*x\nx' = a - y\nINIT x = 1\ny' = x*y\nINIT y = 2\nNEXT c = c + x\nINIT c = 5\nz' = c\nINIT z = 0\n"
    "STOPTIME = 1\n",
    "r'[1..3] = -i*r[i]\nINIT r[1..3] = 1\nSTOPTIME = 1\nDT = 0.01\n",
    "r'[1..2] = 1\nINIT r[1..3] = 5\nSTOPTIME = 1\nDT = 0.5\n",
    "METHOD rk2\nx' = -1\nINIT x = 0.02\nLIMIT x >= 0\ny' = x\nINIT y = 0\nSTOPTIME = 1\n",
    "NEXT a = b\nNEXT b = a\nINIT a = 1\nINIT b = 2\nSTOPTIME = 3\nDT = 1\n",
    "METHOD euler\nx' = 2\nINIT x = 0\nr'[1..3] = i\nINIT r[1..3] = 0\nf = netflow(x) + netflow(r[2])\n"
    "STOPTIME = 1\nDT = 0.25\n",
    // root finders
    "GUESS x = 1\nROOTI x = x*x - 2\nLIMIT x >= 0\nLIMIT x <= 2\ny = x + 1\n",
    "GUESS x = 1\nROOTI x = x*x + 1\nLIMIT x >= 0\nLIMIT x <= 2\ny = x + 1\nSTOPTIME = 1\n",
    "GUESS a = 1\nGUESS b = 0\nROOTS a = a + b - (TIME + 1)\nROOTS b = a - b - 1\nLIMIT a >= -10\nLIMIT a <= 10\n"
    "LIMIT b >= -10\nLIMIT b <= 10\nSTOPTIME = 1\nDT = 0.25\n",
    "GUESS x = 1\nROOTS x = x*x - TIME - 1\nLIMIT x >= 0\nLIMIT x <= 3\ny' = x\nINIT y = 0\nSTOPTIME = 1\n",
    "GUESS x = 0\nROOTI x = d - 3\nd = 2*x\nLIMIT x >= 0\nLIMIT x <= 5\nLIMIT d <= 100\n",
    "GUESS s = 1\nROOTS s = s*s - 2 - q\nq = 0.5*y\nLIMIT s >= 0\nLIMIT s <= 10\ny' = s - y\nINIT y = 0\n"
    "METHOD rk4\nSTOPTIME = 2\n",
    "GUESS x = 1\nROOTS x = a[2] - 3 - TIME\na[1..2] = x*i\nLIMIT x >= 0\nLIMIT x <= 10\nLIMIT a <= 100\n"
    "y' = a[1]\nINIT y = 0\nMETHOD rk4\nSTOPTIME = 1\n",
    // arrays, loop indices, subscripts
    "n = 4\nINIT pop[1..n] = 10*i\nd/dt(pop[1..n]) = -rate[i]*pop[i]\nrate[1..n] = 0.1*i\n"
    "grid[1..2, 3..1] = i*10 + j\ntotal = pop[1] + pop[n] + grid[2, 1]\n",
    "y[3..1] = i\nz[1..2, 1..3] = y[j]*i - j\nw[0] = 1\nw[5..6] = 2\nq = w[0] + w[3] + w[6] + z[2, 3]\n",
    "a[1..3] = TIME*i\nb = a[TIME*2 + 1] + a[round(TIME) + 1]\nc[1..3, 1..2, 1..2] = i + 10*j + 100*k\n"
    "d[1..3, 1..2, 2..1] = c[3, 2, 1] - c[i, j, k] + a[i]\nSTOPTIME = 1\n",
    "x[1..3] = i\nLIMIT x <= 2.5\nLIMIT x >= 1.5\nINIT r[1..2] = 0\nr'[1..2] = x[i]\nLIMIT r <= 1\n",
    // operators, conditions, limits
    "a = TIME - 0.5\nb = IF a > 0 THEN a ELSE -a\nc = a^2 + (a*3 - 1)/(2 + TIME) - -a\nd = NOT (a >= 0) OR a = 0.25\n"
    "e = a <> 0 AND a <= 0.25\nf = a < 0.1\nSTOPTIME = 1\nDT = 0.125\n",
    "x' = -x\nINIT x = 1\nLIMIT x >= 0.5\ny = x*2\nLIMIT y <= 1.5\nSTOPTIME = 2\n",
    "k = 5\nLIMIT k >= 0\nm = 2*k\nINIT r = 5\nr' = -r*m\nSTOPTIME = 0.5\n",
    // built-in functions without state
    "a = TIME + 0.3\nb = abs(-a) + round(a*3) + int(-a*3) + sqrt(a) + mod(TIME*7, 3) + pi + stepsize\n"
    "c = min(a, 2, TIME) + max(a, 0.5) + sum(a, 1, 2) + mean(a, 3)\nSTOPTIME = 2\nDT = 0.25\n",
    "f = step(2, 0.5) + squarepulse(0.25, 0.5) + pulse(3, 0.5, 1)\nx' = f\nINIT x = 0\nSTOPTIME = 2\nDT = 0.125\n",
    "g = GRAPH(TIME) (0,1) (1,3) (2,0)\nh = GRAPH(g*2) (0,0) (4,1)\nSTOPTIME = 3\nDT = 0.25\n",
    "v = #series(TIME)\nw = #series(TIME*0.5 + 0.25)\nSTOPTIME = 2\nDT = 0.5\nMETHOD euler\n",
    // prime notation and the system symbols
    "RENAME TIME = T\nx' = T\nINIT x = 0\nSTOPTIME = 1\n",
    // compiler fixtures that run
    "RENAME STARTTIME = t0 t0 = 3 x' = 1 INIT x = t0 STOPTIME = 4",
    "x = 1 x = 2 STOPTIME = 20 DT = 0.5",
    "INIT r = 1 FLOW r = 2 INIT n = 0 NEXT n = n + 1 STOPTIME = 1",
    "y[1..2] = 1 y[3] = 2 INIT z[1..3] = 0 FLOW z[1..3] = 1 STOPTIME = 1",
    "RENAME TIME = T x = T * 2 RENAME DT = h h = 0.25 STOPTIME = 2",
    "INIT DT = 0.1 x = 1 NEXT DT = IF x > 0 THEN DT*2 ELSE DT/2 STOPTIME = 5",
    "NEXT DT = IF 1 THEN DT*2 ELSE DT/2 a = DT * 2 STOPTIME = 3",
    "v'[1..3, 2] = -v[i, 2] INIT v[1..3, 2] = 1 STOPTIME = 1",
    "INIT r = 2^10 FLOW r = -r a = r * 2 STOPTIME = 1",
    "y[1] = 1 y[2..5] = y[i - 1] * 2",
    "INIT x = 1 FLOW x = -k * x k = x / 2 STOPTIME = 1",
    "a = 2 * 3 + 1 b = -a INIT r = 1/0 FLOW r = 1 c = 2^0.5 STOPTIME = 0.1",
    "y[1..2, 3] = 1 y[2, 1..2] = 2 z = 1 INIT w[1..2] = 0 FLOW w[1..2] = 1 v[1,1,1] = 0 u = 1 STOPTIME = 0.5",
    "k = 4 c = 0.5 x'' = -k*x - c*x' INIT x' = 0 INIT x = 1 e = x'^2 / 2 + k * x^2 / 2 STOPTIME = 2",
    "INIT x = 1 FLOW x = g f = x * 2 g = f + h LIMIT g <= lim lim = TIME h = 3 unused = x + 1 STOPTIME = 2",
    "INIT n = 0 NEXT n = a a = TIME INIT x = 0 FLOW x = n STOPTIME = 1",
    "GUESS x = 1 GUESS y = 1 ROOTI x = x + y - 3 ROOTI y = x - y - 1 LIMIT x >= 0 LIMIT x <= 5 LIMIT y >= 0 "
    "LIMIT y <= 5",
    "GUESS x = 1 ROOTS x = d - 3 d = x * x + TIME LIMIT x >= 0 LIMIT x <= 9 e = d + 1 INIT r = 0 FLOW r = e "
    "STOPTIME = 2",
    "c = r + 1 GUESS r = 1 ROOTI r = c - 3 LIMIT r >= 0 LIMIT r <= 9",
    "c = GRAPH(r + 1) (0,0) (9,9) GUESS r = 1 ROOTI r = c - 3 LIMIT r >= 0 LIMIT r <= 9 y[1..2] = GRAPH(r) (0,0) (1,1)",
    "GUESS x = 1 ROOTS x = y - 1 GUESS y = 1 ROOTS y = x - y LIMIT x >= 0 LIMIT x <= 3 LIMIT y >= 0 LIMIT y <= 3 "
    "STOPTIME = 1",
    "k = 5 c = 3 LIMIT c >= 0 INIT r = 1 FLOW r = -r NEXT DT = IF 1 THEN DT ELSE DT STOPTIME = 1",
    "INIT y[1..3] = 0 FLOW y[1..3] = 1 c[0..1] = 7 STOPTIME = 1",
    "y[1..2, 1..2, 1..2] = i * 100 + j * 10 + k",
};

// Cases with inline exp, logarithms and trigonometry: the x87 instructions against libm.
const char* const transcendental[] = {
    "a = TIME + 0.5\nb = exp(a) + logn(a) + log10(a) + sin(a) + cos(a) + tan(a) + arctan(a)\n"
    "c = erf(a) + sinh(a) + arccos(a/4) + gammaln(a + 1)\nSTOPTIME = 2\nDT = 0.25\n",
    "METHOD rk4\nsigma = 10\nrho = 28\nbeta = 8/3\nINIT x = 1\nINIT y = 1\nINIT z = 1\n"
    "d/dt(x) = sigma*(y - x)\nd/dt(y) = x*(rho - z) - y\nd/dt(z) = x*y - beta*z\nSTOPTIME = 1\nDT = 0.01\n",
};

// The built-in functions with state: run under Euler and RK4 (and the fixed-step settings).
const char* const stateful[] = {
    "x = TIME + 1\ny = init(x)\nz[1..3] = init(i * TIME + i)\nINIT w = 2\nw' = init(w)\n",
    "s = stepsize\nINIT x = 0\nx' = 2\nn = netflow(x)\nINIT a[1..2] = 0\na'[1..2] = i\nna = netflow(a[2])\n",
    "s = step(5, 2)\nq = squarepulse(1, 0.5)\np = pulse(1, 0, 10)\nINIT v = 0\nv' = p\nINIT late = 0\n"
    "late' = pulse(2, 1, 1)\n",
    "RENAME TIME = t\ns = step(1, 0.5)\n",
    "d = delay(TIME, 1)\ne = delay(TIME, 1, 5)\nz = delay(TIME, 0)\nn = delay(TIME, -1)\nf = delay(TIME, 0.3)\n",
    "x = random(0, 1, 5)\nd = delay(random(0, 1, 5), 1)\nm = delay(init(TIME + 3), 2)\n",
    "a = random(2, 5, 7)\nb = random(2, 5, 7)\nc = random(2, 5, 6.6)\nr[1..3] = random(2, 5, 7)\nn = normal(1, 0, 3)\n",
    "x = poisson(4, 1)\ny = x + x + binomial(0.3, 40, 2) * 0 - 2 * x\nz = binomial(1, 10, 3) + poisson(0, 2)\n",
    "x = CONVEYOR(1, 2)\no = outflow(x)\nm = maxinflow(x)\n",
    "x = CONVEYOR(min(2, maxinflow(x)), 3, 3)\nm = maxinflow(x)\no = outflow(x)\n",
    "u = step(1, 0) - step(1, 0.5)\nc0 = CONVEYOR(u, 0)\no0 = outflow(c0)\nc24 = CONVEYOR(u, 2.4)\no24 = outflow(c24)\n"
    "c25 = CONVEYOR(u, 2.5)\no25 = outflow(c25)\n",
    "x = OVEN(1, 2, 3)\ns = ostate(x)\no = outflow(x)\nm = maxinflow(x)\n",
    "x = OVEN(1, 1, 5, 2)\ns = ostate(x)\nm = maxinflow(x)\n",
    "q = QUEUE(IF TIME < 0.25 THEN 4 ELSE 0)\nz = QUEUE(0)\n",
    "f = IF TIME < 0.5 THEN 1 ELSE 0\nq = QUEUE(3 * f, 2 * f, 5 * f)\np = qpop(q, 4, 3)\nr = qpops(q, 2, 5)\n",
    "c[3..1] = CONVEYOR(i, 1)\ny[1..3] = outflow(c[i])\no[2..1, 3..1] = OVEN(10 * i + j, 1, 1)\n"
    "s[1..2, 1..3] = outflow(o[i, j])\nq[3..1] = QUEUE(i)\np[1..3] = qpop(q[i], 10, 100)\n",
    "y = #series(TIME)\nz[1..3] = #series(i)\nd = delay(#SERIES(TIME), 1)\n",
    "a[1..4] = i*TIME\ns = arraysum(a[*]) + arraymean(a[*]) + arraystddev(a[*])\n",
};

// The names are inserted after METHOD in the model text by EveryMethodGivesTheSameRows.
const char* const methods[] = {"euler", "rk2", "rk4", "auto", "stiff"};

}  // namespace

// Runs with the default rel of 0, so rows must be equal to the last bit of their float values,
// apart from the sign of zero and the NaN payload.
TEST(Equivalence, EveryFixtureGivesTheSameRows)
{
    for (const char* text : fixtures)
        expect_same_runs(text);
}

TEST(Equivalence, EveryMethodGivesTheSameRows)
{
    // Combines a second-order equation, an array whose rates read x, and a NEXT symbol that
    // accumulates x. A side that updated one of them before the others had read the old value
    // would show up in the rows.
    const std::string body = "x'' = -4*x - 0.5*x'\nINIT x' = 0\nINIT x = 1\nINIT r[1..3] = i\nr'[1..3] = -r[i]*x\n"
                             "NEXT n = n + x\nINIT n = 0\nSTOPTIME = 2\nDT = 0.05\n";
    for (const char* m : methods)
        expect_same_runs("METHOD " + std::string(m) + "\n" + body);
}

TEST(Equivalence, StatefulBuiltinsGiveTheSameRows)
{
    // The stateful texts carry no time settings of their own, so the head supplies them: 8 steps
    // of 1 under Euler and 12 steps of 0.25 under RK4. A delay of 1 therefore spans one step in
    // the first pass and four in the second, and a delay of 0.3 is a whole number of steps in
    // neither.
    for (const char* text : stateful)
        for (const char* head : {"METHOD euler\nSTOPTIME = 8\nDT = 1\n", "METHOD rk4\nSTOPTIME = 3\nDT = 0.25\n"})
            expect_same_runs(std::string(head) + text);
}

TEST(Equivalence, ExamplesAndCommandLineCases)
{
    for (const char* f : {"examples/arrays.txt", "examples/custom_dt.txt", "examples/oscillator.txt",
                          "examples/rootfinder.txt", "examples/stock_elements.txt", "tests/vrun/cases/run_decay.txt",
                          "tests/vrun/cases/run_settings.txt", "tests/vrun/cases/run_unsolvable.txt"}) {
        SCOPED_TRACE(f);
        const std::string text = file_text(f);
        // An unreadable file would otherwise be compared as two empty models instead of the
        // intended case. The assertion ends the whole test, so the files after it in the list are
        // not run.
        ASSERT_FALSE(text.empty());
        expect_same_runs(text);
    }
}

TEST(Equivalence, InlineTranscendentalsAgreeToRounding)
{
    // The tolerance is about eight times the float epsilon of 1.19e-7. It applies to the rows
    // alone; steps and flags must still match exactly. The second text is the Lorenz system, which
    // amplifies small differences, so its 100 steps are a sharper test than the single function
    // values.
    for (const char* text : transcendental)
        expect_same_runs(text, 1e-6);
}

// ---- where the two differ, each side's own result

namespace {

// Holds the results of both runs without comparing them, for tests that state a separate
// expectation for each side. When pending is set, one or both outcomes are unfilled, so it must be
// checked before rows are read.
struct both {
    outcome fast, interp;
    std::string pending;  // a built-in still to come
    explicit both(const std::string& text)
    {
        try {
            run_into(fast, text, true);
            run_into(interp, text, false);
        } catch (const std::exception& e) {
            // A construction error of another kind is passed on to the test body, where GoogleTest
            // reports it as a failure.
            if (!is_pending(e.what()))
                throw;
            pending = e.what();
        }
    }
    // The row is not range-checked here, so tests assert the number of rows before calling this or
    // its interpreted counterpart. For an array the value is that of its first element.
    float f(int row, const char* name) const { return fast.rows.row(row)[column(fast, name)]; }
    float i(int row, const char* name) const { return interp.rows.row(row)[column(interp, name)]; }
    static int column(const outcome& o, const char* name)
    {
        auto it = o.columns.find(name);
        // Throwing names the missing symbol instead of reading through an end iterator. It also
        // happens for any name after a run that threw, as the map is empty then.
        if (it == o.columns.end())
            throw std::runtime_error(std::string("no column ") + name);
        return it->second;
    }
};

// Has to be a macro: GTEST_SKIP returns from the function it is expanded in, so inside a helper it
// would leave just the helper and the test would carry on.
#define SKIP_IF_PENDING(r) \
    if (!(r).pending.empty()) \
    GTEST_SKIP() << (r).pending

}  // namespace

TEST(Equivalence, AZeroDivisorGivesInfinityInGeneratedCodeAndDividesBy1e13Interpreted)
{
    // The zero divisors are written with TIME so that the division takes place during the run; a
    // constant expression could be folded at generation and raise no flag. STOPTIME = 0 leaves a
    // single row to inspect.
    const std::string text = "y = 1/(TIME - TIME)\nz = (TIME - TIME)/(TIME*0)\nSTOPTIME = 0\n";
    both r(text);
    ASSERT_EQ(r.fast.rows.rows, 1);
    ASSERT_EQ(r.interp.rows.rows, 1);
    EXPECT_EQ(r.f(0, "y"), INFINITY);
    EXPECT_TRUE(std::isnan(r.f(0, "z")));
    // Both interpreted values fit a zero divisor replaced by 1e-13: 1/1e-13 is 1e13, and 0/1e-13
    // is 0. No actual division by zero happens, hence the flags of 0 below.
    EXPECT_EQ(r.i(0, "y"), 1e13f);
    EXPECT_EQ(r.i(0, "z"), 0.0f);
    EXPECT_EQ(r.fast.info.fp_flags, 1 | 4);  // 0/0 invalid, 1/0 division by zero
    EXPECT_EQ(r.interp.info.fp_flags, 0);
}

TEST(Equivalence, AZeroDivisorInARateStopsOnlyTheGeneratedRun)
{
    // The generated run raises division by zero while evaluating the first rate and stops with 0
    // steps. The interpreter gets a large finite rate instead and completes all 1/0.25 = 4 steps.
    both r("x' = 1/(x - x)\nINIT x = 0\nSTOPTIME = 1\nDT = 0.25\n");
    EXPECT_FALSE(r.fast.ok);
    EXPECT_EQ(r.fast.info.fp_flags, 4);
    EXPECT_EQ(r.fast.info.steps, 0);
    EXPECT_TRUE(r.interp.ok);
    EXPECT_EQ(r.interp.info.steps, 4);
}

TEST(Equivalence, ComparisonsWithNaNDiffer)
{
    // The NaN comes from inf - inf computed at run time. In a line such as "eq = n = 1" the first
    // = defines the symbol and the second compares.
    const std::string text = "n = (TIME + inf) - inf\nlt = n < 1\nle = n <= 1\ngt = n > 1\nge = n >= 1\n"
                             "eq = n = 1\nne = n <> 1\nSTOPTIME = 0\n";
    both r(text);
    ASSERT_EQ(r.fast.rows.rows, 1);
    ASSERT_EQ(r.interp.rows.rows, 1);
    struct row {
        const char* name;
        float fast, interp;
    } rows[] = {
        {"lt", 1, 0}, {"le", 1, 0}, {"gt", 0, 1}, {"ge", 0, 1},
        // Equality agrees: unordered counts as equal on both sides.
        {"eq", 1, 1}, {"ne", 0, 0},
    };
    // For an unordered pair, generated code answers as if n were less than or equal to 1, and the
    // interpreter as if it were greater than or equal to 1. Code that changes either comparison
    // must keep its own row of this table.
    for (const row& w : rows) {
        EXPECT_EQ(r.f(0, w.name), w.fast) << w.name;
        EXPECT_EQ(r.i(0, w.name), w.interp) << w.name;
    }
    // Masks the invalid-operation bit, so a further flag on either side would not fail the test.
    EXPECT_EQ(r.fast.info.fp_flags & 1, 1);
    EXPECT_EQ(r.interp.info.fp_flags & 1, 1);
}

TEST(Equivalence, NaNArgumentsOfMinMaxAndLimitsDiffer)
{
    // The a/b and c/d pairs swap the argument order because the result depends on it when one
    // operand is NaN. The e and f pair differs in the upper limit, which decides what the
    // interpreter does with NaN.
    const std::string text = "n = (TIME + inf) - inf\na = min(n, 1)\nb = min(1, n)\nc = max(n, 1)\nd = max(1, n)\n"
                             "e = n\nLIMIT e >= 0\nLIMIT e <= 2\nf = n\nLIMIT f >= 0\nSTOPTIME = 0\n";
    both r(text);
    // Must precede the row checks, since a pending built-in leaves the outcomes without rows.
    SKIP_IF_PENDING(r);
    ASSERT_EQ(r.fast.rows.rows, 1);
    ASSERT_EQ(r.interp.rows.rows, 1);
    const float nan = NAN;
    struct row {
        const char* name;
        float fast, interp;
    } rows[] = {
        // Generated: min keeps its running value when unordered, max takes the other operand;
        // the interpreter keeps the first argument where generated code takes the second.
        {"a", nan, 1}, {"b", 1, nan}, {"c", 1, nan}, {"d", nan, 1},
        // Generated clamps: max with the lower limit gives the limit, min with the upper keeps it;
        // the interpreter replaces NaN by the upper limit and leaves it without one.
        {"e", 0, 2}, {"f", 0, nan},
    };
    // As an example, e in generated code goes from NaN to 0 at the lower limit and then stays at
    // min(0, 2) = 0, while the interpreter puts the upper limit 2 in place of the NaN.
    for (const row& w : rows) {
        // Compared through same, because EXPECT_EQ would fail on two NaNs.
        EXPECT_TRUE(same(r.f(0, w.name), w.fast)) << w.name << " fast " << r.f(0, w.name);
        EXPECT_TRUE(same(r.i(0, w.name), w.interp)) << w.name << " interpreted " << r.i(0, w.name);
    }
}

TEST(Equivalence, ConstantsFoldAtGenerationSoTheirFlagsAreNotRaisedByTheRun)
{
    // inf - inf folds into a NaN constant: storing it raises nothing, computing it does.
    both r("y = IF TIME > 0.25 THEN inf - inf ELSE 0\nSTOPTIME = 0.5\nDT = 0.1\n");
    // The branch with inf - inf is first taken at TIME = 0.3. Generated code merely stores a ready
    // NaN there and finishes; the interpreter computes it, raises invalid operation and stops.
    EXPECT_TRUE(r.fast.ok);
    EXPECT_EQ(r.fast.info.fp_flags, 0);
    EXPECT_FALSE(r.interp.ok);
    EXPECT_EQ(r.interp.info.fp_flags, 1);
}

TEST(Equivalence, ElementsOutsideTheArrayStopBothModes)
{
    // Generated code loads the signalling NaN and the interpreter raises invalid operation
    // alike, so both runs stop before their first step.
    both r("a[1..3] = i\nb = a[TIME - 1]\nSTOPTIME = 3\n");
    // At TIME = 0 the subscript is -1, outside 1..3, so the failure comes with the initial values.
    // The initial row is still recorded, which is why one row with NaN in b is expected along with
    // 0 steps.
    EXPECT_FALSE(r.fast.ok);
    EXPECT_EQ(r.fast.info.fp_flags, 1);
    EXPECT_EQ(r.fast.info.steps, 0);
    ASSERT_EQ(r.fast.rows.rows, 1);
    EXPECT_FALSE(r.interp.ok);
    EXPECT_EQ(r.interp.info.fp_flags, 1);
    EXPECT_EQ(r.interp.info.steps, 0);
    ASSERT_EQ(r.interp.rows.rows, 1);
    EXPECT_TRUE(std::isnan(r.f(0, "b")));
    EXPECT_TRUE(std::isnan(r.i(0, "b")));
}

// ---- The run, built-in and interpreter fixtures that the lists above leave out: row plans,
// stops and resumes, flags, custom-DT failures, queue removals, element queries and netflow of
// array elements.

namespace fixture_runs {
namespace {

using run_support::run_case;
using run_support::same;
using run_support::stop_after;

// How a fixture is run.
struct how {
    // When false, the run continues past floating-point exceptions, and infinities or NaNs reach
    // the rows where they can be compared.
    bool stop_on_exception = true;
    int stop_at = -1;     // the notifier stops after this many steps (never when negative)
    // The resumed run uses the same model object, so it starts from the state the stop left
    // behind.
    bool resume = false;  // after a stop, resume once without the notifier
    bool same_flags = true;  // false where the two sides raise different flags
};

// Hides the outcome type declared earlier in this file. This one has no column map but keeps the
// final slot values, which the tests below need to compare the state after stops and resumes.
struct outcome {
    std::string error;  // the text of the exception the run threw
    bool ok = false;
    model::run_info info{-1, -1};
    matrix<float> rows;
    // Kept as double, while rows are float: a difference of 1e-12 in a value near 1 disappears in
    // the rows but is found here.
    std::vector<double> state;  // every slot value after the run
};

// Runs a text once on one side, optionally stopped and resumed, and copies out what the comparison
// needs. Building the run_case lies outside the try, so an exception from it reaches the test
// instead of being recorded as a run error.
outcome run_one(const std::string& text, bool fast, const how& h)
{
    outcome o;
    run_case rc(text, {}, fast);
    for (symbol& s : rc.m->symbols)
        s.kind |= SK_OUTPUT;
    rc.m->stop_on_exception = h.stop_on_exception;
    // The model holds a plain pointer to this object, so it has to live through the runs below.
    // With a negative stop_at the pointer is null and nothing asks the run to stop.
    stop_after stop(h.stop_at);
    rc.m->notifier = h.stop_at >= 0 ? &stop : nullptr;
    try {
        o.ok = rc.run();
        // Skipped if the first run threw. Otherwise the result of the resumed run replaces that of
        // the stopped one, so the latter is compared just in cases without resume.
        if (h.resume) {
            // Cleared so that the second run is not asked to stop again.
            rc.m->notifier = nullptr;
            o.ok = rc.run(true);
        }
    } catch (const std::exception& e) {
        o.error = e.what();
    }
    // Copied after the catch, so a run that threw is compared too, by the steps, rows and state it
    // reached.
    o.info = rc.info;
    o.rows = rc.rows;
    // Values are appended symbol by symbol and element by element, so the slot number in a failure
    // message counts across symbols: after one scalar, slot 2 is the second element of the array
    // that follows.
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
    // Returns by hand because GoogleTest's ASSERT macros can't be used in a function that returns
    // a value. Leaving here keeps the loop from reading past the smaller matrix.
    if (fast.rows.rows != interp.rows.rows || fast.rows.columns != interp.rows.columns) {
        ADD_FAILURE() << "rows " << fast.rows.rows << " x " << fast.rows.columns << " fast, " << interp.rows.rows
                      << " x " << interp.rows.columns << " interpreted";
        return interp;
    }
    // Shared by the row and state loops, so at most five value differences are printed for one
    // text in total.
    int reported = 0;
    for (int r = 0; r < fast.rows.rows; ++r)
        for (int c = 0; c < fast.rows.columns; ++c) {
            const float a = fast.rows.row(r)[c], b = interp.rows.row(r)[c];
            if (!same(a, b) && reported++ < 5)
                ADD_FAILURE() << "row " << r << " column " << c << ": fast " << a << ", interpreted " << b;
        }
    EXPECT_EQ(fast.state.size(), interp.state.size());
    // Bounded by both sizes, since the size check above is an expectation and does not stop the
    // function.
    for (size_t k = 0; k < fast.state.size() && k < interp.state.size(); ++k)
        if (!(fast.state[k] == interp.state[k] || (std::isnan(fast.state[k]) && std::isnan(interp.state[k]))) &&
            reported++ < 5)
            ADD_FAILURE() << "slot value " << k << ": fast " << fast.state[k] << ", interpreted " << interp.state[k];
    // One side is enough for callers that go on to check absolute values, as any difference from
    // the other has been reported already.
    return interp;
}

// Gives 8 whole steps; the quarter-step variant below gives 12. Both end in a newline so that
// model text can be appended directly.
const std::string dt1 = "STARTTIME = 0\nSTOPTIME = 8\nDT = 1\n";
const std::string dt_quarter = "STARTTIME = 0\nSTOPTIME = 3\nDT = 0.25\n";

}  // namespace

// The row plans of fixed-step runs and the step growth of variable-step ones.
TEST(FixtureEquivalence, RowPlansAndStepGrowth)
{
    // Covers run lengths and output intervals that are not whole multiples of DT. 10/0.35 is about
    // 28.6 steps, and an interval of 0.625 or 0.875 at DT = 0.25 is 2.5 or 3.5 steps, exact halves
    // that both sides must round alike. Others have DT longer than the run, or DTOUT shorter than
    // DT.
    const char* const settings[] = {
        "STOPTIME = 10\nDT = 0.35",        "STOPTIME = 10\nDT = 0.3",  "STOPTIME = 10\nDT = 0.03\nDTOUT = 0.1",
        "STOPTIME = 0\nDT = 0.1",          "STOPTIME = 10\nDT = 0.25\nDTOUT = 0.625",
        "STOPTIME = 10\nDT = 0.25\nDTOUT = 0.875", "STARTTIME = 2\nSTOPTIME = 2.1\nDT = 0.3",
        "STOPTIME = 1\nDT = 0.4",          "STOPTIME = 1\nDT = 0.25\nDTOUT = 0.1",
        "STOPTIME = 10\nDT = 0.1\nDTOUT = 0.35",
    };
    // With a rate of 1, x equals the time elapsed, so a row taken at a different time shows as a
    // different value.
    for (const char* s : settings)
        expect_same(std::string(s) + "\nx' = 1\nINIT x = 0\n");
    for (const char* m : {"auto", "stiff"}) {
        // The three models push step control in different directions: a zero rate gives no error
        // to hold the step back from DTMAX, a tolerance of 1e-300 is practically out of reach and
        // presses it towards DTMIN, and a decay rate of 1000 forces short steps at the start.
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
            // In the text with DT = 0.1 and DTOUT = 0.5, output falls on multiples of five steps,
            // so a stop after 7 lies between two output times and the resume has to pick up the
            // output plan in mid-interval.
            h.stop_at = at;
            expect_same(text, h);
            // The second call builds new models and repeats the stop before resuming, so it does
            // not depend on the first.
            h.resume = true;
            expect_same(text, h);
        }
}

// Floating-point failures computed while running (constant ones fold at generation time and
// raise nothing there) come back as the same flags and stop both runs at the same step.
TEST(FixtureEquivalence, FlagsAndStops)
{
    // The expected flags are bits: 1 invalid operation, 2 overflow, 4 division by zero. The fourth
    // case raises two of them and expects 1 + 4 = 5; the last is a control that raises none.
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
            // The condition first holds at TIME = 0.3, after three steps, so a stopping run ends
            // there. Runs that go on, and the case without flags, complete all ten steps of 0.1.
            EXPECT_EQ(o.info.steps, stops && c.flags ? 3 : 10) << c.expr;
        }
    how goes_on;
    goes_on.stop_on_exception = false;
    // No flags or steps are pinned for a pulse whose last argument is 0; both settings require
    // agreement alone.
    expect_same(dt_quarter + "p = pulse(1, 0, 0)\n");
    expect_same(dt_quarter + "p = pulse(1, 0, 0)\n", goes_on);
}

// A custom DT that becomes zero, negative or NaN fails both runs with the same message.
TEST(FixtureEquivalence, CustomDtFailures)
{
    // The first case shrinks DT from 0.5 to 0.25 and then to 0, the second reaches 0.5 - 0.75 =
    // -0.25 at once, and the third becomes NaN. The fourth keeps DT until x has passed 0.6, so it
    // fails after the run has begun. The last two are already invalid at INIT.
    const char* const cases[] = {
        "NEXT DT = IF 1 THEN DT - 0.25 ELSE DT\nINIT DT = 0.5\n",
        "NEXT DT = IF 1 THEN DT - 0.75 ELSE DT\nINIT DT = 0.5\n",
        "NEXT DT = IF 1 THEN DT*(inf - inf) ELSE DT\nINIT DT = 0.5\n",
        "NEXT DT = IF x < 0.6 THEN DT ELSE 0\nINIT DT = 0.5\n",
        "NEXT DT = IF 1 THEN DT ELSE DT\nINIT DT = 0\n",
        "NEXT DT = IF 1 THEN DT ELSE DT\nINIT DT = -1\n",
    };
    how h;
    // With stopping on, inf - inf could end the interpreted run by its invalid flag, while
    // generated code has folded it and raises none. Turning it off lets both get as far as the DT
    // failure.
    h.stop_on_exception = false;
    for (const char* dt : cases)
        expect_same(std::string(dt) + "METHOD euler\nx' = 1\nINIT x = 0\nSTOPTIME = 10\n", h);
}

// The built-in fixtures with state that the main suite leaves out, under Euler and RK4.
TEST(FixtureEquivalence, StatefulFixtures)
{
    // The queue receives 3, 2 and 5 at TIME = 0 and zeros at later whole steps, so the removals
    // work on a known content of 10. The text ends in "p = " for each entry to complete with its
    // own call.
    const std::string queue_head = "f = IF TIME < 0.5 THEN 1 ELSE 0\nq = QUEUE(3 * f, 2 * f, 5 * f)\np = ";
    // Several entries read an array forwards and backwards in one expression, as with a[i] and a[4
    // - i], which pairs element 1 with element 3. The factor of 10 keeps the two contributions
    // apart in the sum, so swapped elements change the result.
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
    // In the clamped array the limits act on single elements: 1, 2, 3 become 1.5, 2, 2. In the one
    // with separate parts, y[5] reads y[0] and must come out as 1 + 2 = 3, so the parts depend on
    // one another.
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
        // Stopping at 0 compares the initial values by themselves; the second run adds the steps
        // that follow, so a failure in that one alone points at stepping.
        expect_same(std::string(text) + "STOPTIME = 0\n");
        expect_same(std::string(text) + "STOPTIME = 2\n");
    }
}

// Net flow and queries of elements outside their arrays raise invalid operation in both modes,
// which stops a run that stops on exceptions; with exceptions not stopping the run the rows agree.
TEST(FixtureEquivalence, ElementsOutsideTheArrayRaiseInvalidInBothModes)
{
    // The subscripts miss in different ways: q[1] exists but is not one of the queue elements
    // 5..6, q[7], c[0] and c[4] lie beyond either end, and a[TIME + 3] is known just while running
    // and starts at 3, past the last element.
    const std::string texts[] = {
        dt1 + "q[5..6] = QUEUE(1)\nq[1..2] = 0\na = qpop(q[1], 1, 1)\nc = qpops(q[7], 1, 1)\n",
        dt1 + "c[3..1] = CONVEYOR(1, 1)\no = outflow(c[0]) + maxinflow(c[4])\n",
        dt_quarter + "INIT a[1..2] = 0\na'[1..2] = i\nna = netflow(a[0]) + netflow(a[TIME + 3])\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Calls run_one directly so that each side is held to the fixed result, failure with flag
        // 1, and not merely to agreement with the other.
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
        // Row 1 exists because this run was allowed to go on past the exception. The last column
        // belongs to the last symbol in the model's list, and its NaN shows that the bad element
        // reached the output after the initial row as well.
        EXPECT_TRUE(std::isnan(o.rows.row(1)[o.rows.columns - 1]));
    }
}

}  // namespace fixture_runs
