// Built-in function nodes: argument counts, the nodes calls make, stateless values, contexts, queries, registration.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arrays.h"
#include "bnode.h"
#include "bstate.h"
#include "engine/builtin.h"
#include "compile_support.h"
#include "engine/fpmath.h"
#include "node_probe.h"
#include "symref.h"

using namespace compile_support;

namespace {

// Drives the parser, the resolver and the compiler with short model texts, and checks the node
// classes, arguments, callbacks, values and errors that come out. The first tests only parse, so
// they see the tree before any symbol is bound. Later ones resolve with or without a model, or
// compile whole equations and look at the list of stateful nodes kept with a definition. Error
// places are a zero-based offset and a length in the full text, and "no error" with -1, -1 stands
// for success. Tests that read arrays lay out the storage and fill it themselves before they
// evaluate.
const double nan_value = std::numeric_limits<double>::quiet_NaN();
// Also the capacity that a conveyor or oven call gets when its text names none.
const double inf = std::numeric_limits<double>::infinity();

// "name" for no arguments, else "name(1, 1, ...)".
std::string call_text(const std::string& name, int n)
{
    std::string s = name;
    // For n = 3 the pieces are "(1", ", 1" and ", 1", and the bracket is closed at the end. With n
    // = 0 no bracket is opened, so none may be closed.
    for (int i = 0; i < n; ++i)
        s += i == 0 ? "(1" : ", 1";
    return n > 0 ? s + ")" : s;
}

TEST(BuiltinNodes, EveryNameRefusesCountsOutsideItsLimits)
{
    for (const builtin* b : bftable.entries) {
        std::vector<int> bad;
        // A minimum of 0 has no count below it to try. A minimum of 1 gives the bad count 0, which
        // is the bare name without brackets.
        if (b->min_args > 0)
            bad.push_back(b->min_args - 1);
        // A negative max_args means no upper limit, so there is no count above it. A maximum of 0
        // is a real limit and makes one argument wrong, as in "pi(1)".
        if (b->max_args >= 0)
            bad.push_back(b->max_args + 1);
        for (int n : bad) {
            const std::string text = call_text(b->name, n);
            // A wrong count is reported over the whole call, from the name to the closing bracket.
            EXPECT_EQ(parse_error(text), (place_error{"invalid # of arguments", 0, static_cast<int>(text.size())}))
                << text;
        }
        // Upper case finds the same entry.
        std::string upper = b->name;
        // toupper is defined only for EOF and values that fit an unsigned char, so a plain char,
        // which may be negative, is converted first.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string text = call_text(upper, b->min_args);
        EXPECT_EQ(parse_error(text), (place_error{"no error", -1, -1})) << text;
        // An unlimited function is tried with five arguments more than its minimum instead of a
        // largest count.
        const int most = b->max_args >= 0 ? b->max_args : b->min_args + 5;
        EXPECT_EQ(parse_error(call_text(b->name, most)), (place_error{"no error", -1, -1})) << b->name;
    }
    // Here the place covers only the four letters of the name, not the whole call as for a wrong
    // count.
    EXPECT_EQ(parse_error("sine(1)"), (place_error{"builtin does not exist", 0, 4}));
}

// The node of a call, with its place checked.
template <class T>
T* node_of(eholder& tree, const std::string& text)
{
    // The tree keeps ownership; the returned pointer is borrowed and lasts only as long as the
    // holder passed in. The cast also accepts classes derived from T.
    T* n = dynamic_cast<T*>(tree.get());
    EXPECT_NE(n, nullptr) << text;
    if (n) {
        EXPECT_EQ(n->start, 0) << text;
        EXPECT_EQ(n->length, static_cast<int>(text.size())) << text;
    }
    return n;
}

// A hidden reference to a system symbol, by index.
void expect_system_ref(const eholder& h, int index, bool owned = true)
{
    auto* r = dynamic_cast<isnode*>(h.get());
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->name.empty());
    EXPECT_EQ(r->symbol_index, index);
    // A node made from text starts at 0 or later, so -1 tells a reference the parser added from
    // one the user wrote.
    EXPECT_EQ(r->start, -1);
    EXPECT_EQ(h.owned, owned);
}

