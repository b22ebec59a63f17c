// Model compiler: system symbols, statements on symbols with their conflicts, METHOD, RENAME, primes, DT.
#include <gtest/gtest.h>

#include <cmath>

#include "compile_support.h"
#include "placeholder.h"
#include "symref.h"
#include <sstream>
#include <string>
#include <vector>
#include "node_probe.h"
#include "engine/tokenizer.h"
#include "engine/xerr.h"

using namespace compile_support;

namespace {

// Compiling empty text still gives the nine built-in symbols in the order of model::ss_name. Other
// tests rely on that order: they index symbols with the SS_ constants and expect the first user
// symbol at index 9, so inserting a system symbol shifts them too.
TEST(ModelCompile, EmptyModelHasTheNineSystemSymbols)
{
    auto m = compile("");
    ASSERT_EQ(m->symbols.size(), 9u);
    // Eight defaults serve nine symbols: TIME, at index 8, has no constant value, which is why the
    // loop below guards the parameter checks with i < 8.
    const double defaults[8] = {0, 10, 0.02, 1e-6, 1.0, 0, 0.01, 0.001};
    for (int i = 0; i < 9; ++i) {
        const symbol& s = m->symbols[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.name, model::ss_name[i]);
        EXPECT_EQ(m->find(model::ss_name[i]), i);
        EXPECT_EQ(s.dimensions, 0);
        // Start and length stay 0 because the empty text never mentions the symbol; a first
        // mention would fill them in.
        EXPECT_EQ(s.start, 0);
        EXPECT_EQ(s.length, 0);
        // Symbol data begins at byte 40 and each scalar takes 32 bytes: STARTTIME is at 40, TIME
        // at 40 + 32 * 8 = 296, and the data ends at 328, the data_size checked below.
        EXPECT_EQ(s.offset, 40 + 32 * i);
        EXPECT_TRUE(s.has(SK_LISTED));
        if (i < 8) {
            // The kind is compared as a whole, so one extra or missing flag fails here.
            EXPECT_EQ(s.kind, SK_CONVERTER | SK_CONSTANT | SK_PARAMETER | SK_LISTED | SK_RESOLVED);
            EXPECT_EQ(s.param(), defaults[i]);
        }
    }
    // TIME is a reservoir whose initial value reads STARTTIME. It therefore lacks SK_PARAMETER,
    // and param() has to throw instead of handing out a number.
    const symbol& t = m->symbols[model::SS_TIME];
    EXPECT_EQ(t.kind, SK_RESERVOIR | SK_INIT | SK_VARIABLE | SK_LISTED | SK_RESOLVED);
    EXPECT_THROW(t.param(), xerr);
    EXPECT_EQ(m->data_size, 40 + 9 * 32);
    // TIME comes last because its initial value needs STARTTIME evaluated first. The parameters
    // are absent from the trial and step orders, since their values do not change during a run.
    EXPECT_EQ(names(m->eval_order), "STARTTIME STOPTIME DT DTMIN DTMAX DTOUT TOLERANCE ROOTTOL TIME");
    EXPECT_EQ(names(m->trial_order), "");
    EXPECT_EQ(names(m->step_order), "TIME");
    // Index 2 is RK4, the method used when the text has no METHOD statement.
    EXPECT_EQ(m->method, 2);
    EXPECT_TRUE(m->fast_execution);
    EXPECT_TRUE(m->stop_on_exception);
    EXPECT_FALSE(m->custom_dt);
    EXPECT_EQ(m->group_count, 0);
    EXPECT_EQ(m->notifier, nullptr);
    EXPECT_EQ(m->out_columns, nullptr);
    EXPECT_EQ(m->trial_mode, 0);
    EXPECT_EQ(m->client, &host());
}

TEST(ModelCompile, TimeStartsAtStartTimeByIndex)
{
    // The rename comes before the equation, so "t0 = 3" must reach the system symbol and not
    // create a new one.
    auto m = compile("RENAME STARTTIME = t0 t0 = 3");
    const symbol& t = m->symbols[model::SS_TIME];
    auto* init = dynamic_cast<isnode*>(t.definition());
    ASSERT_NE(init, nullptr);
    // The generated initial value carries no name and is bound to the symbol directly. A lookup by
    // the name STARTTIME would fail here, because that name is gone after the rename.
    EXPECT_TRUE(init->name.empty());
    EXPECT_EQ(init->sym, &m->symbols[model::SS_STARTTIME]);
    // A rate of 1 makes TIME advance by exactly the step size.
    EXPECT_EQ(t.rate()->eval(), 1);
    EXPECT_EQ(m->symbols[0].param(), 3);
}

// A later plain equation for a scalar replaces the earlier one, and in the same way an equation
// for a system symbol replaces its default. Array equations behave differently: they append parts.
TEST(ModelCompile, LaterEquationsOverrideEarlierOnes)
{
    auto m = compile("x = 1 x = 2 STOPTIME = 20 DT = 0.5");
    EXPECT_EQ(sym(*m, "x").param(), 2);
    EXPECT_EQ(m->symbols[model::SS_STOPTIME].param(), 20);
    EXPECT_EQ(m->symbols[model::SS_DT].param(), 0.5);
    // A constant expression that reads no symbol is a parameter too.
    m = compile("STOPTIME = 2 * 3 + 1");
    EXPECT_EQ(m->symbols[model::SS_STOPTIME].param(), 7);
}

TEST(ModelCompile, NamesIgnoreCaseAndKeepTheFirstSpelling)
{
    // System symbols already have a spelling, so "Time" does not change "TIME", while the user
    // symbol keeps "Speed" from its first mention. The place is also that of the first mention:
    // "Time" at 8, not "time" at 21.
    auto m = compile("DISPLAY Time DISPLAY time Speed = 1 DISPLAY SPEED");
    ASSERT_EQ(m->symbols.size(), 10u);
    EXPECT_EQ(m->symbols[model::SS_TIME].name, "TIME");
    EXPECT_EQ(m->symbols[model::SS_TIME].start, 8);
    EXPECT_EQ(m->symbols[model::SS_TIME].length, 4);
    EXPECT_EQ(m->symbols[9].name, "Speed");
    EXPECT_EQ(m->find("speed"), 9);
    EXPECT_EQ(m->find("nothing"), -1);
}

// Each error is placed on the name in the equation that causes the conflict, not on the earlier
// definition. In "x = 2 GUESS x = 1" the second x is at 12.
TEST(ModelCompile, ConflictingDefinitions)
{
    const compile_support::parse_error_case cases[] = {
        {"INIT x = 1 FLOW x = 2 NEXT x = 3", "x is already defined as a reservoir", 27, 1},
        {"x = 2 GUESS x = 1", "x is already defined as a converter", 12, 1},
        {"x = 2 INIT x = 1", "x is already defined as a converter", 11, 1},
        {"FLOW x = 1 x = 1", "x is already defined as a reservoir", 11, 1},
        {"NEXT x = 1 FLOW x = 1", "x is already defined as a difference equation", 16, 1},
        {"GUESS x = 1 x = 1", "x is already defined as a root finder", 12, 1},
        {"GUESS x = 1 ROOTI x = 1 FLOW x = 1", "x is already defined as a root finder", 29, 1},
        {"ROOTI x = 1 ROOTS x = 1", "x is already defined as an initial root finder", 18, 1},
        {"ROOTS x = 1 ROOTI x = 1", "x is already defined as a step root finder", 18, 1},
        {"INIT x = 1 GUESS x = 1", "x is already defined as a reservoir or difference equation", 17, 1},
        {"INIT x = 1 ROOTS x = 1", "x is already defined as a reservoir or difference equation", 17, 1},
        {"y[1] = 1 y = 2", "y is already defined as a 1-dimensional array", 9, 1},
        {"y = 2 y[1] = 1", "y is already defined as a scalar", 6, 1},
        {"y[1,2] = 1 y[1] = 1", "y is already defined as a 2-dimensional array", 11, 1},
        {"y[1,1,1,1] = 0", "y cannot have more than three dimensions", 0, 1},
        {"sin = 3", "sin is a built-in function, so it cannot be used as a symbol name", 0, 3},
        {"x = 1 LIMIT Step >= 0", "Step is a built-in function, so it cannot be used as a symbol name", 12, 4},
    };
    // The wording follows what is known so far: after INIT alone the symbol may still become a
    // reservoir or a difference equation, so a following GUESS names both. Once FLOW or NEXT is
    // seen, the message names the one kind.
    for (const auto& c : cases)
        expect_parse_error(c.text, c.message, c.start, c.length);
}

TEST(ModelCompile, EquationsThatMayCoexist)
{
    // INIT pairs with FLOW or with NEXT, and GUESS with ROOTI. LIMIT and DISPLAY add to a symbol
    // without changing its role, so they may follow any of these here.
    auto m = compile("INIT r = 1 FLOW r = 2 INIT n = 0 NEXT n = n + 1 "
                     "GUESS g = 1 ROOTI g = g - 1 GUESS g = 0.5 LIMIT g >= 0 LIMIT g <= 2 LIMIT g <= 3 "
                     "DISPLAY r LIMIT r >= 0");
    // The mask keeps the bits that give the symbol's role and drops flags such as SK_LISTED, which
    // "DISPLAY r" sets.
    EXPECT_EQ(sym(*m, "r").kind & 0x7F, SK_RESERVOIR | SK_INIT);
    EXPECT_EQ(sym(*m, "n").kind & 0x7F, SK_DIFFERENCE | SK_INIT);
    symbol& g = sym(*m, "g");
    EXPECT_EQ(g.kind & 0x7F, SK_GUESS | SK_ROOTI);
    // The later GUESS and the later upper limit replace the earlier ones.
    EXPECT_EQ(g.definition()->eval(), 0.5);
    EXPECT_EQ(g.upper->eval(), 3);
    EXPECT_EQ(g.definitions.size(), 1u);
}

// Equations for an array add up instead of replacing each other, because each one may cover other
// elements. A range and a single index are told apart by whether the entry has an upper bound.
TEST(ModelCompile, ArrayEquationsAppendParts)
{
    auto m = compile("y[1..2] = 1 y[3] = 2 INIT z[1..3] = 0 FLOW z[1..3] = 1");
    symbol& y = sym(*m, "y");
    EXPECT_EQ(y.dimensions, 1);
    ASSERT_EQ(y.definitions.size(), 2u);
    // "1..2" has both bounds; the "3" of the second part is a single index, so its upper holder is
    // empty.
    EXPECT_TRUE(y.definitions[0].ranges[0].upper);
    EXPECT_FALSE(y.definitions[1].ranges[0].upper);
    symbol& z = sym(*m, "z");
    EXPECT_EQ(z.definitions.size(), 1u);
    EXPECT_EQ(z.rates.size(), 1u);
    // Header, one dimension, one part record per part.
    EXPECT_EQ(z.offset - y.offset, 20 + 8 + 2 * 24);
    // For z the definition and the rate each take one part record, so z also needs 20 + 8 + 2 * 24
    // = 76 bytes. Being the last symbol, it marks the end of the data.
    EXPECT_EQ(m->data_size, z.offset + 20 + 8 + 2 * 24);
}

// The numbers are positions in model::iml, so reordering that list changes what a compiled model
// runs. Names match in any case, and the last METHOD statement wins.
TEST(ModelCompile, MethodStatements)
{
    EXPECT_EQ(compile("METHOD Euler")->method, 0);
    EXPECT_EQ(compile("METHOD RK2")->method, 1);
    EXPECT_EQ(compile("METHOD rk4")->method, 2);
    EXPECT_EQ(compile("METHOD Auto")->method, 3);
    EXPECT_EQ(compile("METHOD stiff METHOD euler")->method, 0);
    expect_parse_error("x = 1 METHOD foo", "foo is not a valid integration method name", 13, 3);
    EXPECT_EQ(model::iml.find("STIFF"), 4);
    // An unknown name gives -1, which the compiler turns into the error above, placed on the name
    // at 13.
    EXPECT_EQ(model::iml.find("rk5"), -1);
}

TEST(ModelCompile, RenameSystemSymbols)
{
    // A rename affects the text after it: "T * 2" reads TIME, and "h = 0.25" defines DT instead of
    // adding a symbol h.
    auto m = compile("RENAME TIME = T x = T * 2 RENAME DT = h h = 0.25");
    EXPECT_EQ(m->symbols[model::SS_TIME].name, "T");
    EXPECT_EQ(m->symbols[model::SS_DT].name, "h");
    EXPECT_EQ(m->find("TIME"), -1);
    EXPECT_EQ(m->find("t"), model::SS_TIME);
    EXPECT_EQ(m->symbols[model::SS_DT].param(), 0.25);
    // Goes down to the left operand of "T * 2" to check that the reference is bound to the TIME
    // symbol itself, not just to something of the same name.
    auto* ref = dynamic_cast<isnode*>(dynamic_cast<fnode_mul*>(sym(*m, "x").definition())->a.get());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->sym, &m->symbols[model::SS_TIME]);
    // A renamed system symbol keeps its place of first mention (none here).
    EXPECT_EQ(m->symbols[model::SS_TIME].length, 0);

