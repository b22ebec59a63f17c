// The interpreted model functions: arrays, limits, NEXT staging, trial steps, net flow and flows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/builtin.h"
#include "interp.h"
#include "test_host.h"
#include "pnode.h"
#include "engine/plugin.h"
#include "run_support.h"

namespace {

using run_support::run_both;
using run_support::run_case;

// A model initialised by a run that ends where it starts.
std::unique_ptr<run_case> initialised(const std::string& text, const std::vector<std::string>& outputs = {})
{
    std::unique_ptr<run_case> rc(new run_case(text + "\nSTOPTIME = 0\n", outputs));
    EXPECT_TRUE(rc->run());
    return rc;
}

// ---- arrays

TEST(InterpretedArrays, ElementsOfRangesInEitherDirection)
{
    auto rc = initialised("y[1..3] = i*10\nw[3..1] = i\nz[1..2, 1..3] = i*10 + j\n");
    for (int e = 0; e < 3; ++e) {
        EXPECT_EQ(rc->element("y", e), 10 * (e + 1));
        EXPECT_EQ(rc->element("w", e), e + 1);
    }
    const double z[] = {11, 12, 13, 21, 22, 23};
    for (int e = 0; e < 6; ++e)
        EXPECT_EQ(rc->element("z", e), z[e]) << e;
    EXPECT_EQ(rc->sym("z").get_nel(1), 3);
    // The element counter is back at 0 after every part.
    EXPECT_EQ(rc->m->data->element, 0);
}

TEST(InterpretedArrays, SingleIndexDimensionsHoldTheirLoopIndex)
{
    // j is the part's fixed index 5 while i runs: z[1,5] = 51, z[2,5] = 52.
    auto rc = initialised("z[1..2, 5] = j*10 + i\nv[7, 1..2] = i*10 + j\n");
    EXPECT_EQ(rc->element("z", 0), 51);
    EXPECT_EQ(rc->element("z", 1), 52);
    EXPECT_EQ(rc->element("v", 0), 71);
    EXPECT_EQ(rc->element("v", 1), 72);
}

TEST(InterpretedArrays, PartsMayLeaveGapsAndReadEarlierElements)
{
    auto rc = initialised("y[0] = 1\ny[5..6] = y[i-5] + 2\n");
    const double want[] = {1, 0, 0, 0, 0, 3, 2};
    for (int e = 0; e < 7; ++e)
        EXPECT_EQ(rc->element("y", e), want[e]) << e;
}

TEST(InterpretedArrays, ReservoirArrayRunsElementByElement)
{
    auto rc = run_both("r'[1..3] = -i*r[i]\nINIT r[1..3] = 1\nSTOPTIME = 1\nDT = 0.01\n", {"r"});
    EXPECT_TRUE(rc->ok);
    for (int e = 0; e < 3; ++e)
        EXPECT_NEAR(rc->element("r", e), std::exp(-(e + 1.0)), 1e-8) << e;
    EXPECT_EQ(rc->m->state_size, 4);  // TIME and three elements
    EXPECT_EQ(reinterpret_cast<array_header*>(rc->sym("r").slot())->deriv_offset, 8);
}

TEST(InterpretedArrays, ElementsThatNoRateNamesStayPut)
{
    auto rc = run_both("r'[1..2] = 1\nINIT r[1..3] = 5\nSTOPTIME = 1\nDT = 0.5\n", {"r"});
    EXPECT_EQ(rc->element("r", 0), 6);
    EXPECT_EQ(rc->element("r", 1), 6);
    EXPECT_EQ(rc->element("r", 2), 5);
}

// ---- limits

TEST(InterpretedLimits, ClampEveryValueButNeverTheDerivative)
{
    // The trial value of x at the midpoint is 0.02 - 0.05, clamped to 0, so y gets no slope.
    auto rc = run_both("METHOD rk2\nx' = -1\nINIT x = 0.02\nLIMIT x >= 0\ny' = x\nINIT y = 0\n"
                       "STOPTIME = 0.1\nDT = 0.1\n",
                       {"x", "x'", "y"});
    EXPECT_EQ(rc->value("x"), 0);
    EXPECT_EQ(rc->value("x'"), -1);
    EXPECT_EQ(rc->value("y"), 0);
}

TEST(InterpretedLimits, ArrayElementsAndNaN)
{
    auto rc = initialised("y[1..3] = i\nLIMIT y <= 2\nLIMIT y >= 1.5\n"
                          "n = inf - inf + TIME\nLIMIT n <= 5\nm = inf - inf + TIME\nLIMIT m >= 0\n");
    EXPECT_EQ(rc->element("y", 0), 1.5);
    EXPECT_EQ(rc->element("y", 1), 2);
    EXPECT_EQ(rc->element("y", 2), 2);
    // The interpreter replaces a NaN by the upper limit; a lower limit lets it through.
    EXPECT_EQ(rc->value("n"), 5);
    EXPECT_TRUE(std::isnan(rc->value("m")));
}

// ---- NEXT and custom time steps

TEST(InterpretedStep, NextValuesAreStagedBeforeAnyIsCommitted)
{
    auto rc = run_both("NEXT a = b\nNEXT b = a\nINIT a = 1\nINIT b = 2\nSTOPTIME = 3\nDT = 1\n", {"a", "b"});
    EXPECT_EQ(rc->column(1), (std::vector<float>{1, 2, 1, 2}));
    EXPECT_EQ(rc->column(2), (std::vector<float>{2, 1, 2, 1}));
}

TEST(InterpretedStep, RejectedCustomStepLeavesTheStateAlone)
{
    auto rc = initialised("NEXT DT = IF x < 0 THEN DT ELSE DT/2\nINIT DT = 0.5\nMETHOD euler\n"
                          "x' = 1\nINIT x = 0\nNEXT c = c + 1\nINIT c = 0\n");
    model& m = *rc->m;
    std::vector<double> slope(m.state_size, 1.0), k(m.state_size, 7.0);
    EXPECT_FALSE(interp_step(m, 0.5, slope.data(), k.data()));
    EXPECT_EQ(rc->value("DT"), 0.25);
    EXPECT_EQ(rc->value("x"), 0);
    EXPECT_EQ(rc->value("c"), 0);
    EXPECT_EQ(rc->value("TIME"), 0);
    EXPECT_EQ(k, std::vector<double>(m.state_size, 7.0));
}

// ---- trial steps

TEST(InterpretedTrialStep, ReadsTrialValuesAndLeavesTheCommittedState)
{
    auto rc = initialised("x' = y\nINIT x = 1\ny = 2*x\nz' = TIME\nINIT z = 0\n");
    model& m = *rc->m;
    ASSERT_EQ(m.state_size, 3);  // TIME, x, z
    const double k[] = {1, 4, 0};
    double out[3];
    imc_trial_step(&m, k, out, 0.5);
    EXPECT_EQ(out[0], 1);       // TIME' = 1
    EXPECT_EQ(out[1], 6);       // y at x = 1 + 0.5*4
    EXPECT_EQ(out[2], 0.5);     // TIME at 0 + 0.5*1
    EXPECT_EQ(rc->value("x"), 1);
    EXPECT_EQ(rc->value("y"), 2);
    EXPECT_EQ(rc->value("TIME"), 0);
    EXPECT_EQ(m.trial_mode, 0);
    EXPECT_EQ(m.data->h, 0.5);
}

TEST(InterpretedTrialStep, DirectionMayBeTheResultVectorWithNetFlows)
{
    // y's rate reads k for x through its net flow after x's derivative is written.
    auto rc = initialised("FLOW x = 1\nINIT x = 0\nFLOW y = netflow(x)\nINIT y = 0\n");
    model& m = *rc->m;
    ASSERT_EQ(m.state_size, 3);  // TIME, x, y
    const std::vector<double> k = {5, 7, 9};
    std::vector<double> apart(3);
    imc_trial_step(&m, k.data(), apart.data(), 0.5);
    EXPECT_EQ(apart, (std::vector<double>{1, 1, 3.5}));
    std::vector<double> same = k;
    imc_trial_step(&m, same.data(), same.data(), 0.5);
    EXPECT_EQ(same, apart);
}

// ---- net flow

TEST(InterpretedNetFlow, ScalarAndElementsOverTheStep)
{
    auto rc = run_both("METHOD euler\nx' = 2\nINIT x = 0\nr'[1..3] = i\nINIT r[1..3] = 0\n"
                       "f = netflow(x)\ng = netflow(r[2])\nSTOPTIME = 1\nDT = 0.5\n",
                       {"f", "g"});
    // No derivative vector while the run initialises: 0 in the first row.
    EXPECT_EQ(rc->column(1), (std::vector<float>{0, 1, 1}));
    EXPECT_EQ(rc->column(2), (std::vector<float>{0, 1, 1}));
}

TEST(InterpretedNetFlow, OutsideTheArrayIsNaN)
{
    // 536870913 - 1 is 2^29: eight times it wraps to 0 in 32 bits and must not read r[1].
    const char* const subscripts[] = {"0", "4", "536870913", "2147483647", "-2147483647", "inf - inf"};
    for (const char* sub : subscripts) {
        SCOPED_TRACE(sub);
        run_case rc(std::string("METHOD euler\nr'[1..3] = 1\nINIT r[1..3] = 0\ng = netflow(r[") + sub +
                        "])\nSTOPTIME = 1\nDT = 0.5\n",
                    {"g"});
        rc.m->stop_on_exception = false;
        EXPECT_TRUE(rc.run());
        EXPECT_EQ(rc.at(0, 1), 0);
        EXPECT_TRUE(std::isnan(rc.at(1, 1))) << rc.at(1, 1);
        EXPECT_TRUE(std::isnan(rc.at(2, 1)));
    }
}

TEST(InterpretedNetFlow, OnlyReservoirsAreAccepted)
{
    compile_support::expect_parse_error("k = 2\ny = netflow(k)\n", "argument must be a reservoir", 18, 1);
    compile_support::expect_parse_error("x' = 1\nINIT x = 0\ny = netflow(x + 1)\n", "argument must be a reservoir", 30, 5);
    compile_support::expect_parse_error("r'[1..2] = 1\nINIT r[1..2] = 0\ny = netflow(r)\n",
                                        "r: must use indexing with array variable", 42, 1);
}

// ---- flows over a grid

TEST(CalcFlows, DerivativesAtEveryPoint)
{
    run_case rc("a = 3*x\nx' = a - y\nINIT x = 1\ny' = x*y\nINIT y = 2\nNEXT c = c + x\nINIT c = 5\nz' = c\nINIT z = 0\n",
                {});
    rc.m->fast_execution = true;  // flows interpret whatever the flag says
    symbol* res[] = {&rc.sym("x"), &rc.sym("y"), &rc.sym("z")};
    double xs[] = {0, 1, -2};
    double ys[] = {1, 4, 0.5};
    double zs[] = {9, 9, 9};
    double* v[] = {xs, ys, zs};
    EXPECT_TRUE(rc.m->calc_flows(3, res, 3, v));
    EXPECT_EQ(std::vector<double>(xs, xs + 3), (std::vector<double>{-1, -1, -6.5}));
    EXPECT_EQ(std::vector<double>(ys, ys + 3), (std::vector<double>{0, 4, -1}));
    // c keeps the value that the initialisation gave it.
    EXPECT_EQ(std::vector<double>(zs, zs + 3), (std::vector<double>{5, 5, 5}));
    // The state is left as at the last point.
    EXPECT_EQ(rc.value("x"), -2);
    EXPECT_EQ(rc.value("a"), -6);
}

TEST(CalcFlows, NoPointsStillInitialises)
{
    run_case rc("x' = -x\nINIT x = 4\n", {});
    symbol* res[] = {&rc.sym("x")};
    double xs[] = {123};
    double* v[] = {xs};
    EXPECT_TRUE(rc.m->calc_flows(1, res, 0, v));
    EXPECT_EQ(xs[0], 123);
    EXPECT_EQ(rc.value("x"), 4);
    EXPECT_EQ(rc.m->state_size, 2);
}

TEST(CalcFlows, OnlyScalarReservoirs)
{
    run_case rc("r'[1..2] = 1\nINIT r[1..2] = 0\nc = 1\nx' = 1\nINIT x = 0\n", {});
    double p[] = {0};
    double* v[] = {p, p};
    for (const char* name : {"r", "c"}) {
        symbol* res[] = {&rc.sym("x"), &rc.sym(name)};
        try {
            rc.m->calc_flows(2, res, 1, v);
            ADD_FAILURE() << name;
        } catch (const xerr& e) {
            EXPECT_EQ(e.message, "'" + std::string(name) + "' is not a scalar reservoir");
        }
    }
}

TEST(CalcFlows, FloatingPointFailureGivesFalse)
{
    run_case rc("x' = x*x\nINIT x = 0\n", {});
    symbol* res[] = {&rc.sym("x")};
    double xs[] = {1, 1e300};
    double* v[] = {xs};
    EXPECT_FALSE(rc.m->calc_flows(1, res, 2, v));
    EXPECT_EQ(xs[0], 1);
    EXPECT_TRUE(std::isinf(xs[1]));
    double ok[] = {3};
    double* w[] = {ok};
    EXPECT_TRUE(rc.m->calc_flows(1, res, 1, w));
    EXPECT_EQ(ok[0], 9);
}

// ---- stateful nodes

// tally(a): starts at a when its element is initialised and counts its steps, the initial
// step included.
void tally_init(void* state, double a) { *static_cast<double*>(state) = a; }
void tally_step(void* state) { *static_cast<double*>(state) += 1; }

class builtin_tally : public builtin {
public:
    builtin_tally() : builtin("tally", 1, 1) {}
    enode* create(std::vector<eholder>& args, int start, int end) const override
    {
        return new fpanode(start, end - start, args, 0, sizeof(double), reinterpret_cast<fp_callback>(&tally_init),
                           reinterpret_cast<fp_callback>(&tally_step), nullptr);
    }
};

void register_tally()
{
    static const bool registered = (bftable.append(new builtin_tally), true);
    (void)registered;
}

fpanode* node_of(equation& e) { return dynamic_cast<fpanode*>(e.pers.at(0)); }

TEST(InterpretedNodes, InitialisedPerElementAndSteppedOncePerStep)
{
    register_tally();
    run_case rc("METHOD rk4\nc = tally(100)\ny[1..3] = tally(i*10)\nFLOW x = tally(0)\nINIT x = 0\n"
                "FLOW z = c\nINIT z = 0\nSTOPTIME = 3\nDT = 1\n",
                {"c", "y", "x"});
    EXPECT_TRUE(rc.run());
    // Prepared for the part's elements, initialised with the element's argument, then
    // stepped: once at initialisation, once per step.
    EXPECT_EQ(node_of(rc.sym("y").definitions[0])->element_count, 3);
    EXPECT_EQ(node_of(rc.sym("c").definitions[0])->element_count, 1);
    EXPECT_EQ(rc.column(1), (std::vector<float>{101, 102, 103, 104}));
    for (int e = 0; e < 3; ++e)
        EXPECT_EQ(rc.column(2 + e), (std::vector<float>{10.0f * (e + 1) + 1, 10.0f * (e + 1) + 2,
                                                        10.0f * (e + 1) + 3, 10.0f * (e + 1) + 4}))
            << e;
    // The rate's node steps after the step is committed, so the step from TIME n uses n + 1;
    // trial evaluations read it without stepping it.
    EXPECT_EQ(rc.column(5), (std::vector<float>{0, 1, 3, 6}));
    // The converter read by a rate: its trial value is the state's, also unstepped.
    EXPECT_EQ(rc.value("z"), 101 + 102 + 103);
}

// ---- graphs and datasets at run time

// #series: (0, 0) and (1, 10).
struct one_dataset : test_host::host {
    one_dataset() { vector("#series", {{0, 0}, {1, 10}}); }
};

TEST(InterpretedLookups, GraphsAndDatasetsAreReadyAtEveryRun)
{
    one_dataset host;
    std::istringstream in("g = GRAPH(TIME) (0,0) (1,-4)\nd = #Series(TIME)\nSTOPTIME = 1\nDT = 0.25\n");
    model m(in, host, nullptr);
    m.fast_execution = false;
    m.clear_results();
    compile_support::sym(m, "g").kind |= SK_OUTPUT;
    compile_support::sym(m, "d").kind |= SK_OUTPUT;
    matrix<float> rows;
    model::run_info info{};
    EXPECT_TRUE(m.run(rows, info, false));
    EXPECT_EQ(host.vector_calls, 1);
    EXPECT_EQ(host.names.back(), "#Series");
    ASSERT_EQ(rows.rows, 5);
    EXPECT_EQ(rows.row(2)[0], -2);
    EXPECT_EQ(rows.row(2)[1], 5);
    EXPECT_TRUE(m.run(rows, info, false));
    EXPECT_EQ(host.vector_calls, 2);
}

}  // namespace