TEST(BuiltinNodes, MathCallsMakeTheirNodes)
{
    {
        eholder t = parse_text("erf(1)");
        auto* n = node_of<fnode_1arg>(t, "erf(1)");
        // A cast to a base class also succeeds for its derived classes, so the inline kind is
        // ruled out separately: erf must stay a call through a function pointer.
        EXPECT_EQ(dynamic_cast<fnode_inline1*>(t.get()), nullptr);
        EXPECT_EQ(n->fn, static_cast<math_fn>(fpmath::erf));
    }
    {
        eholder t = parse_text("Abs(-3)");
        auto* n = node_of<fnode_inline1>(t, "Abs(-3)");
        EXPECT_EQ(n->emit, static_cast<inline_emitter>(inline1::emit_abs));
    }
    {
        eholder t = parse_text("arraystddev(y[*])");
        auto* n = node_of<fnode_plugin>(t, "arraystddev(y[*])");
        EXPECT_EQ(n->fn, static_cast<plugin_fn>(arraystddev));
        // Bit i of the mask is set when argument i is a whole array. Here the only argument is
        // one, so the mask is 1.
        EXPECT_EQ(n->mask, 1u);
        ASSERT_EQ(n->args.size(), 1u);
        EXPECT_NE(dynamic_cast<ivnode*>(n->args[0].get()), nullptr);
    }
    eholder mn = parse_text("min(1, 2, 3)");
    EXPECT_EQ(node_of<fnode_min>(mn, "min(1, 2, 3)")->args.size(), 3u);
    eholder mx = parse_text("max(1)");
    node_of<fnode_max>(mx, "max(1)");
    eholder sm = parse_text("sum(1, 2)");
    node_of<fnode_sum>(sm, "sum(1, 2)");
    eholder me = parse_text("mean(1, 2)");
    node_of<fnode_mean>(me, "mean(1, 2)");
    eholder md = parse_text("mod(1, 2)");
    node_of<fnode_mod>(md, "mod(1, 2)");
    eholder pi = parse_text("pi");
    node_of<fnode_pi>(pi, "pi");
    eholder ss = parse_text("stepsize");
    node_of<fnode_stepsize>(ss, "stepsize");
    // The two-argument switch is a plain "greater than" test, which is why its node is the
    // comparison and not a branch.
    eholder sw = parse_text("switch(2, 1)");
    node_of<fnode_gt>(sw, "switch(2, 1)");
    {
        eholder t = parse_text("init(x)");
        auto* n = node_of<fnode_init>(t, "init(x)");
        // The argument sits on the initial side only, so x is read when the record is set up and
        // not again on each step. That is also why there is no step callback.
        EXPECT_TRUE(n->step_args.empty());
        EXPECT_EQ(n->init_args.size(), 1u);
        // Eight bytes, the size of one double: the stored value is the whole record.
        EXPECT_EQ(n->state_size, 8);
        EXPECT_EQ(n->init_cb, reinterpret_cast<fp_callback>(init_store));
        EXPECT_EQ(n->step_cb, nullptr);
        EXPECT_EQ(n->free_cb, nullptr);
    }
}

TEST(BuiltinNodes, RandomCallsSeedFromTheCounterUnlessGivenASeed)
{
    struct random_case {
        const char* text;
        // Arguments passed on every step; a seed is not among them.
        size_t steps;
        int size;
        void (*seed)(void*);
        // Used when a seed is given: it takes the seed as a double, where the other one takes only
        // the record.
        void (*seed_arg)(void*, double);
        // The callbacks have different parameter lists but are stored under one pointer type,
        // hence the casts wherever they are compared.
        fp_callback step;
    };
    const random_case cases[] = {
        {"random(1, 2)", 2, sizeof(rng_state), random_seed, random_seed_arg,
         reinterpret_cast<fp_callback>(random_step)},
        {"normal(1, 2)", 2, sizeof(normal_state), normal_seed, normal_seed_arg,
         reinterpret_cast<fp_callback>(normal_step)},
        {"binomial(1, 2)", 2, sizeof(binomial_state), binomial_seed, binomial_seed_arg,
         reinterpret_cast<fp_callback>(binomial_step)},
        {"poisson(1)", 1, sizeof(poisson_state), poisson_seed, poisson_seed_arg,
         reinterpret_cast<fp_callback>(poisson_step)},
    };
    for (const random_case& k : cases) {
        for (bool seeded : {false, true}) {
            std::string text = k.text;
            // The seed goes in just before the closing bracket: "random(1, 2)" has 12 characters,
            // so inserting at 11 gives "random(1, 2, 7)".
            if (seeded)
                text.insert(text.size() - 1, ", 7");
            eholder t = parse_text(text);
            auto* n = node_of<fpanode>(t, text);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->step_args.size(), k.steps) << text;
            // The seed becomes the one initial argument and leaves the step arguments as they
            // were. Without it the initial callback needs nothing but the record.
            EXPECT_EQ(n->init_args.size(), seeded ? 1u : 0u) << text;
            EXPECT_EQ(n->state_size, k.size) << text;
            EXPECT_EQ(n->init_cb,
                      seeded ? reinterpret_cast<fp_callback>(k.seed_arg) : reinterpret_cast<fp_callback>(k.seed))
                << text;
            EXPECT_EQ(n->step_cb, k.step) << text;
            EXPECT_EQ(n->free_cb, nullptr);
            EXPECT_FALSE(n->variadic);
        }
    }
    eholder r = parse_text("random(1, 2)");
    EXPECT_NE(dynamic_cast<fnode_random*>(r.get()), nullptr);
    // With two arguments the second is the seed, as poisson has a single step argument.
    eholder p = parse_text("poisson(1, 2)");
    EXPECT_NE(dynamic_cast<fnode_poisson*>(p.get()), nullptr);
}