    // TIME is no longer known after its rename.
    expect_parse_error("RENAME TIME = T x = TIME", "TIME: symbol not found", 20, 4);
    // The new name must not belong to another symbol, and the comparison ignores case: "X"
    // collides with the user's "x" in the next check.
    expect_parse_error("RENAME TIME = T RENAME DT = T", "Name already used", 28, 1);
    expect_parse_error("x = 1 RENAME DT = X", "Name already used", 18, 1);
    expect_parse_error("RENAME DT = sin", "Built-in function names cannot be used as symbol names", 12, 3);
    // An existing user symbol and an unknown name get the same refusal; they differ in the name
    // and place reported.
    expect_parse_error("x = 1 RENAME x = y",
                       "x cannot be renamed; only built-in symbols such as TIME and DT can be renamed", 13, 1);
    expect_parse_error("RENAME foo = y",
                       "foo cannot be renamed; only built-in symbols such as TIME and DT can be renamed", 7, 3);
    // The renamed time symbol still cannot be redefined.
    expect_parse_error("RENAME TIME = T T = 3", "T cannot be redefined", 16, 1);
}

TEST(ModelCompile, SystemSymbolRules)
{
    // Messages repeat the name as the equation spells it ("time", "Time"), not the stored "TIME".
    expect_parse_error("LIMIT DT >= 0", "DT cannot appear in a limit equation", 6, 2);
    expect_parse_error("LIMIT time <= 1", "time cannot appear in a limit equation", 6, 4);
    expect_parse_error("TIME = 3", "TIME cannot be redefined", 0, 4);
    expect_parse_error("INIT Time = 1", "Time cannot be redefined", 5, 4);
    expect_parse_error("FLOW TIME = 2", "TIME cannot be redefined", 5, 4);
    // Displaying TIME defines nothing, so it is allowed.
    EXPECT_NO_THROW(compile("DISPLAY TIME"));

    // Reading any symbol disqualifies the expression, even a constant one: k is 5, yet STOPTIME =
    // k is refused. The error is placed on the expression at 17, not on STOPTIME at 6.
    expect_parse_error("k = 5 STOPTIME = k", "System parameter must be defined with a constant expression", 17, 1);
    expect_parse_error("DT = TIME", "System parameter must be defined with a constant expression", 5, 4);
    // A tolerance is held to the same rule, and the earlier valid DTOUT equation does not get in
    // the way of the place reported, 41.
    expect_parse_error("DTOUT = 1 LIMIT x >= 0 x = 2 TOLERANCE = x",
                       "System parameter must be defined with a constant expression", 41, 1);
}

