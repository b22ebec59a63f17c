// Sample plug-in: its exports, its two functions through argument slots, its method and its registration.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/fpmath.h"
#include "engine/builtin.h"
#include "engine/imethods.h"
#include "engine/model.h"
#include "run_support.h"
#include "ode_model.h"
#include "engine/plugin.h"
#include "bfentry.h"
#include "platform/dynlib.h"

namespace {

using testode::ode;

// The built library, loaded once and never unloaded, as the program does.
const platform::DynLib& plugin_library()
{
    static const platform::DynLib lib(VELMORA_PLUGIN_FILE);
    if (!lib.IsLoaded())
        ADD_FAILURE() << VELMORA_PLUGIN_FILE << ": " << lib.Error();
    return lib;
}

// A record list and its count, or null when either export is missing.
template <class T>
const T* records_of(const platform::DynLib& lib, const char* list_name, const char* count_name, int& count)
{
    count = 0;
    void* list = lib.Symbol(list_name);
    void* n = lib.Symbol(count_name);
    if (!list || !n)
        return nullptr;
    count = *static_cast<const int*>(n);
    return static_cast<const T*>(list);
}

// What program start-up does with each loaded library; returns what the method list refused.
std::string register_plugin(const platform::DynLib& lib)
{
    const std::string refused =
        plugin::register_library([&](const char* name) -> const void* { return lib.Symbol(name); });
    plugin::finish_registration();
    return refused;
}

const PLUGIN_FUNC* functions()
{
    int count = 0;
    return records_of<PLUGIN_FUNC>(plugin_library(), "plugin_func_list", "plugin_func_count", count);
}

const PLUGIN_IMETH* methods()
{
    int count = 0;
    return records_of<PLUGIN_IMETH>(plugin_library(), "plugin_imeth_list", "plugin_imeth_count", count);
}

// An array argument's slot: the element address in the low word, the count in the high word.
double array_slot(const std::vector<double>& v)
{
    std::uint32_t words[2] = {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(v.data())),
                              static_cast<std::uint32_t>(v.size())};
    double slot;
    std::memcpy(&slot, words, sizeof slot);
    return slot;
}

double call_factorial(double x)
{
    const double slots[1] = {x};
    return functions()[0].func(slots);
}

double call_dotprod(const std::vector<double>& a, const std::vector<double>& b)
{
    const double slots[2] = {array_slot(a), array_slot(b)};
    return functions()[1].func(slots);
}

TEST(SamplePlugin, ExportsItsRecords)
{
    const platform::DynLib& lib = plugin_library();
    ASSERT_TRUE(lib.IsLoaded());
    for (const char* name : {plugin::func_count_export, plugin::func_list_export, plugin::imeth_count_export,
                             plugin::imeth_list_export})
        EXPECT_NE(lib.Symbol(name), nullptr) << name;

    int count = 0;
    const PLUGIN_FUNC* f = records_of<PLUGIN_FUNC>(lib, "plugin_func_list", "plugin_func_count", count);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(f[0].name, "factorial");
    EXPECT_NE(f[0].func, nullptr);
    EXPECT_EQ(f[0].nargs, 1);
    EXPECT_EQ(f[0].array_mask, 0u);
    EXPECT_STREQ(f[1].name, "arraydotprod");
    EXPECT_NE(f[1].func, nullptr);
    EXPECT_EQ(f[1].nargs, 2);
    EXPECT_EQ(f[1].array_mask, 3u);

    const PLUGIN_IMETH* m = records_of<PLUGIN_IMETH>(lib, "plugin_imeth_list", "plugin_imeth_count", count);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(m->name, "ieuler");
    EXPECT_STREQ(m->title, "Inverse Euler");
    EXPECT_NE(m->fixed_step, nullptr);
    EXPECT_EQ(m->variable_step, nullptr);
    EXPECT_EQ(m->work_vectors, 1);
    EXPECT_EQ(m->lu_matrices, 1);
    EXPECT_EQ(m->flags, IMETH_STATE_TABLE);
}

TEST(SamplePlugin, FactorialFloorsThenMultipliesDownToTwo)
{
    ASSERT_NE(functions(), nullptr);
    const double inf = std::numeric_limits<double>::infinity();
    struct row { double x; double expected; };
    const row cases[] = {
        {5, 120}, {3.9, 6}, {10, 3628800}, {3, 6},
        {2.7, 2}, {2, 2}, {1, 1}, {0.5, 0}, {0, 0}, {-0.5, -1}, {-3, -3},
        {-inf, -inf},
        // The product stops growing once it is infinite, so these return.
        {inf, inf}, {1e300, inf}, {200, inf},
    };
    for (const row& c : cases)
        EXPECT_EQ(call_factorial(c.x), c.expected) << c.x;
    EXPECT_TRUE(std::isnan(call_factorial(std::nan(""))));
}