TEST(BuiltinNodes, DelayUsesItsInputAgainAsTheInitialValue)
{
    eholder t = parse_text("delay(x, 2)");
    auto* n = node_of<fnode_delay>(t, "delay(x, 2)");
    // The step gets the input and the current TIME. The delay length is needed only at the start,
    // so it is an initial argument.
    ASSERT_EQ(n->step_args.size(), 2u);
    // In order: the delay length, the initial value and TIME.
    ASSERT_EQ(n->init_args.size(), 3u);
    EXPECT_EQ(dynamic_cast<isnode*>(n->step_args[0].get())->name, "x");
    EXPECT_TRUE(n->step_args[0].owned);
    expect_system_ref(n->step_args[1], model::SS_TIME);
    EXPECT_EQ(n->init_args[0]->eval(), 2);
    // With no third argument the input node itself serves as the initial value. The same node then
    // hangs in both lists, and only the step side owns it, so it is deleted once.
    EXPECT_EQ(n->init_args[1].get(), n->step_args[0].get());
    EXPECT_FALSE(n->init_args[1].owned);
    EXPECT_EQ(n->init_args[2].get(), n->step_args[1].get());
    EXPECT_FALSE(n->init_args[2].owned);
    EXPECT_EQ(n->state_size, static_cast<int>(sizeof(delay_state)));
    EXPECT_EQ(n->free_cb, delay_free);

    eholder t3 = parse_text("delay(x, 2, 3)");
    auto* n3 = node_of<fnode_delay>(t3, "delay(x, 2, 3)");
    ASSERT_EQ(n3->init_args.size(), 3u);
    EXPECT_EQ(n3->init_args[1]->eval(), 3);
    // A written initial value has a node of its own and is owned here, while TIME is still
    // borrowed from the step side.
    EXPECT_TRUE(n3->init_args[1].owned);
    EXPECT_EQ(n3->init_args[2].get(), n3->step_args[1].get());

    // Each reference is reported once.
    std::vector<inode*> refs;
    // The walk meets x in both lists but must report it once, and the hidden TIME reference must
    // not show up at all.
    t->collect_refs(refs);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0]->name, "x");
}

TEST(BuiltinNodes, ElementCallsMakeAnInitAndAFlowPart)
{
    struct element_case {
        const char* text;
        double capacity;
        // Counts the hidden TIME as well: conveyor(u, 2) passes u, 2 and TIME, so 3. A capacity
        // does not raise the count, because it goes to the init part.
        size_t flow_args;
        int element;
    };
    const element_case cases[] = {
        {"conveyor(u, 2)", inf, 3, ELEMENT_CONVEYOR},
        {"CONVEYOR(u, 2, 5)", 5, 3, ELEMENT_CONVEYOR},
        {"oven(u, 2, 3)", inf, 4, ELEMENT_OVEN},
        {"Oven(u, 2, 3, 5)", 5, 4, ELEMENT_OVEN},
    };
    for (const element_case& k : cases) {
        eholder t = parse_text(k.text);
        auto* ph = node_of<fnode_placeholder>(t, k.text);
        ASSERT_NE(ph, nullptr);
        EXPECT_EQ(ph->element, k.element);
        // The placeholder only carries the two parts; evaluated by itself it gives 0.
        EXPECT_EQ(ph->eval(), 0);
        auto* init = dynamic_cast<fpanode*>(ph->init_part.get());
        auto* flow = dynamic_cast<fpanode*>(ph->flow_part.get());
        ASSERT_TRUE(init && flow) << k.text;
        const bool conveyor = k.element == ELEMENT_CONVEYOR;
        EXPECT_EQ(conveyor, dynamic_cast<fnode_conveyor*>(ph) != nullptr);
        EXPECT_EQ(conveyor, dynamic_cast<fnode_conveyor_init*>(init) != nullptr);
        EXPECT_EQ(conveyor, dynamic_cast<fnode_conveyor_flow*>(flow) != nullptr);
        EXPECT_EQ(!conveyor, dynamic_cast<fnode_oven_init*>(init) != nullptr);
        EXPECT_EQ(!conveyor, dynamic_cast<fnode_oven_flow*>(flow) != nullptr);
        // Init part: (capacity, DT) with the element's callbacks.
        EXPECT_TRUE(init->step_args.empty());
        ASSERT_EQ(init->init_args.size(), 2u);
        EXPECT_EQ(init->init_args[0]->eval(), k.capacity) << k.text;
        expect_system_ref(init->init_args[1], model::SS_DT);
        EXPECT_EQ(init->step_cb, nullptr);
        EXPECT_EQ(init->state_size,
                  conveyor ? static_cast<int>(sizeof(conveyor_state)) : static_cast<int>(sizeof(oven_state)));
        // Only the conveyor has a free callback; an oven record has none.
        EXPECT_EQ(init->free_cb, conveyor ? conveyor_free : nullptr);
        // Flow part: the inputs and TIME over the init part's records.
        EXPECT_EQ(flow->shared, init);
        EXPECT_EQ(flow->state_size, init->state_size);
        EXPECT_TRUE(flow->init_args.empty());
        ASSERT_EQ(flow->step_args.size(), k.flow_args);
        EXPECT_EQ(dynamic_cast<isnode*>(flow->step_args[0].get())->name, "u");
        // The texts put 2 and 3 after the input, so argument i holds i + 1. The bound i + 1 leaves
        // out the last argument, which is TIME.
        for (size_t i = 1; i + 1 < k.flow_args; ++i)
            EXPECT_EQ(flow->step_args[i]->eval(), static_cast<double>(i + 1));
        expect_system_ref(flow->step_args.back(), model::SS_TIME);
        EXPECT_EQ(flow->init_cb, nullptr);
        EXPECT_EQ(flow->free_cb, nullptr);
        EXPECT_NE(flow->step_cb, nullptr);
    }
}