TEST(ModelCompile, TimeStepChecks)
{
    // DT may be a plain constant or a difference equation of the IF form, but not a reservoir or
    // root finder. The place is that of DT's first mention, not of the equation that completes the
    // pair.
    expect_parse_error("INIT DT = 1 FLOW DT = 1", "DT cannot be defined as a reservoir or root finder", 5, 2);
    expect_parse_error("GUESS dt = 1 ROOTI dt = dt - 1", "DT cannot be defined as a reservoir or root finder", 6, 2);
    // The message names DT whatever the symbol is called now.
    expect_parse_error("RENAME DT = h INIT h = 1 FLOW h = 1", "DT cannot be defined as a reservoir or root finder", 19, 1);
    // The error covers the whole right-hand side: "DT*2" starts at 24 and is 4 characters long.
    expect_parse_error("INIT DT = 0.1 NEXT DT = DT*2",
                       "Custom DT expression must be in the form: NEXT DT = IF <ok> THEN <next_dt> ELSE <retry_dt>", 24,
                       4);

    auto m = compile("INIT DT = 0.1 x = 1 NEXT DT = IF x > 0 THEN DT*2 ELSE DT/2");
    const symbol& dt = m->symbols[model::SS_DT];
    EXPECT_TRUE(m->custom_dt);
    EXPECT_TRUE(dt.has(SK_CUSTOM_DT));
    EXPECT_TRUE(dt.has(SK_DIFFERENCE | SK_INIT));
    // With INIT present, DT is a difference equation and must not also count as a converter; the
    // case without INIT below keeps the converter flag.
    EXPECT_FALSE(dt.has(SK_CONVERTER));
    // The initial value is a constant, so it can still be read as a parameter although DT changes
    // during the run.
    EXPECT_EQ(dt.param(), 0.1);
    // The custom time step is in no order that the step and trial functions walk.
    EXPECT_EQ(names(m->step_order), "TIME");

    // Without INIT the custom time step starts at the default, and what reads it is not constant.
    m = compile("NEXT DT = IF 1 THEN DT*2 ELSE DT/2 a = DT * 2");
    const symbol& dt2 = m->symbols[model::SS_DT];
    EXPECT_TRUE(dt2.has(SK_CONVERTER | SK_CUSTOM_DT));
    EXPECT_FALSE(dt2.has(SK_CONSTANT));
    EXPECT_EQ(dt2.definition()->eval(), 0.02);
    // DT may now change from step to step, so "a" has to be computed again in each step. It
    // appears in the step order after TIME; treated as a constant it would keep the value 0.04
    // from the first DT.
    EXPECT_FALSE(sym(*m, "a").has(SK_CONSTANT));
    EXPECT_EQ(names(m->step_order), "TIME a");

    // A plain or INIT definition of DT keeps the default away.
    m = compile("DT = 0.1");
    EXPECT_EQ(m->symbols[model::SS_DT].definitions.size(), 1u);
}