TEST(SamplePlugin, ArrayDotProductOverArraySlots)
{
    ASSERT_NE(functions(), nullptr);
    const std::vector<double> x = {1, 2, 3};
    struct row { std::vector<double> a, b; double expected; };
    const row cases[] = {
        {x, x, 14},
        {x, {4, 5, 6}, 32},
        {{-2.5}, {4}, -10},
        // Summed from the first element on: 1 + 1e16 rounds to 1e16 before -1e16 comes.
        {{1, 1e16, -1e16}, {1, 1, 1}, 0},
    };
    for (const row& c : cases) {
        _clearfp();
        double got = call_dotprod(c.a, c.b);
        unsigned status = _statusfp();
        EXPECT_EQ(got, c.expected) << c.a.size();
        EXPECT_EQ(status & fp_status_invalid, 0u) << c.a.size();
    }
}

TEST(SamplePlugin, ArrayDotProductOfDifferentCountsIsAnInvalidOperation)
{
    ASSERT_NE(functions(), nullptr);
    const std::vector<double> three = {1, 2, 3};
    const std::vector<double> four = {1, 2, 3, 4};
    for (int swap = 0; swap < 2; ++swap) {
        _clearfp();
        double got = swap ? call_dotprod(four, three) : call_dotprod(three, four);
        unsigned status = _statusfp();
        EXPECT_TRUE(std::isnan(got)) << swap;
        EXPECT_NE(status & fp_status_invalid, 0u) << swap;
    }
}

TEST(SamplePlugin, InverseEulerIsStableOnAStiffDecay)
{
    const PLUGIN_IMETH* meth = methods();
    ASSERT_NE(meth, nullptr);
    ode o;
    o.y = {1.0};
    o.f = [](const double* y, double* dy) { dy[0] = -1000 * y[0]; };
    testode::run_fixed(o, *meth, 0.1, 1);
    EXPECT_NEAR(o.y[0], 1.0 / 101, 1e-12);  // Euler's method would give -99
    // The finite-difference Jacobian is good to about 1e-7 away from y = 1, and the step's
    // cancellation magnifies that a hundredfold; Euler's method would give 9801.
    testode::run_fixed(o, *meth, 0.1, 1);
    const double two_steps = 1.0 / (101.0 * 101.0);
    EXPECT_NEAR(o.y[0], two_steps, 1e-4 * two_steps);
}

TEST(SamplePlugin, InverseEulerSolvesTheFullSystemAndLeavesTheState)
{
    const PLUGIN_IMETH* meth = methods();
    ASSERT_NE(meth, nullptr);
    // y' = A y with A = [[-1, 2], [-3, -4]]; h = 0.5 from (1, 1): (I - hA)^-1 k1 = (-2/3, -2).
    ode o;
    o.y = {1.0, 1.0};
    o.f = [](const double* y, double* dy) {
        dy[0] = -y[0] + 2 * y[1];
        dy[1] = -3 * y[0] - 4 * y[1];
    };
    IntegrationRecord r(o.as_model(), meth);
    r.h = 0.5;
    meth->fixed_step(&r);
    EXPECT_NEAR(r.slope[0], -2.0 / 3, 1e-6);
    EXPECT_NEAR(r.slope[1], -2.0, 1e-6);
    EXPECT_EQ(o.y, (std::vector<double>{1.0, 1.0}));  // the engine applies the step
}

// Adds the plug-in's method to the engine's list for the rest of the process; no other test
// here reads the list.
TEST(SamplePlugin, RegistersLikeProgramStartUp)
{
    const platform::DynLib& lib = plugin_library();
    ASSERT_TRUE(lib.IsLoaded());
    ASSERT_EQ(model_iml.count, IMETH_BUILTIN_COUNT);
    EXPECT_EQ(register_plugin(lib), "");
    ASSERT_EQ(model_iml.count, IMETH_BUILTIN_COUNT + 1);
    EXPECT_EQ(model_iml.get(IMETH_BUILTIN_COUNT), methods());  // borrowed, not copied
    EXPECT_EQ(model_iml.find("IEuler"), IMETH_BUILTIN_COUNT);
    EXPECT_EQ(model_iml.find("rk4"), IMETH_RK4);
    EXPECT_TRUE(bftable.sorted);
    const auto* factorial = dynamic_cast<const builtin_plugin*>(bftable.find("factorial"));
    const auto* dotprod = dynamic_cast<const builtin_plugin*>(bftable.find("ArrayDotProd"));
    ASSERT_NE(factorial, nullptr);
    ASSERT_NE(dotprod, nullptr);
    EXPECT_EQ(factorial->fn, functions()[0].func);
    EXPECT_EQ(dotprod->fn, functions()[1].func);
    EXPECT_EQ(dotprod->mask, 3u);
}