TEST(BuiltinNodes, QueueAndQueryCallsMakeTheirNodes)
{
    eholder q = parse_text("queue(a, 0, b)");
    auto* ph = node_of<fnode_queue>(q, "queue(a, 0, b)");
    ASSERT_NE(ph, nullptr);
    EXPECT_EQ(ph->element, ELEMENT_QUEUE);
    // Unlike a conveyor or an oven, a queue does all its work in one part, with both step
    // arguments and an initial DT.
    EXPECT_FALSE(ph->flow_part);
    auto* part = dynamic_cast<fnode_queue_expr*>(ph->init_part.get());
    ASSERT_NE(part, nullptr);
    // A queue takes any number of inputs, so its step is called with a variable argument list; all
    // three inputs here are step arguments.
    EXPECT_TRUE(part->variadic);
    EXPECT_EQ(part->step_args.size(), 3u);
    ASSERT_EQ(part->init_args.size(), 1u);
    expect_system_ref(part->init_args[0], model::SS_DT);
    EXPECT_EQ(part->state_size, static_cast<int>(sizeof(queue_state)));
    EXPECT_EQ(part->free_cb, queue_free);

    for (int partial : {0, 1}) {
        const std::string text = partial ? "qpops(x, 1, 2)" : "qpop(x, 1, 2)";
        eholder t = parse_text(text);
        auto* n = node_of<fnode_qpop>(t, text);
        ASSERT_NE(n, nullptr);
        // Both names make the same class, and this flag alone tells them apart.
        EXPECT_EQ(n->partial, partial);
        EXPECT_EQ(n->step_args.size(), 3u);
        EXPECT_EQ(n->state_size, 8);
    }
    for (const char* text : {"maxinflow(c)", "outflow(c)", "ostate(c)"}) {
        eholder t = parse_text(text);
        auto* n = node_of<fpbnode>(t, text);
        ASSERT_NE(n, nullptr);
        // The call is written with one argument; TIME is added as the second.
        ASSERT_EQ(n->step_args.size(), 2u);
        expect_system_ref(n->step_args[1], model::SS_TIME);
    }
}

TEST(BuiltinNodes, TimePatternsReadTimeByIndex)
{
    eholder s = parse_text("step(5, 2)");
    expect_system_ref(node_of<fnode_step>(s, "step(5, 2)")->time, model::SS_TIME);
    eholder q = parse_text("squarepulse(1, 2)");
    expect_system_ref(node_of<fnode_squarepulse>(q, "squarepulse(1, 2)")->time, model::SS_TIME);
    eholder p = parse_text("pulse(1, 2, 3)");
    expect_system_ref(node_of<fnode_pulse>(p, "pulse(1, 2, 3)")->time, model::SS_TIME);
}

// NaN follows the order of the arguments. min keeps its running value only if that is less than
// the next one, so min(1, NaN) is NaN but min(NaN, 1) is 1. max changes its value only for a
// greater one, so max(1, NaN) is 1 and max(NaN, 1) stays NaN. switch gives 0 only when the first
// argument is less than or equal to the second, so NaN gives 1.
TEST(BuiltinNodes, StatelessValues)
{
    struct value_case {
        const char* text;
        double value;
    };
    // int rounds down, so -1.5 gives -2. round sends halves to the even neighbour: 2.5 gives 2 and
    // 3.5 gives 4. mod takes the sign of the first argument: -7 is -2 * 3 - 1, so the result is
    // -1.
    const value_case cases[] = {
        {"int(2.7)", 2},          {"int(-1.5)", -2},        {"int(-2)", -2},          {"round(2.5)", 2},
        {"round(3.5)", 4},        {"round(-2.5)", -2},      {"round(0.5)", 0},        {"round(1.4)", 1},
        {"mod(-7, 3)", -1},       {"mod(7, -3)", 1},        {"mod(7.5, 2)", 1.5},     {"mod(1, 0)", nan_value},
        {"min(3, 1, 2)", 1},      {"max(1, 3, 3)", 3},      {"mean(1, 2)", 1.5},      {"sum(5)", 5},
        {"min(7)", 7},            {"mean(1, 2, 6)", 3},     {"sum(1, 2, 3, 4)", 10},  {"min(1, sqrt(-1))", nan_value},
        {"max(1, sqrt(-1))", 1},  {"min(sqrt(-1), 1)", 1},  {"max(sqrt(-1), 1)", nan_value},
        {"min(2, sqrt(-1), 1)", 1}, {"switch(2, 1)", 1},    {"switch(1, 1)", 0},      {"switch(0, 1)", 0},
        {"switch(sqrt(-1), 1)", 1}, {"abs(-2)", 2},         {"sqrt(9)", 3},           {"exp(0)", 1},
        {"logn(1)", 0},           {"log10(1000)", 3},       {"gammaln(1)", 0},
        {"arccos(1)", 0},         {"tanh(0)", 0},           {"arctanh(0)", 0},
    };
    for (const value_case& k : cases) {
        const double v = eval_text(k.text);
        // NaN is not equal to itself, so EXPECT_EQ would fail even on the right result.
        if (std::isnan(k.value))
            EXPECT_TRUE(std::isnan(v)) << k.text << " gave " << v;
        else
            EXPECT_EQ(v, k.value) << k.text;
    }
    // The first check asks for the identical double; the one against acos allows a few units in
    // the last place.
    EXPECT_EQ(eval_text("pi"), fpmath::pi());
    EXPECT_DOUBLE_EQ(eval_text("pi"), std::acos(-1.0));
    EXPECT_EQ(eval_text("sin(pi / 2)"), 1);
}

TEST(BuiltinNodes, ArgumentsAreEvaluatedOnceLeftToRight)
{
    std::vector<eholder> args;
    std::vector<probe*> probes;
    for (double v : {4.0, 1.0, 3.0}) {
        // The raw pointers are kept only for counting. The holders own the probes and are then
        // moved into the node, so the probes live as long as n.
        probes.push_back(new probe(v));
        args.emplace_back(probes.back());
    }
    fnode_min n(std::move(args), 0, 1);
    EXPECT_EQ(n.eval(), 1);
    // A minimum that first compared its arguments and then evaluated the winner again would show 2
    // for one of them.
    for (probe* p : probes)
        EXPECT_EQ(p->evals, 1);
}