TEST(ModelCompile, PrimeNotation)
{
    // One equation for x'' expands into a chain: x'' is a converter, x' a reservoir with rate x'',
    // and x a reservoir with rate x'. The INIT equations for x' and x may come later in the text.
    auto m = compile("x'' = -x INIT x' = 0 INIT x = 1");
    symbol& x2 = sym(*m, "x''");
    symbol& x1 = sym(*m, "x'");
    symbol& x = sym(*m, "x");
    EXPECT_EQ(x2.kind & 0x7F, SK_CONVERTER);
    EXPECT_EQ(x1.kind & 0x7F, SK_RESERVOIR | SK_INIT);
    EXPECT_EQ(x.kind & 0x7F, SK_RESERVOIR | SK_INIT);
    // The derived symbols take the primed name's place.
    EXPECT_EQ(x1.start, 0);
    EXPECT_EQ(x1.length, 3);
    auto* r1 = dynamic_cast<isnode*>(x1.rate());
    auto* r0 = dynamic_cast<isnode*>(x.rate());
    ASSERT_NE(r1, nullptr);
    ASSERT_NE(r0, nullptr);
    EXPECT_EQ(r1->sym, &x2);
    EXPECT_EQ(r0->sym, &x1);
    // The generated reference stands nowhere in the text, which a start of -1 marks.
    EXPECT_EQ(r0->start, -1);

    // The symbol lacking INIT is the derived x. As it took the place of the primed name, the error
    // lands on "x'" with length 2.
    expect_parse_error("x' = 1", "Symbol's initializer equation is missing", 0, 2);
    expect_parse_error("NEXT x' = 1", "x' is not a valid definition: prime notation can only be used in regular equations",
                       5, 2);
    expect_parse_error("LIMIT v' >= 0", "v' is not a valid definition: prime notation can only be used in regular equations",
                       6, 2);
    // A rate for TIME through a primed name is refused like any other equation for it.
    expect_parse_error("TIME' = 1", "TIME cannot be redefined", 0, 5);
}

