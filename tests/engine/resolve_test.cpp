// Resolution: missing equations, cycles, kinds, the three orders, slots and root-finder groups.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "compile_support.h"
#include "symref.h"
#include "groups.h"

using namespace compile_support;

namespace {

TEST(Resolve, MissingEquations)
{
    const compile_support::parse_error_case cases[] = {
        {"DISPLAY q", "Symbol has no defining equation", 8, 1},
        {"x = 1 DISPLAY x, q", "Symbol has no defining equation", 17, 1},
        {"LIMIT q >= 0", "Symbol has no defining equation", 6, 1},
        {"FLOW x = 1", "Symbol's initializer equation is missing", 5, 1},
        {"NEXT x = 1", "Symbol's initializer equation is missing", 5, 1},
        {"INIT x = 1", "Symbol's integrator or next equation is missing", 5, 1},
        {"ROOTI x = x - 1", "Root finder's initial GUESS is missing", 6, 1},
        {"ROOTS x = x - 1", "Root finder's initial GUESS is missing", 6, 1},
        {"GUESS x = 1", "Root finder's ROOTI/ROOTS equation is missing", 6, 1},
        {"GUESS x = 1 ROOTI x = x - 1 LIMIT x >= 0", "root finder requires lower and upper limits", 6, 1},
        {"GUESS x = 1 ROOTI x = x - 1 LIMIT x <= 0", "root finder requires lower and upper limits", 6, 1},
        {"GUESS x[1..2] = 1 ROOTI x[1..2] = x[i] - 1 LIMIT x >= 0 LIMIT x <= 1", "non-scalar root finders not supported",
         6, 1},
    };
    for (const auto& c : cases)
        expect_parse_error(c.text, c.message, c.start, c.length);
}

TEST(Resolve, ReferenceErrors)
{
    const compile_support::parse_error_case cases[] = {
        {"x = k + 1", "k: symbol not found", 4, 1},
        {"y = 2 x = y[1]", "y: cannot use indexing with scalar variable", 10, 4},
        {"x = y[1] DISPLAY y", "y: cannot use indexing with scalar variable", 4, 4},
        {"y[1..2, 1..2] = 0 x = y", "y: must use indexing with array variable", 22, 1},
        {"y[1..2, 1..2] = 0 x = y[1]", "y: array variable requires 2-dimensional indexing", 22, 4},
        {"y[1..2] = 0 x = y[*]", "y: array expression not permitted", 16, 4},
        {"y[k..2] = 0", "k: symbol not found", 2, 1},
        {"LIMIT x >= w x = 1", "w: symbol not found", 11, 1},
        {"y = 2 FLOW y2[1..2] = 0 INIT y2[1..2] = 0 FLOW y2[1..2] = y[i]", "y: cannot use indexing with scalar variable",
         58, 4},
    };
    for (const auto& c : cases)
        expect_parse_error(c.text, c.message, c.start, c.length);
}

TEST(Resolve, CircularDefinitions)
{
    // Placed at the symbol to which the cycle returns.
    expect_parse_error("a = b b = a", "symbol is circularly defined", 0, 1);
    expect_parse_error("a = a", "symbol is circularly defined", 0, 1);
    expect_parse_error("c = 1 a = b + c b = c * a", "symbol is circularly defined", 6, 1);
    expect_parse_error("a = 1 LIMIT a <= a", "symbol is circularly defined", 0, 1);
    expect_parse_error("y[1..a] = 0 a = y[1]", "symbol is circularly defined", 0, 1);
    // An array element of the array being defined is no dependency; a scalar on itself is.
    EXPECT_NO_THROW(compile("y[1] = 1 y[2..5] = y[i - 1] * 2"));
    // Rates read state: a reservoir may read itself and others that read it.
    EXPECT_NO_THROW(compile("INIT x = 1 FLOW x = -k * x k = x / 2"));
    // Through a reservoir's initial value, a cycle is a cycle.
    expect_parse_error("INIT x = k FLOW x = 1 k = x", "symbol is circularly defined", 5, 1);
}

TEST(Resolve, KindsOfSymbols)
{
    const struct {
        const char* text;
        const char* name;
        uint32_t kind;
    } cases[] = {
        {"k = 5", "k", SK_CONVERTER | SK_CONSTANT | SK_PARAMETER},
        {"k = 5 LIMIT k >= 0", "k", SK_CONVERTER | SK_CONSTANT | SK_VARIABLE},
        {"k = 5 j = k * 2", "j", SK_CONVERTER | SK_CONSTANT | SK_VARIABLE},
        {"INIT r = 5 FLOW r = -r", "r", SK_RESERVOIR | SK_INIT | SK_PARAMETER | SK_VARIABLE},
        {"k = 2 INIT r = k FLOW r = -r", "r", SK_RESERVOIR | SK_INIT | SK_VARIABLE},
        {"INIT n = 0 NEXT n = n + 1", "n", SK_DIFFERENCE | SK_INIT | SK_PARAMETER | SK_VARIABLE},
        {"a = TIME * 2", "a", SK_CONVERTER | SK_VARIABLE},
        {"y[1..3] = 2", "y", SK_CONVERTER | SK_CONSTANT | SK_VARIABLE},
        // A graph holds per-run state: constant, but no parameter.
        {"a = GRAPH(1) (0,0) (2,2)", "a", SK_CONVERTER | SK_CONSTANT | SK_VARIABLE},
        {"GUESS x = 1 ROOTI x = x^2 - 2 LIMIT x >= 0 LIMIT x <= 2", "x", SK_GUESS | SK_ROOTI | SK_CONSTANT | SK_VARIABLE},
        {"GUESS x = 1 ROOTS x = x^2 - TIME LIMIT x >= 0 LIMIT x <= 2", "x", SK_GUESS | SK_ROOTS | SK_VARIABLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto m = compile(c.text);
        EXPECT_EQ(sym(*m, c.name).kind & ~(SK_LISTED | SK_PLACED), c.kind | SK_RESOLVED);
    }
}

TEST(Resolve, ParameterValues)
{
    auto m = compile("a = 2 * 3 + 1 b = -a INIT r = 1/0 FLOW r = 1 c = 2^0.5");
    EXPECT_EQ(sym(*m, "a").param(), 7);
    EXPECT_FALSE(sym(*m, "b").has(SK_PARAMETER));
    EXPECT_EQ(sym(*m, "r").param(), 1e13);
    EXPECT_DOUBLE_EQ(sym(*m, "c").param(), std::sqrt(2.0));
}

TEST(Resolve, SlotsAndDataBlockSize)
{
    auto m = compile("a = 1 b = a + 1 INIT r = b FLOW r = a");
    ASSERT_EQ(m->symbols.size(), 12u);
    for (size_t i = 0; i < m->symbols.size(); ++i)
        EXPECT_EQ(m->symbols[i].offset, static_cast<int>(40 + 32 * i));
    EXPECT_EQ(m->data_size, 40 + 32 * 12);

    // Arrays: header, extent and lowest index per dimension, and per part its first element,
    // count and per dimension start, end, step and stride.
    m = compile("y[1..2, 3] = 1 y[2, 1..2] = 2 z = 1 INIT w[1..2] = 0 FLOW w[1..2] = 1 v[1,1,1] = 0 u = 1");
    const symbol& y = sym(*m, "y");
    EXPECT_EQ(sym(*m, "z").offset - y.offset, 20 + 16 + 2 * (32 + 8));
    EXPECT_EQ(sym(*m, "w").offset - sym(*m, "z").offset, 32);
    EXPECT_EQ(sym(*m, "v").offset - sym(*m, "w").offset, 20 + 8 + 2 * 24);
    EXPECT_EQ(sym(*m, "u").offset - sym(*m, "v").offset, 20 + 24 + 56);
    EXPECT_EQ(m->data_size, sym(*m, "u").offset + 32);
}

TEST(Resolve, OrdersOfADampedOscillator)
{
    auto m = compile("k = 4 c = 0.5 x'' = -k*x - c*x' INIT x' = 0 INIT x = 1 e = x'^2 / 2 + k * x^2 / 2");
    EXPECT_EQ(names(m->eval_order), "STARTTIME STOPTIME DT DTMIN DTMAX DTOUT TOLERANCE ROOTTOL TIME k c x x' x'' e");
    EXPECT_EQ(names(m->trial_order), "x x' x''");
    EXPECT_EQ(names(m->step_order), "TIME x x' x'' e");
    EXPECT_EQ(sym(*m, "k").param(), 4);
    EXPECT_EQ(sym(*m, "x").param(), 1);
    EXPECT_EQ(sym(*m, "x'").param(), 0);
    EXPECT_FALSE(sym(*m, "x''").has(SK_PARAMETER));
    EXPECT_TRUE(sym(*m, "x''").has(SK_PLACED));
    EXPECT_FALSE(sym(*m, "e").has(SK_PLACED));
}

TEST(Resolve, TrialOrderFollowsTheRates)
{
    // The rates read g, which reads f; the limits of a reached symbol are followed too.
    auto m = compile("INIT x = 1 FLOW x = g f = x * 2 g = f + h LIMIT g <= lim lim = TIME h = 3 unused = x + 1");
    EXPECT_EQ(names(m->trial_order), "x f TIME lim g");
    EXPECT_EQ(names(m->step_order), "TIME x f lim g unused");
    // NEXT symbols are placed, but what their NEXT expressions read is not.
    m = compile("INIT n = 0 NEXT n = a a = TIME INIT x = 0 FLOW x = n");
    EXPECT_EQ(names(m->trial_order), "n");
}

TEST(Resolve, RootFinderOfOne)
{
    auto m = compile("GUESS x = 1 ROOTI x = x^2 - 2 LIMIT x >= 0 LIMIT x <= 2");
    symbol& x = sym(*m, "x");
    EXPECT_TRUE(x.has(SK_CONSTANT));
    EXPECT_EQ(x.link, nullptr);
    EXPECT_TRUE(x.members.empty());
    EXPECT_EQ(m->group_count, 1);
    ASSERT_TRUE(x.group);
    EXPECT_EQ(x.group->owner, m.get());
    EXPECT_EQ(x.group->count, 1);
    EXPECT_EQ(x.group->unknowns, std::vector<symbol*>{&x});
    EXPECT_TRUE(x.group->dependents.empty());
    EXPECT_EQ(names(m->eval_order).substr(names(m->eval_order).rfind(' ') + 1), "x");
    EXPECT_EQ(names(m->step_order), "TIME");
}

TEST(Resolve, RootFindersFormOneGroup)
{
    auto m = compile("GUESS x = 1 GUESS y = 1 ROOTI x = x + y - 3 ROOTI y = x - y - 1 "
                     "LIMIT x >= 0 LIMIT x <= 5 LIMIT y >= 0 LIMIT y <= 5");
    symbol& x = sym(*m, "x");
    symbol& y = sym(*m, "y");
    EXPECT_EQ(m->group_count, 1);
    EXPECT_EQ(y.link, &x);
    EXPECT_EQ(x.members, std::vector<symbol*>{&y});
    ASSERT_TRUE(x.group);
    EXPECT_FALSE(y.group);
    EXPECT_EQ(x.group->unknowns, (std::vector<symbol*>{&x, &y}));
    EXPECT_EQ(x.group->count, 2);
    EXPECT_EQ(names(m->eval_order), "STARTTIME STOPTIME DT DTMIN DTMAX DTOUT TOLERANCE ROOTTOL TIME x");
}

TEST(Resolve, GroupDependentsAndNesting)
{
    // d lies on the loop of x and becomes a dependent of its group; e reads the group from outside.
    auto m = compile("GUESS x = 1 ROOTS x = d - 3 d = x * x + TIME LIMIT x >= 0 LIMIT x <= 9 e = d + 1 "
                     "INIT r = 0 FLOW r = e");
    symbol& x = sym(*m, "x");
    symbol& d = sym(*m, "d");
    EXPECT_EQ(d.link, &x);
    ASSERT_TRUE(x.group);
    EXPECT_EQ(x.group->unknowns, std::vector<symbol*>{&x});
    EXPECT_EQ(x.group->dependents, std::vector<symbol*>{&d});
    EXPECT_EQ(names(m->eval_order), "STARTTIME STOPTIME DT DTMIN DTMAX DTOUT TOLERANCE ROOTTOL TIME x e r");
    // A step root finder's members leave the step order to the head; the group is one trial entry.
    EXPECT_EQ(names(m->step_order), "TIME x e r");
    EXPECT_EQ(names(m->trial_order), "TIME x e");
    EXPECT_TRUE(d.has(SK_PLACED));

    // A symbol met again through a root finder's loop is processed under it and joins its group.
    m = compile("c = r + 1 GUESS r = 1 ROOTI r = c - 3 LIMIT r >= 0 LIMIT r <= 9");
    symbol& c = sym(*m, "c");
    symbol& r = sym(*m, "r");
    EXPECT_EQ(c.link, &r);
    EXPECT_EQ(r.group->dependents, std::vector<symbol*>{&c});
    EXPECT_EQ(names(m->eval_order), "STARTTIME STOPTIME DT DTMIN DTMAX DTOUT TOLERANCE ROOTTOL TIME r");
}

TEST(Resolve, StatefulNodesRegisterOnceWhenProcessedAgain)
{
    auto m = compile("c = GRAPH(r + 1) (0,0) (9,9) GUESS r = 1 ROOTI r = c - 3 LIMIT r >= 0 LIMIT r <= 9 "
                     "y[1..2] = GRAPH(r) (0,0) (1,1)");
    symbol& c = sym(*m, "c");
    EXPECT_EQ(c.link, &sym(*m, "r"));
    EXPECT_EQ(c.definitions[0].pers.size(), 1u);
    EXPECT_EQ(sym(*m, "y").definitions[0].pers.size(), 1u);
}

TEST(Resolve, RootFinderRules)
{
    expect_parse_error("GUESS x = 1 ROOTI x = y - 1 y = 2 LIMIT x >= 0 LIMIT x <= 3", "root finder doesn't depend on itself",
                       6, 1);
    expect_parse_error("GUESS x = x ROOTI x = x - 1 LIMIT x >= 0 LIMIT x <= 3",
                       "root finder initializer is circularly defined", 6, 1);
    expect_parse_error("GUESS x = 1 ROOTI x = x - 1 LIMIT x >= 0 LIMIT x <= x + 1",
                       "root finder initializer is circularly defined", 6, 1);
    // A step root finder inside an initial root finder's loop: placed at the step root finder.
    expect_parse_error("GUESS x = 1 ROOTI x = y - 1 GUESS y = 1 ROOTS y = x - y LIMIT x >= 0 LIMIT x <= 3 "
                       "LIMIT y >= 0 LIMIT y <= 3",
                       "invalid use of step root finder", 34, 1);
    // A reservoir inside a step root finder's loop: placed at the root finder.
    expect_parse_error("GUESS x = 1 ROOTS x = r - 1 INIT r = x FLOW r = 1 LIMIT x >= 0 LIMIT x <= 3",
                       "invalid use of step root finder", 6, 1);
    // A converter in a step root finder's loop is fine, and so is a step root finder in another's.
    EXPECT_NO_THROW(compile("GUESS x = 1 ROOTS x = y - 1 GUESS y = 1 ROOTS y = x - y LIMIT x >= 0 LIMIT x <= 3 "
                            "LIMIT y >= 0 LIMIT y <= 3"));
}

TEST(Resolve, LongDependencyChains)
{
    // Resolution and placement keep their own stacks: a long chain must not exhaust the real one.
    const int n = 20000;
    std::string text = "INIT a0 = 0 FLOW a0 = a" + std::to_string(n) + " ";
    for (int i = n; i >= 1; --i)
        text += "a" + std::to_string(i) + " = a" + std::to_string(i - 1) + " + 1 ";
    auto m = compile(text);
    EXPECT_EQ(m->symbols.size(), static_cast<size_t>(n + 1 + 9));
    EXPECT_EQ(m->trial_order.size(), static_cast<size_t>(n + 1));
    EXPECT_EQ(m->trial_order.front()->name, "a0");
    EXPECT_EQ(m->trial_order.back()->name, "a" + std::to_string(n));
    EXPECT_EQ(m->eval_order[9]->name, "a0");
    EXPECT_EQ(m->eval_order.back()->name, "a" + std::to_string(n));
}

TEST(Resolve, FailedCompilesLeaveNothingBehind)
{
    // Failures at every stage; the sanitizer build checks that nothing leaks.
    const char* texts[] = {
        "y[1..3] = 2 x = (",                                   // parser
        "y[1..3] = GRAPH(1) (0,0) (1,1) x = y[1] sin = 2",      // symbol table
        "y[1..2] = 1 a = b b = a",                             // resolution
        "k = 1 STOPTIME = k",                                  // system parameters
        "x'' = 1 INIT x' = 0",                                 // missing INIT of a derived symbol
        "GUESS x = 1 ROOTI x = y - 1 y = 2 LIMIT x >= 0 LIMIT x <= 3",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        EXPECT_THROW(compile(t), xerr);
    }
}

}