TEST(BuiltinNodes, StatefulAndTimeCallsNeedAModel)
{
    const char* calls[] = {
        "init(1)",          "random(0, 1)",     "normal(0, 1, 3)",  "binomial(0.5, 3)", "poisson(2)",
        "delay(1, 2)",      "conveyor(1, 2)",   "oven(1, 2, 3)",    "queue(1)",         "qpop(1, 2, 3)",
        "qpops(1, 2, 3)",   "maxinflow(1)",     "outflow(1)",       "ostate(1)",        "stepsize",
        "pulse(1, 2, 3)",   "step(1, 2)",       "squarepulse(1, 2)",
    };
    for (const char* call : calls) {
        // The prefix moves the call to offset 4, which shows that the error points at the call and
        // not at the whole expression.
        const std::string text = std::string("2 * ") + call;
        EXPECT_EQ(resolve_error(text),
                  (place_error{"builtin cannot be used in this context", 4, static_cast<int>(text.size()) - 4}))
            << text;
    }
    // The place takes in the point list too: 20 characters, not just the 8 of "GRAPH(1)".
    EXPECT_EQ(resolve_error("GRAPH(1) (0,0) (1,1)"), (place_error{"builtin cannot be used in this context", 0, 20}));
}

// Resolves text against a compiled model the way a dialog's field does: no persistent list.
place_error typed_error(model& m, const std::string& text)
{
    eholder e = parse_text(text);
    std::vector<symbol*> deps;
    try {
        // The null third argument is the list where stateful nodes register. Dependencies are
        // still collected, so only the missing list can cause a refusal.
        e->resolve(&m, &deps, nullptr, nullptr);
    } catch (const xerr_parse& x) {
        return {x.message, x.start, x.length};
    }
    return {"no error", -1, -1};
}

TEST(BuiltinNodes, StatefulCallsNeedAPersistentList)
{
    auto m = compile("x = 1");
    for (const char* text :
         {"init(x)", "random(0, x)", "delay(x, 1)", "queue(x)", "conveyor(x, 1)", "GRAPH(x) (0,0) (1,1)"})
        EXPECT_EQ(typed_error(*m, text), (place_error{"builtin cannot be used in this context", 0,
                                                      static_cast<int>(std::string(text).size())}))
            << text;
    // Stateless ones, and those that read only the data block, are fine.
    for (const char* text : {"stepsize", "pulse(1, x, 3)", "step(x, 2)", "squarepulse(x, 1)", "min(x, 2)", "sin(x)"})
        EXPECT_EQ(typed_error(*m, text), (place_error{"no error", -1, -1})) << text;
}

TEST(BuiltinNodes, ElementCallsOnlyAsTheWholeRightSide)
{
    struct context_case {
        const char* text;
        const char* call;   // the refused call, found in the text
    };
    // Inside arithmetic, on an INIT, FLOW or LIMIT line, or in an index range the call is refused.
    // When a text has two such calls, the first is the one reported.
    const context_case cases[] = {
        {"x = 1 + CONVEYOR(1, 2)", "CONVEYOR(1, 2)"},
        {"x = OVEN(1, 2, 3) * 2", "OVEN(1, 2, 3)"},
        {"q = -QUEUE(1)", "QUEUE(1)"},
        {"x = 1\ny = CONVEYOR(x, 1) + QUEUE(x)", "CONVEYOR(x, 1)"},
        {"INIT c = CONVEYOR(1, 2)\nc' = 1", "CONVEYOR(1, 2)"},
        {"INIT r = 0\nFLOW r = QUEUE(1)", "QUEUE(1)"},
        {"y[1..init(2)] = 0", "init(2)"},
        {"y[random(1, 2)] = 0", "random(1, 2)"},
        {"k = 3\nLIMIT k >= delay(k, 1)", "delay(k, 1)"},
    };
    for (const context_case& k : cases) {
        const std::string text = k.text;
        // Offsets run over the whole text, line breaks included: in the fourth case y starts at 6
        // and its call at 10.
        expect_parse_error(text, "builtin cannot be used in this context", static_cast<int>(text.find(k.call)),
                           static_cast<int>(std::string(k.call).size()));
    }
}