// A model that calls both functions and integrates with the plug-in's method gives the same
// rows with generated code and with the interpreter.
TEST(SamplePlugin, ModelsUseItsFunctionsAndMethod)
{
    const platform::DynLib& lib = plugin_library();
    ASSERT_TRUE(lib.IsLoaded());
    if (model_iml.find("IEuler") < 0)
        register_plugin(lib);
    auto rc = run_support::run_both("METHOD IEuler\nINIT r[1..3] = i\nr'[1..3] = -r[i]*factorial(3)/6\n"
                                    "d = arraydotprod(r[*], r[*])\nf = factorial(round(TIME*10))\nSTOPTIME = 1\nDT = 0.1\n",
                                    {"r", "d", "f"});
    ASSERT_EQ(rc->rows.rows, 11);
    EXPECT_FLOAT_EQ(rc->at(0, 4), 1 + 4 + 9);
    EXPECT_FLOAT_EQ(rc->at(10, 5), 3628800);
    // Implicit Euler on r' = -r: r(1) = r(0) / 1.1^10.
    EXPECT_NEAR(rc->at(10, 1), 1 / std::pow(1.1, 10), 1e-5);
}

// The functions' values inside models, the same with generated code and with the interpreter.
TEST(SamplePlugin, ModelValuesMatchTheFunctions)
{
    const platform::DynLib& lib = plugin_library();
    ASSERT_TRUE(lib.IsLoaded());
    if (model_iml.find("IEuler") < 0)
        register_plugin(lib);
    const struct {
        const char* expr;
        double expected;
    } cases[] = {
        {"factorial(5)", 120},  {"factorial(3.9)", 6},  {"factorial(2.7)", 2},
        {"factorial(1)", 1},    {"factorial(0)", 0},    {"factorial(-3)", -3},
        {"arraydotprod(x[*], x[*])", 14}, {"arraydotprod(x[*], y[*])", 4 + 10 + 18},
    };
    std::string text = "x[1..3] = i\ny[1..3] = i + 3\nSTOPTIME = 0\nDT = 1\n";
    std::vector<std::string> outputs;
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        outputs.push_back("v" + std::to_string(k));
        text += outputs.back() + " = " + cases[k].expr + "\n";
    }
    auto rc = run_support::run_both(text, outputs);
    ASSERT_TRUE(rc->ok);
    EXPECT_EQ(rc->info.fp_flags, 0);
    ASSERT_EQ(rc->rows.rows, 1);
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k)
        EXPECT_EQ(rc->at(0, static_cast<int>(k) + 1), cases[k].expected) << cases[k].expr;
}

// Arrays of different lengths give NaN and raise the invalid-operation flag in both modes; with
// stop-on-exception (a model's default) the run ends at the first stop test.
TEST(SamplePlugin, MismatchedArraysInAModelAreAnInvalidOperation)
{
    const platform::DynLib& lib = plugin_library();
    ASSERT_TRUE(lib.IsLoaded());
    if (model_iml.find("IEuler") < 0)
        register_plugin(lib);
    const std::string text = "a[1..3] = i\nb[1..4] = i\nd = arraydotprod(a[*], b[*])\n"
                             "INIT s = 1\ns' = -s\nSTOPTIME = 0.3\nDT = 0.1\n";
    for (bool fast : {true, false}) {
        for (bool stop : {false, true}) {
            SCOPED_TRACE(std::string(fast ? "generated" : "interpreted") + (stop ? ", stopping" : ""));
            run_support::run_case rc(text, {"d"}, fast);
            rc.m->stop_on_exception = stop;
            EXPECT_EQ(rc.run(), !stop);
            ASSERT_EQ(rc.rows.rows, stop ? 1 : 4);
            for (int r = 0; r < rc.rows.rows; ++r)
                EXPECT_TRUE(std::isnan(rc.at(r, 1))) << "row " << r;
            EXPECT_EQ(rc.info.fp_flags, 1);
        }
    }
}

}  // namespace