TEST(ModelCompile, PrimeNotationOnArrays)
{
    // The primed array gives v a rate for the same elements: over v[1..3, 2] it reads v'[i, 2].
    auto m = compile("v'[1..3, 2] = -v[i, 2] INIT v[1..3, 2] = 1");
    symbol& v1 = sym(*m, "v'");
    symbol& v = sym(*m, "v");
    EXPECT_EQ(v1.dimensions, 2);
    EXPECT_EQ(v.dimensions, 2);
    ASSERT_EQ(v.rates.size(), 1u);
    auto* ref = dynamic_cast<ixnode*>(v.rate());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->sym, &v1);
    ASSERT_EQ(ref->index.size(), 2u);
    // The first dimension is a range, so the rate must refer to the current element through a loop
    // index.
    EXPECT_NE(dynamic_cast<fnode_index*>(ref->index[0].get()), nullptr);
    // A single index is the entry itself, borrowed from the record that owns it.
    EXPECT_FALSE(ref->index[1].owned);
    EXPECT_EQ(ref->index[1].get(), v1.definitions[0].ranges[1].lower.get());
    // The rate part has the same entries as the primed definition.
    EXPECT_EQ(v.rates[0].ranges[0].lower.get(), v1.definitions[0].ranges[0].lower.get());
    // The rate borrows its range entries, so the definitions of v' must live as long as the rates
    // of v. If both owned them, they would be freed twice.
    EXPECT_FALSE(v.rates[0].ranges[0].lower.owned);
}

// As soon as the text has a DISPLAY, user symbols it does not name are no longer listed, while
// system symbols such as DTOUT stay listed. Without DISPLAY, a and b are both listed.
TEST(ModelCompile, DisplayListsOnlyWhatItNames)
{
    auto m = compile("a = 1 b = a DISPLAY b");
    EXPECT_FALSE(sym(*m, "a").has(SK_LISTED));
    EXPECT_TRUE(sym(*m, "b").has(SK_LISTED));
    EXPECT_TRUE(m->symbols[model::SS_DTOUT].has(SK_LISTED));
    m = compile("a = 1 b = a");
    EXPECT_TRUE(sym(*m, "a").has(SK_LISTED));
    EXPECT_TRUE(sym(*m, "b").has(SK_LISTED));
}

TEST(ModelCompile, ParameterAccess)
{
    // "2^10" is folded to 1024, so the initial value of r is a parameter even though r itself
    // varies.
    auto m = compile("INIT r = 2^10 FLOW r = -r a = r * 2");
    symbol& r = sym(*m, "r");
    EXPECT_EQ(r.param(), 1024);
    // param() returns a reference, so assigning to it changes the stored initial value.
    r.param() = 3;
    EXPECT_EQ(r.param(), 3);
    try {
        // The equation of "a" reads r, so there is no single constant to hand out.
        sym(*m, "a").param();
        ADD_FAILURE();
    } catch (const xerr& e) {
        EXPECT_EQ(e.message, "symbol is not a parameter");
    }
}