TEST(BuiltinNodes, QueriesCheckTheirElement)
{
    const std::string elements = "c = CONVEYOR(1, 2)\no = OVEN(1, 2, 3)\nq = QUEUE(1)\nk = 5\n"
                                 "INIT r = 0\nr' = 1\na[1..2] = CONVEYOR(1, 2)\n";
    struct query_case {
        const char* equation;
        const char* message;
        const char* at;   // the reported text, found in the equation
    };
    // The cases go from the wrong kind of element and plain variables to expressions, then to an
    // array without an index, a scalar with one and an unknown name.
    const query_case cases[] = {
        {"y = ostate(c)", "argument must be an oven", "c"},
        {"y = ostate(q)", "argument must be an oven", "q"},
        {"y = outflow(k)", "argument must be a conveyor or an oven", "k"},
        {"y = maxinflow(q)", "argument must be a conveyor or an oven", "q"},
        {"y = outflow(r)", "argument must be a conveyor or an oven", "r"},
        {"y = maxinflow(3)", "argument must be a conveyor or an oven", "3"},
        {"y = outflow(c + 1)", "argument must be a conveyor or an oven", "c + 1"},
        {"y = qpop(c, 1, 2)", "argument must be a queue", "c"},
        {"y = qpops(o, 1, 2)", "argument must be a queue", "o"},
        {"y = qpop(k, 1, 2)", "argument must be a queue", "k"},
        {"y = outflow(a)", "a: must use indexing with array variable", "a"},
        {"y = outflow(c[1])", "c: cannot use indexing with scalar variable", "c[1]"},
        {"y = outflow(nothing)", "nothing: symbol not found", "nothing"},
    };
    for (const query_case& k : cases) {
        const std::string text = elements + k.equation;
        // The search starts where the equation begins, since the element definitions before it
        // contain brackets and the same letters.
        const size_t eq = text.size() - std::string(k.equation).size();
        // The bracket is part of the search so that a letter in the function's name is not taken
        // for the argument, such as the o in "qpops(o". Adding 1 steps over the bracket.
        expect_parse_error(text, k.message, static_cast<int>(text.find("(" + std::string(k.at), eq) + 1),
                           static_cast<int>(std::string(k.at).size()));
    }
    // Accepted forms: each query keeps its element's evaluation function.
    auto m = compile(elements + "y1 = maxinflow(c) + outflow(o) + ostate(o) + qpop(q, 1, 2) + qpops(q, 1, 2)\n"
                                "y2 = outflow(a[2]) + maxinflow(a[1])");
    // The list holds the queries in the order they are written, so it can be compared with the
    // expected functions one by one.
    std::vector<fp_query> fns;
    for (fpnode* p : sym(*m, "y1").definitions[0].pers)
        fns.push_back(dynamic_cast<fpbnode*>(p)->eval_fn);
    // The query functions differ in their parameters. Each is cast through void (*)() to the
    // common type, and only the addresses are compared.
    auto q = [](auto* f) { return reinterpret_cast<fp_query>(reinterpret_cast<void (*)()>(f)); };
    EXPECT_EQ(fns, (std::vector<fp_query>{q(conveyor_maxinflow), q(oven_outflow), q(oven_ostate), q(queue_pop),
                                          q(queue_pops)}));
    auto& pers = sym(*m, "y2").definitions[0].pers;
    ASSERT_EQ(pers.size(), 2u);
    auto* out = dynamic_cast<fpbnode*>(pers[0]);
    EXPECT_EQ(out->target_sym, &sym(*m, "a"));
    // The query is bound to the array's definition, and the index is kept beside it as an
    // expression that gives 2.
    EXPECT_EQ(out->target, sym(*m, "a").definition());
    ASSERT_EQ(out->target_index.size(), 1u);
    EXPECT_EQ(out->target_index[0]->eval(), 2);
}

TEST(BuiltinNodes, ElementsTakeNoFurtherEquations)
{
    for (const char* element : {"CONVEYOR(1, 2)", "OVEN(1, 2, 3)"}) {
        const std::string word = element[0] == 'C' ? "a conveyor" : "an oven";
        const std::string def = std::string("c = ") + element + "\n";
        // An INIT would replace the initial part whose records the flow part uses.
        expect_parse_error(def + "INIT c = 0", "c is already defined as " + word, static_cast<int>(def.size()) + 5, 1);
        expect_parse_error(def + "c' = 1", "c is already defined as " + word, static_cast<int>(def.size()), 2);
        // In the reverse order the element is what comes too late, so the error moves to its name
        // at 11, just after "INIT c = 0" and its line break.
        expect_parse_error("INIT c = 0\n" + def, "c cannot be redefined as " + word, 11, 1);
        // One element is enough for a clash. The 16 is 10 for "q[1..2] = ", 1 for the line break
        // and 5 for "INIT ".
        expect_parse_error("q[1..2] = " + std::string(element) + "\nINIT q[1] = 0", "q is already defined as " + word,
                           static_cast<int>(std::string(element).size()) + 16, 1);
    }
}

TEST(BuiltinNodes, StatefulNodesInsideADelayRegisterOnce)
{
    struct pers_case {
        const char* equation;
        int nodes;
    };
    // The count includes the delay itself. The second case has init, random, poisson and delay, so
    // 4. The array case stays at 2, since nodes register once for the definition and not for each
    // of its three elements.
    const pers_case cases[] = {
        {"x = delay(random(0, 1, 5), 1)", 2},
        {"x = delay(init(TIME) * random(0, 1), 1, poisson(3))", 4},
        {"x = delay(delay(TIME, 1), 2)", 2},
        {"x[1..3] = delay(normal(i, 1), 0.5)", 2},
    };
    for (const pers_case& k : cases) {
        auto m = compile(k.equation);
        auto& pers = sym(*m, "x").definitions[0].pers;
        EXPECT_EQ(static_cast<int>(pers.size()), k.nodes) << k.equation;
        // The delay itself is the last one registered.
        EXPECT_NE(dynamic_cast<fnode_delay*>(pers.back()), nullptr) << k.equation;
        // A delay without an initial value holds its input in two lists. A walk through both would
        // register the random node twice, giving 3 entries in the first case.
        for (size_t i = 0; i < pers.size(); ++i)
            for (size_t j = i + 1; j < pers.size(); ++j)
                EXPECT_NE(pers[i], pers[j]) << k.equation;
    }
}

