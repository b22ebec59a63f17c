// Symbol-reference nodes bound to a compiled model: binding, values in trial mode, elements, loop indices.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "arrays.h"
#include "compile_support.h"
#include "engine/parser.h"
#include "symref.h"
#include "engine/tokenizer.h"

using namespace compile_support;

namespace {

scalar_slot& slot_of(symbol& s) { return *reinterpret_cast<scalar_slot*>(s.slot()); }

// An expression typed against a compiled model (as the program's fields do).
struct typed {
    typed(model& m, const std::string& text) : in(text), tz(in), p(&tz)
    {
        e.reset(p.parse_expr());
        e->resolve(&m, &deps, nullptr, nullptr);
    }
    std::istringstream in;
    tokenizer tz;
    parser p;
    eholder e;
    std::vector<symbol*> deps;
};

TEST(SymrefModel, ValuesReadTrialValuesInTrialMode)
{
    auto m = compile("k = 5 c = 3 LIMIT c >= 0 INIT r = 1 FLOW r = -r NEXT DT = IF 1 THEN DT ELSE DT");
    typed e(*m, "k * 1000 + c * 100 + r * 10 + DT");
    EXPECT_EQ(names(e.deps), "k c r DT");
    slot_of(sym(*m, "k")).value = 1;
    slot_of(sym(*m, "k")).next = 2;
    slot_of(sym(*m, "c")).value = 1;
    slot_of(sym(*m, "c")).next = 2;
    slot_of(sym(*m, "r")).value = 1;
    slot_of(sym(*m, "r")).next = 2;
    slot_of(m->symbols[model::SS_DT]).value = 1;
    slot_of(m->symbols[model::SS_DT]).next = 2;
    EXPECT_EQ(e.e->eval(), 1111);
    // Constants (k, c) and the custom time step keep their values; r reads its trial value.
    m->trial_mode = 1;
    EXPECT_EQ(e.e->eval(), 1121);
    m->trial_mode = 0;
    EXPECT_EQ(e.e->eval(), 1111);
}

TEST(SymrefModel, ElementsAndTrialElements)
{
    auto m = compile("INIT y[1..3] = 0 FLOW y[1..3] = 1 c[0..1] = 7");
    symbol& y = sym(*m, "y");
    layout_array(y);
    layout_array(sym(*m, "c"));
    auto* h = reinterpret_cast<array_header*>(y.slot());
    for (int i = 0; i < 3; ++i) {
        h->values[i] = i + 1;
        h->trial[i] = -(i + 1);
    }
    typed e(*m, "y[2] + y[2.4] * 10");
    EXPECT_EQ(e.e->eval(), 22);
    m->trial_mode = 1;
    EXPECT_EQ(e.e->eval(), -22);
    // An element just past the last one is NaN.
    typed past(*m, "y[4]");
    EXPECT_TRUE(std::isnan(past.e->eval()));
    // A constant array keeps its values in trial mode.
    auto* ch = reinterpret_cast<array_header*>(sym(*m, "c").slot());
    ch->values[1] = 7;
    ch->trial[1] = 8;
    typed ce(*m, "c[1]");
    EXPECT_EQ(ce.e->eval(), 7);
}

TEST(SymrefModel, LoopIndicesReadTheDataBlock)
{
    auto m = compile("y[1..2, 1..2, 1..2] = i * 100 + j * 10 + k");
    m->data->index[0] = 2;
    m->data->index[1] = -3;
    m->data->index[2] = 7;
    EXPECT_EQ(sym(*m, "y").definition()->eval(), 200 - 30 + 7);
}

TEST(SymrefModel, BindingAgainstAModel)
{
    auto m = compile("x = 1 y[1..2] = 0");
    typed ok(*m, "X + y[1]");
    EXPECT_EQ(names(ok.deps), "x y");
    auto* ref = dynamic_cast<isnode*>(dynamic_cast<fnode_add*>(ok.e.get())->a.get());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->sym, &sym(*m, "x"));

    // References by index: symbol 0, and one past the table.
    isnode first(0);
    first.resolve(m.get(), nullptr, nullptr, nullptr);
    EXPECT_EQ(first.sym, &m->symbols[0]);
    isnode beyond(static_cast<int>(m->symbols.size()));
    try {
        beyond.resolve(m.get(), nullptr, nullptr, nullptr);
        ADD_FAILURE();
    } catch (const xerr_parse&) {
        ADD_FAILURE() << "placed";
    } catch (const xerr& e) {
        EXPECT_EQ(e.message, "internal symbol resolution error");
    }

    // Whole arrays bind through resolve_array, also to the symbol being defined.
    std::vector<symbol*> deps;
    ivnode whole("y");
    EXPECT_EQ(whole.resolve_array(m.get(), &deps), &sym(*m, "y"));
    EXPECT_EQ(names(deps), "y");
    ivnode scalar("x");
    try {
        scalar.resolve_array(m.get(), nullptr);
        ADD_FAILURE();
    } catch (const xerr& e) {
        EXPECT_EQ(e.message, "x: cannot use scalar variable as an array");
    }

    // References that the program collects: no system symbols, every user reference once.
    typed refs(*m, "x + TIME + dt * x");
    std::vector<inode*> found;
    refs.e->collect_refs(found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->name, "x");
}

}