// Element calls are taken apart by the definition that holds them.
class ElementDefinitions : public ::testing::Test {
protected:
    // These tests feed a symbol by hand, without any source text, and give it the name x at start
    // 0 with length 1.
    ElementDefinitions() : s(nullptr, "x", 0, 1) {}

    // Builds one statement for x and passes it to add_equation. The expression becomes the
    // statement's, so callers pass a fresh node, or null for DISPLAY. Each requested range is
    // 1..3.
    void add(int kind, enode* e, int ranges = 0)
    {
        statement st;
        st.kind = kind;
        st.lhs.name = "x";
        st.lhs.start = 0;
        st.lhs.length = 1;
        for (int i = 0; i < ranges; ++i) {
            index_range r;
            r.lower.reset(new cnode(1));
            r.upper.reset(new cnode(3));
            st.lhs.ranges.push_back(std::move(r));
        }
        st.expr.reset(e);
        s.add_equation(st);
        // On success the symbol must have taken the expression and the ownership of the range
        // entries. The statement is destroyed on return and would otherwise free nodes the symbol
        // still uses.
        EXPECT_FALSE(st.expr);
        EXPECT_TRUE(st.lhs.ranges.empty() || !st.lhs.ranges[0].lower.owned);
    }

    // Expects the equation to be refused with a placed error on x. Any other exception type
    // escapes and fails the test.
    void expect_refused(int kind, const std::string& message)
    {
        try {
            add(kind, new cnode(1));
            ADD_FAILURE() << "accepted kind " << kind;
        } catch (const xerr_parse& e) {
            EXPECT_EQ(e.message, message);
            EXPECT_EQ(e.start, 0);
            EXPECT_EQ(e.length, 1);
        }
    }

    static fnode_placeholder* element(int which)
    {
        // A queue has no flow argument, so its holder stays empty. The other elements get flow 2,
        // and each gets 1 as first argument, so the tests can tell where each argument ends up.
        eholder flow;
        if (which != ELEMENT_QUEUE)
            flow.reset(new cnode(2));
        return new fnode_placeholder(which, eholder(new cnode(1)), std::move(flow), 4, 10);
    }

    symbol s;
};

TEST_F(ElementDefinitions, ConveyorAndOvenBecomeReservoirs)
{
    for (int which : {ELEMENT_CONVEYOR, ELEMENT_OVEN}) {
        // A fresh symbol for each element; otherwise the oven would meet the conveyor's definition
        // and be refused.
        s = symbol(nullptr, "x", 0, 1);
        add(ST_PLAIN, element(which), 1);
        EXPECT_EQ(s.kind, SK_RESERVOIR | SK_INIT);
        ASSERT_EQ(s.definitions.size(), 1u);
        ASSERT_EQ(s.rates.size(), 1u);
        // The call is taken apart: its first argument, 1, becomes the initial value and its flow,
        // 2, becomes the rate.
        EXPECT_EQ(s.definition()->eval(), 1);
        EXPECT_EQ(s.rate()->eval(), 2);
        EXPECT_EQ(s.definitions[0].element, which);
        // Both parts have the statement's index entries; the rate part borrows them.
        EXPECT_TRUE(s.definitions[0].ranges[0].lower.owned);
        EXPECT_FALSE(s.rates[0].ranges[0].lower.owned);
        EXPECT_EQ(s.rates[0].ranges[0].upper.get(), s.definitions[0].ranges[0].upper.get());
        const std::string word = which == ELEMENT_CONVEYOR ? "a conveyor" : "an oven";
        // One symbol serves the whole loop, so a refused equation must leave it as it was for the
        // next kind to get the same message.
        for (int kind : {ST_INIT, ST_RATE, ST_NEXT, ST_GUESS, ST_ROOTI, ST_ROOTS})
            expect_refused(kind, "x is already defined as " + word);
        // A plain equation is checked against the symbol's role first, so the message says
        // reservoir and does not name the element.
        expect_refused(ST_PLAIN, "x is already defined as a reservoir");
    }
}

TEST_F(ElementDefinitions, QueueBecomesAConverter)
{
    add(ST_PLAIN, element(ELEMENT_QUEUE));
    EXPECT_EQ(s.kind, SK_CONVERTER);
    EXPECT_EQ(s.definitions[0].element, ELEMENT_QUEUE);
    // Unlike a conveyor or oven, a queue has no flow to turn into a rate, so it stays a converter.
    EXPECT_TRUE(s.rates.empty());
    for (int kind : {ST_RATE, ST_NEXT, ST_GUESS, ST_ROOTI, ST_ROOTS})
        expect_refused(kind, "x is already defined as a queue");
    // INIT is checked against the role, so here the message says converter where the kinds above
    // say queue.
    expect_refused(ST_INIT, "x is already defined as a converter");
    // A later plain equation replaces the queue.
    add(ST_PLAIN, new cnode(5));
    // The element mark must go together with the old definition, or the constant 5 would still
    // count as a queue.
    EXPECT_EQ(s.definitions[0].element, ELEMENT_NONE);
    EXPECT_EQ(s.definition()->eval(), 5);
}