TEST(BuiltinNodes, StatefulCallsAreNeverConstants)
{
    auto m = compile("a = random(0, 1, 3)\nb = delay(1, 2)\nc = init(5)\nd = stepsize\ne = step(1, 2)\nf = min(1, 2)\n"
                     "g = pi");
    for (const char* name : {"a", "b", "d", "e"})
        EXPECT_FALSE(sym(*m, name).has(SK_CONSTANT)) << name;
    // init's value is fixed for the run; only a stateless constant is a parameter.
    EXPECT_TRUE(sym(*m, "c").has(SK_CONSTANT));
    EXPECT_FALSE(sym(*m, "c").has(SK_PARAMETER));
    EXPECT_TRUE(sym(*m, "f").has(SK_PARAMETER));
    EXPECT_TRUE(sym(*m, "g").has(SK_PARAMETER));
    // The folded value must be the very double that fpmath returns.
    EXPECT_EQ(sym(*m, "g").param(), fpmath::pi());
}

TEST(BuiltinNodes, ArrayFunctionsReadWholeArrays)
{
    auto m = compile("y[1..3] = i * TIME\nz[0..0] = 4\nk = 1");
    symbol& y = sym(*m, "y");
    symbol& z = sym(*m, "z");
    // Storage must be laid out before slot() is read as an array header.
    layout_array(y);
    layout_array(z);
    auto* h = reinterpret_cast<array_header*>(y.slot());
    for (int i = 0; i < 3; ++i) {
        h->values[i] = i + 1;
        // Trial values are ten times the current ones, so a result shows which set was read.
        h->trial[i] = 10 * (i + 1);
    }
    reinterpret_cast<array_header*>(z.slot())->values[0] = 4;
    auto value = [&](const std::string& text) {
        eholder e = parse_text(text);
        // No dependency list and no persistent list are passed; array functions keep no state and
        // need neither.
        e->resolve(m.get(), nullptr, nullptr, nullptr);
        return e->eval();
    };
    EXPECT_EQ(value("arraysum(y[*])"), 6);
    EXPECT_EQ(value("arraymean(y[*])"), 2);
    // The divisor is n - 1: for 1, 2, 3 the squares around the mean 2 add up to 2, and 2 / 2 gives
    // 1.
    EXPECT_EQ(value("arraystddev(y[*])"), 1);
    EXPECT_EQ(value("arraysum(z[*])"), 4);
    // With one element the divisor is 0, and the result is NaN, not 0.
    EXPECT_TRUE(std::isnan(value("arraystddev(z[*])")));
    // Inside a trial step the trial values.
    m->trial_mode = 1;
    // The same text now reads the trial values: 10 + 20 + 30.
    EXPECT_EQ(value("arraysum(y[*])"), 60);
    m->trial_mode = 0;
    // The place is the argument k[*]: 12 characters for the first line, 6 for the second and 13
    // for "x = arraysum(" make 31.
    expect_parse_error("y[1..3] = i\nk = 1\nx = arraysum(k[*])", "k: cannot use scalar variable as an array", 31, 4);
    expect_parse_error("y[1..3] = i\nx = arraysum(y)", "y: array expression required", 25, 1);
    expect_parse_error("y[1..3] = i\nx = arraymean(y[1])", "y: array expression required", 26, 4);
    expect_parse_error("y[1..3] = i\nx = sin(y[*])", "y: array expression not permitted", 20, 4);
}

// A plug-in function: the first argument times the dot product of two arrays.
double scaled_dot(const double* slots)
{
    // An array argument fills one 8-byte slot with two 32-bit words: the address of the values,
    // then their count.
    uint32_t w[2][2];
    // The slot holds raw bits and not a number, so the bytes are copied out; reading it as a
    // double would mean nothing.
    std::memcpy(w[0], &slots[1], 8);
    std::memcpy(w[1], &slots[2], 8);
    const double* x = reinterpret_cast<const double*>(static_cast<uintptr_t>(w[0][0]));
    const double* y = reinterpret_cast<const double*>(static_cast<uintptr_t>(w[1][0]));
    double s = 0;
    // The arrays may differ in length; the product stops at the shorter one.
    for (uint32_t i = 0; i < w[0][1] && i < w[1][1]; ++i)
        s += x[i] * y[i];
    // The counts are added in a form that can be read back: 3 and 2 give 3 + 10 * 2 = 23, so 23000
    // on top of the product.
    return slots[0] * s + 1000 * (w[0][1] + 10 * w[1][1]);
}

TEST(BuiltinNodes, PluginFunctionsGetArraysAsPointerAndCount)
{
    auto m = compile("a[1..3] = i * TIME\nb[0..1] = 2 * TIME\nk = 5");
    layout_array(sym(*m, "a"));
    layout_array(sym(*m, "b"));
    double* a = sym(*m, "a").values();
    double* b = sym(*m, "b").values();
    a[0] = 1, a[1] = 2, a[2] = 3;
    b[0] = 10, b[1] = 100;
    std::vector<eholder> args;
    args.emplace_back(new isnode(std::string("k")));
    args.emplace_back(new ivnode(std::string("a")));
    args.emplace_back(new ivnode(std::string("b")));
    // Mask 6 has bits 1 and 2 set: arguments 1 and 2 are arrays and argument 0 is a plain number.
    fnode_plugin n(std::move(args), scaled_dot, 6, 0, 1);
    std::vector<symbol*> deps;
    std::vector<fpnode*> pers;
    n.resolve(m.get(), &deps, &pers, nullptr);
    EXPECT_EQ(names(deps), "k a b");
    // One entry for each argument, null where the argument is not an array, so the positions match
    // the slots.
    EXPECT_EQ(n.arrays, (std::vector<symbol*>{nullptr, &sym(*m, "a"), &sym(*m, "b")}));
    sym(*m, "k").values()[0] = 5;
    // The dot product is 1 * 10 + 2 * 100 = 210, as a's third value has no partner. Times 5 and
    // with 23000 added, this makes 24050.
    EXPECT_EQ(n.eval(), 5 * 210 + 1000 * 23);
}

// Callbacks cannot throw through generated code; they record the failure instead.
void failing_init(void* state, double) noexcept
{
    try {
        throw std::runtime_error("no room for the history");
    } catch (...) {
        // Recorded inside the handler, while the exception is still the current one. An exception
        // leaving a noexcept function would end the program. The store afterwards leaves 1 as a
        // sign that this callback ran.
        record_callback_failure();
    }
    *static_cast<double*>(state) = 1;
}

void failing_step(void* state, double) noexcept
{
    try {
        throw std::length_error("queue too long");
    } catch (...) {
        // The mark left by the step is 2, so the record's value tells which callback ran last.
        record_callback_failure();
    }
    *static_cast<double*>(state) = 2;
}

TEST(BuiltinNodes, RecordedCallbackFailuresReachTheCaller)
{
    auto m = compile("x = 1");
    std::vector<eholder> args;
    args.emplace_back(new cnode(3));
    args.emplace_back(new cnode(4));
    fpanode n(0, 1, args, 1, 8, reinterpret_cast<fp_callback>(failing_init), reinterpret_cast<fp_callback>(failing_step),
              nullptr);
    // This node does not go through resolve, so it gets its model by hand before the records are
    // prepared and used.
    n.m = m.get();
    n.prepare(1);
    // The initialisation stops at the first failure, before its step.
    EXPECT_THROW(n.init_element(), std::runtime_error);
    // Still 1 and not 2, so the step callback was not run after the failed initial one.
    EXPECT_EQ(n.eval(), 1);
    // Rethrowing clears the record. If it stayed, the next call would report this failure again
    // instead of its own.
    EXPECT_FALSE(callback_failed());
    // The original exception type comes through: length_error is not a runtime_error, so an old
    // failure thrown again would be noticed.
    EXPECT_THROW(n.step(), std::length_error);
    EXPECT_EQ(n.eval(), 2);
    EXPECT_FALSE(callback_failed());
}

// ---- Element records in walk order

struct ordinal_case {
    const char* text;
    std::vector<std::vector<int>> indices;   // each element named in storage order
    std::vector<int> ordinals;               // its walk ordinal in the first part, -1 for none
};

TEST(BuiltinNodes, StoragePositionsMapToWalkOrdinals)
{
    // The walk follows the ranges as written, with the last index moving fastest. c[2..1, 1..3]
    // visits (2,1), (2,2), (2,3), (1,1), (1,2), (1,3), so (1,1) has ordinal 3 and (1,3) has 5. A
    // fixed index adds no steps. Elements defined by the other part give -1.
    const ordinal_case cases[] = {
        {"c[1..3] = CONVEYOR(1, 2)", {{1}, {2}, {3}}, {0, 1, 2}},
        {"c[3..1] = CONVEYOR(1, 2)", {{1}, {2}, {3}}, {2, 1, 0}},
        {"c[2..1, 1..3] = OVEN(1, 2, 3)", {{1, 1}, {1, 3}, {2, 1}, {2, 3}}, {3, 5, 0, 2}},
        {"c[1..2, 3..1] = OVEN(1, 2, 3)", {{1, 1}, {1, 3}, {2, 1}, {2, 3}}, {2, 0, 5, 3}},
        {"c[2..1, 3..2] = OVEN(1, 2, 3)", {{1, 2}, {1, 3}, {2, 2}, {2, 3}}, {3, 2, 1, 0}},
        {"c[5..6] = QUEUE(1)\nc[1..2] = 0", {{1}, {2}, {5}, {6}}, {-1, -1, 0, 1}},
        {"c[2, 3..1] = QUEUE(1)\nc[1, 1..3] = 0", {{1, 1}, {2, 1}, {2, 2}, {2, 3}}, {-1, 2, 1, 0}},
        {"c[1..2, 2, 1..2] = QUEUE(1)\nc[1, 1, 1] = 0", {{1, 1, 1}, {1, 2, 1}, {1, 2, 2}, {2, 2, 1}}, {-1, 0, 1, 2}},
    };
    for (const ordinal_case& k : cases) {
        auto m = compile(k.text);
        symbol& c = sym(*m, "c");
        layout_array(c);
        const auto* h = reinterpret_cast<const array_header*>(c.slot());
        for (size_t e = 0; e < k.indices.size(); ++e) {
            const std::vector<int>& idx = k.indices[e];
            // The position counts elements in storage order, which does not depend on the
            // direction in which a range was written.
            const uint32_t pos = element_position(h, c.dimensions, idx.data());
            EXPECT_EQ(part_ordinal(h, c.dimensions, 0, pos), k.ordinals[e]) << k.text << " element " << e;
        }
        // The size is in bytes, so dividing by 8 gives the number of doubles, which is the first
        // position past the end.
        EXPECT_EQ(part_ordinal(h, c.dimensions, 0, static_cast<uint32_t>(h->size / 8)), -1) << k.text;
        // The largest 32-bit position must also give -1 and not wrap round to a real element.
        EXPECT_EQ(part_ordinal(h, c.dimensions, 0, 0xFFFFFFFFu), -1) << k.text;
    }
}

}