TEST_F(ElementDefinitions, ElementsCannotRedefine)
{
    add(ST_DISPLAY, nullptr);   // listing first is no conflict
    add(ST_PLAIN, new cnode(3));
    try {
        // The reverse of replacing a queue by a plain equation is refused: an element cannot take
        // over a symbol that already has a definition, be it a plain equation or, as below, an
        // INIT.
        add(ST_PLAIN, element(ELEMENT_OVEN));
        ADD_FAILURE();
    } catch (const xerr_parse& e) {
        EXPECT_EQ(e.message, "x cannot be redefined as an oven");
    }
    s = symbol(nullptr, "x", 0, 1);
    add(ST_DISPLAY, nullptr);
    add(ST_PLAIN, element(ELEMENT_QUEUE));
    EXPECT_EQ(s.kind, SK_LISTED | SK_CONVERTER);
    s = symbol(nullptr, "x", 0, 1);
    add(ST_INIT, new cnode(0));
    try {
        add(ST_PLAIN, element(ELEMENT_CONVEYOR));
        ADD_FAILURE();
    } catch (const xerr_parse& e) {
        EXPECT_EQ(e.message, "x cannot be redefined as a conveyor");
    }
}

TEST_F(ElementDefinitions, OtherStatementKinds)
{
    add(ST_LIMIT_GE, new cnode(1));
    add(ST_LIMIT_GE, new cnode(2));
    add(ST_LIMIT_LE, new cnode(3));
    // A later limit replaces the earlier one on the same side: the lower limit is 2, not 1.
    EXPECT_EQ(s.lower->eval(), 2);
    EXPECT_EQ(s.upper->eval(), 3);
    // Limits alone give the symbol no role and do not settle its dimensions, which stay at -1
    // until something defines it.
    EXPECT_EQ(s.kind, 0u);
    EXPECT_EQ(s.dimensions, -1);
    add(ST_DISPLAY, nullptr);
    EXPECT_EQ(s.kind, SK_LISTED);
    // METHOD defines no symbol, so reaching add_equation with it is an internal error. It must
    // come as a plain xerr without a place, hence the xerr_parse handler ahead of the general one:
    // handlers are tried in order.
    statement st;
    st.kind = ST_METHOD;
    try {
        s.add_equation(st);
        ADD_FAILURE();
    } catch (const xerr_parse&) {
        ADD_FAILURE() << "placed";
    } catch (const xerr& e) {
        EXPECT_EQ(e.message, "internal error in add_equation");
    }
}

}

// ---- Loop-index nodes and the compiler's rules for further symbols, renames and primes
namespace compile_rules {

using namespace compile_support;

namespace {

TEST(LoopIndexEdges, UnresolvedIndexIsAPositionedError)
{
    // A bare loop index has no value until an array equation gives it one. The error points at the
    // "j" at position 2.
    eholder t = parse_text("  j", 2);
    ASSERT_NE(dynamic_cast<fnode_index*>(t.get()), nullptr);
    try {
        t->eval();
        ADD_FAILURE();
    } catch (const xerr_parse& e) {
        EXPECT_STREQ(e.what(), "index not resolved");
        EXPECT_EQ(e.start, 2);
        EXPECT_EQ(e.length, 1);
    }
    // An index node made without a place can only report a plain xerr, as there is no text to
    // point at.
    fnode_index hidden(0);
    try {
        hidden.eval();
        ADD_FAILURE();
    } catch (const xerr_parse&) {
        ADD_FAILURE() << "placed";
    } catch (const xerr& e) {
        EXPECT_STREQ(e.what(), "index not resolved");
    }
}

// RANDOM gives a new value on each evaluation, so anything containing it, or reading a symbol that
// does, must lose the constant and parameter flags. A value folded once would freeze the random
// sequence.
TEST(CompileEdges, KindsOfFurtherSymbols)
{
    const struct {
        const char* text;
        const char* name;
        uint32_t kind;
    } cases[] = {
        // Stateful: neither constant nor a parameter.
        {"a = RANDOM(0, 1)", "a", SK_CONVERTER | SK_VARIABLE},
        {"a = 2 + random(0, 1, 7)", "a", SK_CONVERTER | SK_VARIABLE},
        {"a = 1 b = a + RANDOM(0, 1)", "b", SK_CONVERTER | SK_VARIABLE},
        // What reads a stateful symbol is not constant either.
        {"a = RANDOM(0, 1) b = a * 2", "b", SK_CONVERTER | SK_VARIABLE},
        // A plain equation and a DISPLAY for the same symbol.
        {"DISPLAY q q = 3", "q", SK_CONVERTER | SK_CONSTANT | SK_PARAMETER | SK_LISTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto m = compile(c.text);
        // SK_LISTED is left out of the comparison because symbols are listed by default when the
        // text has no DISPLAY; it is checked below just where a case asks for it. SK_RESOLVED is
        // added, as it is set once compiling is done.
        EXPECT_EQ(sym(*m, c.name).kind & ~(SK_LISTED | SK_PLACED), (c.kind & ~SK_LISTED) | SK_RESOLVED);
        if (c.kind & SK_LISTED) {
            EXPECT_TRUE(sym(*m, c.name).has(SK_LISTED));
        }
    }
    EXPECT_THROW(sym(*compile("a = RANDOM(0, 1)"), "a").param(), xerr);
}

TEST(CompileEdges, FurtherSymbolAndRenameErrors)
{
    // Some of these are found while reading and others on the finished model. "ROOTS DT = 1 GUESS
    // DT = 1" is reported at DT's first mention, 6, not at the GUESS. "tend = k" fails at 30
    // although k is defined later as the constant 1.
    const compile_support::parse_error_case cases[] = {
        // Names are unique whatever their case: the new name is the symbol itself.
        {"RENAME TIME = time", "Name already used", 14, 4},
        {"RENAME DT = Dt", "Name already used", 12, 2},
        // The old name is looked up case-insensitively, and a renamed symbol may be renamed again.
        {"RENAME stoptime = tend tend = k k = 1", "System parameter must be defined with a constant expression", 30, 1},
        {"RENAME TIME = T RENAME T = TIME2 x = T", "T: symbol not found", 37, 1},
        {"GRAPH = 1", "expect 'identifier'", 0, 5},
        {"Init = 1", "expect 'identifier'", 5, 1},
        {"pi = 3", "pi is a built-in function, so it cannot be used as a symbol name", 0, 2},
        {"INIT Delay = 1", "Delay is a built-in function, so it cannot be used as a symbol name", 5, 5},
        {"DISPLAY a, MAX", "MAX is a built-in function, so it cannot be used as a symbol name", 11, 3},
        {"x = 1 RENAME DT = Queue", "Built-in function names cannot be used as symbol names", 18, 5},
        {"METHOD rk4 METHOD RK45", "RK45 is not a valid integration method name", 18, 4},
        {"LIMIT STARTTIME >= 0", "STARTTIME cannot appear in a limit equation", 6, 9},
        {"NEXT TIME = 1", "TIME cannot be redefined", 5, 4},
        {"GUESS TIME = 1", "TIME cannot be redefined", 6, 4},
        {"ROOTS DT = 1 GUESS DT = 1", "DT cannot be defined as a reservoir or root finder", 6, 2},
        {"STOPTIME = RANDOM(0, 1)", "System parameter must be defined with a constant expression", 11, 12},
        {"DTMIN = GRAPH(1) (0,0) (1,1)", "System parameter must be defined with a constant expression", 8, 20},
    };
    for (const auto& c : cases)
        expect_parse_error(c.text, c.message, c.start, c.length);
}

}

namespace {

// Fixes the order of two checks on a primed name: the conflict with earlier equations comes first,
// then the rule on prime notation. Swapping them would change the message in the first two cases.
TEST(CompileEdges, PrimeRuleComesAfterTheEquationIsAttached)
{
    const compile_support::parse_error_case cases[] = {
        // The equation's own conflict is found first.
        {"x' = 1 NEXT x' = 2", "x' is already defined as a converter", 12, 2},
        {"INIT v' = 1 GUESS v' = 2", "v' is already defined as a reservoir or difference equation", 18, 2},
        // Otherwise the prime rule refuses every kind but plain equations and INIT.
        {"x' = 1 LIMIT x' >= 0", "x' is not a valid definition: prime notation can only be used in regular equations", 13,
         2},
        {"x' = -x INIT x = 1 DISPLAY x'",
         "x' is not a valid definition: prime notation can only be used in regular equations", 27, 2},
        {"GUESS x' = 1", "x' is not a valid definition: prime notation can only be used in regular equations", 6, 2},
        {"ROOTS x'' = 1", "x'' is not a valid definition: prime notation can only be used in regular equations", 6, 3},
    };
    for (const auto& c : cases)
        expect_parse_error(c.text, c.message, c.start, c.length);
    // INIT of a primed name is no expansion: the primed symbol just gets its initial value.
    auto m = compile("x'' = -x INIT x' = 2 INIT x = 1");
    // x' is a reservoir whose rate is x'', and its parameter is the initial value 2 from its own
    // INIT.
    EXPECT_EQ(sym(*m, "x'").param(), 2);
}

}

}  // namespace compile_rules
