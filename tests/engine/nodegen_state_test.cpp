// Generated code of stateful nodes (preparation, initial step, step, value), graph lookups and the guarded run-time entry points.
#include <gtest/gtest.h>

#include <new>
#include <sstream>

#include "arrays.h"
#include "glue.h"
#include "nodegen.h"
#include "nodegen_support.h"
#include "test_host.h"
#include "pnode.h"
#include "symref.h"

using namespace nodegen_support;
using compile_support::compile;
using compile_support::sym;

namespace {

// A test record: what the callbacks saw.
struct rec {
    double value;
    double init_a, init_b;
    double sum;
    int32_t inits, steps, last_count;
};

void rec_init(void* s, double a, double b)
{
    rec* r = static_cast<rec*>(s);
    r->init_a = a;
    r->init_b = b;
    r->sum = 0;
    ++r->inits;
}

void rec_step(void* s, double x, double y)
{
    rec* r = static_cast<rec*>(s);
    r->sum += x;
    r->value = r->sum * 1000 + y;
    ++r->steps;
}

void rec_step_variadic(void* s, int count, const double* args)
{
    rec* r = static_cast<rec*>(s);
    double v = 0;
    for (int i = 0; i < count; ++i)
        v = v * 10 + args[i];
    r->value = v;
    r->last_count = count;
    ++r->steps;
}

template <class F> fp_callback cb(F* f) { return reinterpret_cast<fp_callback>(f); }

// A model with inputs a and b and an array y[1..3] (laid out, so its part count word holds 3).
struct state_case {
    std::unique_ptr<model> m = compile("a = 0 b = 0 y[1..3] = 0");
    std::vector<fpnode*> pers;

    state_case() { layout_array(sym(*m, "y")); }

    // The element count word of y's only part.
    int32_t count_offset() { return sym(*m, "y").offset + 20 + 8 + 4; }

    eholder ref(const char* name) { return eholder(new isnode(std::string(name))); }

    // Step arguments (a, b + i), init arguments (b, 7); records of struct rec.
    std::unique_ptr<fpanode> node(bool variadic = false)
    {
        std::vector<eholder> args;
        args.push_back(ref("a"));
        args.push_back(eholder(new fnode_add(ref("b"), eholder(new fnode_index(0)))));
        if (!variadic) {
            args.push_back(ref("b"));
            args.emplace_back(new cnode(7));
        }
        auto n = std::make_unique<fpanode>(-1, 0, args, variadic ? -1 : 2, static_cast<int>(sizeof(rec)),
                                           variadic ? nullptr : cb(rec_init),
                                           variadic ? cb(rec_step_variadic) : cb(rec_step), nullptr);
        n->resolve(m.get(), nullptr, &pers, nullptr);
        return n;
    }

    void set(double a, double b)
    {
        slot(*m, "a")->value = a;
        slot(*m, "b")->value = b;
    }

    rec& record(fpanode& n, int e) { return reinterpret_cast<rec*>(*n.state_cell())[e]; }
};

}  // namespace

// A scalar: MOV EAX, 1 and the guarded allocator; the initial step calls the initialisation
// callback with its arguments and then steps; the value is the record's first double.
TEST(GeneratedState, ScalarInitialisationStepAndValue)
{
    state_case c;
    auto n = c.node();
    c.set(2, 5);
    c.m->data->index[0] = 40;
    node_fn init([&](codegen& cg) {
        n->gen_init_code(cg, -1);
        gen_initial_step(cg, n.get());
        n->gen_code(cg);
    });
    EXPECT_EQ(init.run(c.m->data), 2 * 1000 + 45);
    ASSERT_EQ(n->element_count, 1);
    rec& r = c.record(*n, 0);
    EXPECT_EQ(r.inits, 1);
    EXPECT_EQ(r.steps, 1);
    EXPECT_EQ(r.init_a, 5);
    EXPECT_EQ(r.init_b, 7);

    node_fn step([&](codegen& cg) { n->gen_step_code(cg); }, false, false);
    c.set(3, 1);
    step.run(c.m->data);
    step.run(c.m->data);
    EXPECT_EQ(r.steps, 3);
    EXPECT_EQ(r.inits, 1);
    EXPECT_EQ(r.value, 8 * 1000 + 41);
    node_fn value([&](codegen& cg) { n->gen_code(cg); });
    EXPECT_EQ(value.run(c.m->data), 8041);
}

// An array part: the count read from the part's count word, one record per element chosen by
// the element counter; a node that shares the records reads them.
TEST(GeneratedState, ElementsSelectTheirRecords)
{
    state_case c;
    auto n = c.node();
    fpanode sharer(-1, 0, n.get(), nullptr, nullptr, nullptr);
    node_fn prepare([&](codegen& cg) { n->gen_init_code(cg, c.count_offset()); }, false, false);
    prepare.run(c.m->data);
    ASSERT_EQ(n->element_count, 3);
    node_fn init([&](codegen& cg) {
        gen_initial_step(cg, n.get());
        n->gen_code(cg);
    });
    node_fn shared_value([&](codegen& cg) { sharer.gen_code(cg); });
    for (int e = 0; e < 3; ++e) {
        c.m->data->element = e;
        c.m->data->index[0] = e + 1;
        c.set(e, 10 * e);
        EXPECT_EQ(init.run(c.m->data), e * 1000 + 10 * e + e + 1);
        EXPECT_EQ(shared_value.run(c.m->data), e * 1000 + 10 * e + e + 1);
    }
    for (int e = 0; e < 3; ++e) {
        EXPECT_EQ(c.record(*n, e).inits, 1);
        EXPECT_EQ(c.record(*n, e).init_a, 10 * e);
    }
    c.m->data->element = 0;
}

// A variadic step gets (state, count, address of the first argument).
TEST(GeneratedState, VariadicStep)
{
    state_case c;
    auto n = c.node(true);
    c.set(4, 2);
    c.m->data->index[0] = 3;
    node_fn init([&](codegen& cg) {
        n->gen_init_code(cg, -1);
        gen_initial_step(cg, n.get());
        n->gen_code(cg);
    });
    EXPECT_EQ(init.run(c.m->data), 45);
    EXPECT_EQ(c.record(*n, 0).last_count, 2);
    EXPECT_EQ(c.record(*n, 0).inits, 0);
}

// The value sequence: IMUL EAX, [EBP + 20], size; ADD EAX, [state base]; FLD qword [EAX].
TEST(GeneratedState, GoldenBytes)
{
    state_case c;
    auto n = c.node();
    codegen cg;
    n->gen_code(cg);
    cg.drop();
    const auto cell = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(n->state_cell()));
    EXPECT_EQ(hex(cg.code_bytes()), hex(cat({{0x6B, 0x45, 0x14, static_cast<uint8_t>(sizeof(rec))},
                                             {0x03, 0x05}, le32(cell), {0xDD, 0x00}, {0xDD, 0xD8}})));
}

// Preparation: the count word's offset (for the guard), the count, the node, the guarded
// allocator. A variadic step: the arguments, PUSH ESP, the count, the state address, the call.
TEST(GeneratedState, PreparationAndVariadicStepGoldenBytes)
{
    state_case c;
    auto n = c.node(true);
    const int32_t off = c.count_offset();
    codegen cg;
    n->gen_init_code(cg, off);
    const auto node = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(n.get()));
    const auto glue = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&glue_prepare));
    EXPECT_EQ(hex(cg.code_bytes()), hex(cat({{0x83, 0xC4, 0xB0, 0x68}, le32(static_cast<uint32_t>(off)),
                                             ebp_op({0x8B}, eax, off), {0x50, 0x68}, le32(node), {0xB8}, le32(glue),
                                             {0xFF, 0xD0}})));
    codegen scalar;
    n->gen_init_code(scalar, -1);
    EXPECT_EQ(hex(scalar.code_bytes()), hex(cat({{0x83, 0xC4, 0xB0, 0x68, 0xFF, 0xFF, 0xFF, 0xFF, 0xB8, 1, 0, 0, 0, 0x50,
                                                  0x68}, le32(node), {0xB8}, le32(glue), {0xFF, 0xD0}})));

    codegen step;
    n->gen_step_code(step);
    const std::vector<uint8_t>& b = step.code_bytes();
    const auto cell = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(n->state_cell()));
    const auto cb_addr = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(n->step_cb));
    const std::vector<uint8_t> tail = cat({{0x54, 0x68, 2, 0, 0, 0, 0x6B, 0x45, 0x14, static_cast<uint8_t>(sizeof(rec)),
                                            0x03, 0x05}, le32(cell), {0x50, 0xB8}, le32(cb_addr), {0xFF, 0xD0}});
    ASSERT_GT(b.size(), tail.size());
    EXPECT_EQ(hex(std::vector<uint8_t>(b.end() - static_cast<long>(tail.size()), b.end())), hex(tail));
    step.flush_stack();
}

TEST(GeneratedLookups, GraphGivesTheInterpretersValues)
{
    auto m = compile("x = 0");
    std::vector<fpnode*> pers;
    gnode g(eholder(new isnode(std::string("x"))), {{0, 0}, {1, 10}, {3, 0}});
    g.resolve(m.get(), nullptr, &pers, nullptr);
    node_fn init([&](codegen& cg) { g.gen_init_code(cg, -1); }, false, false);
    node_fn value([&](codegen& cg) { g.gen_code(cg); });
    init.run(m->data);
    for (double x : {-1.0, 0.0, 0.5, 1.0, 2.0, 2.9, 3.0, 7.0, nan_v}) {
        slot(*m, "x")->value = x;
        const double want = g.eval();
        EXPECT_TRUE(same(value.run(m->data), want)) << x;
    }
}

// ---- Failures inside functions that generated code calls are recorded, never thrown through it.

namespace {

// Part words as the initialisation code writes them, for every part of an array.
void write_ranges(symbol& s, int32_t lo, int32_t hi)
{
    auto* h = reinterpret_cast<array_header*>(s.slot());
    for (int p = 0; p < static_cast<int>(s.definitions.size()); ++p)
        for (int d = 0; d < s.dimensions; ++d)
            part_dims(array_part(h, s.dimensions, p))[d] = {lo, hi, 1, 0};
}

void expect_single_element(symbol& s)
{
    auto* h = reinterpret_cast<array_header*>(s.slot());
    ASSERT_NE(h->values, nullptr);
    EXPECT_EQ(h->size, 8);
    EXPECT_EQ(h->trial, h->values + 1);
    for (int p = 0; p < static_cast<int>(s.definitions.size()); ++p) {
        part_head* ph = array_part(h, s.dimensions, p);
        EXPECT_EQ(ph->first, 0);
        EXPECT_EQ(ph->count, 1);
        for (int d = 0; d < s.dimensions; ++d) {
            EXPECT_EQ(part_dims(ph)[d].step, 0);
            EXPECT_EQ(part_dims(ph)[d].start, part_dims(ph)[d].end);
        }
    }
}

}  // namespace

// A layout that fails in generated code returns normally; the caller rethrows the same xerr
// that layout_array throws, and the array is left as a single element. The call is made with
// the stack at each 4-byte alignment, as generated code makes it.
TEST(GuardedCalls, ArrayLayoutFailureIsRethrownAfterTheGeneratedFunction)
{
    auto m = compile("y[1..2, 1..16384] = 0 z[0..1] = 1");
    symbol& y = sym(*m, "y");
    for (int pad = 0; pad < 4; ++pad) {
        write_ranges(y, 1, 32768);
        node_fn f(
            [&](codegen& cg) {
                for (int k = 0; k < pad; ++k)
                    cg.push_imm(0u);
                cg.push_imm(2u);
                cg.push_imm(1u);
                cg.emit(instr::mem(0x8D, ecx, memref::at(ebp, y.offset)));
                cg.push_reg(ecx);
                cg.emit_call(code_address(glue_init_array_header), 12);
                for (int k = 0; k < pad; ++k)
                    cg.pop_reg(eax);
            },
            false, false);
        f.run(m->data);
        EXPECT_TRUE(callback_failed());
        try {
            rethrow_callback_failure();
            ADD_FAILURE() << "nothing recorded";
        } catch (const xerr& e) {
            EXPECT_EQ(e.message, "too many array elements");
        }
        EXPECT_FALSE(callback_failed());
    }
    expect_single_element(y);
    // The interpreter's own layout of the same ranges throws the same message.
    auto m2 = compile("n = 32768 y[1..n, 1..16384] = 0");
    sym(*m2, "n").values()[0] = 32768;
    try {
        layout_array(sym(*m2, "y"));
        ADD_FAILURE();
    } catch (const xerr& e) {
        EXPECT_EQ(e.message, "too many array elements");
    }
}

// No state for the count: the failure is recorded, the part's array shrinks to one element
// and the node gets one record, so that the element loop that follows stays in bounds.
TEST(GuardedCalls, StateThatCannotBeAllocatedShrinksTheArray)
{
    state_case c;
    symbol& y = sym(*c.m, "y");
    auto* h = reinterpret_cast<array_header*>(y.slot());
    array_part(h, 1, 0)->count = 0x0FFFFFFF;
    auto n = c.node();
    node_fn prepare([&](codegen& cg) { n->gen_init_code(cg, c.count_offset()); }, false, false);
    prepare.run(c.m->data);
    EXPECT_THROW(rethrow_callback_failure(), std::bad_alloc);
    expect_single_element(y);
    EXPECT_EQ(n->element_count, 1);
    node_fn init([&](codegen& cg) {
        gen_initial_step(cg, n.get());
        n->gen_code(cg);
    });
    c.set(1, 2);
    EXPECT_EQ(init.run(c.m->data), 1000 + 2 + c.m->data->index[0]);
}

TEST(GuardedCalls, FirstFailureIsKept)
{
    auto m = compile("y[1..2] = 0");
    symbol& y = sym(*m, "y");
    auto* h = reinterpret_cast<array_header*>(y.slot());
    write_ranges(y, 0, -2147483647 - 1);
    glue_init_array_header(h, 1, 1);
    struct failing : fpanode {
        failing() : fpanode(-1, 0, 8, nullptr, nullptr, nullptr) {}
        void prepare(int) override { throw xerr("second"); }
    } second;
    glue_prepare(&second, 1, -1);
    try {
        rethrow_callback_failure();
        ADD_FAILURE();
    } catch (const xerr& e) {
        EXPECT_EQ(e.message, "too many array elements");
    }
    EXPECT_NO_THROW(rethrow_callback_failure());
}

// ---- Dataset lookups

namespace {

// #line through (0, 1), (2, 5), (3, 4); #grid with rows 1, 2, 4 by columns 10, 20 and
// z = row * 100 + column.
struct host : test_host::host {
    host()
    {
        vector("#line", {{0, 1}, {2, 5}, {3, 4}});
        matrix("#grid", {{0, 10, 20}, {1, 110, 120}, {2, 210, 220}, {4, 410, 420}});
    }
    int fetched() const { return vector_calls + matrix_calls; }
};

std::unique_ptr<model> compile_with(ModelClient& client, const std::string& text)
{
    std::istringstream in(text);
    return std::unique_ptr<model>(new model(in, client, nullptr));
}

template <class N> N* lookup(model& m, const std::string& name)
{
    auto* n = dynamic_cast<N*>(definition(m, name));
    EXPECT_NE(n, nullptr);
    return n;
}

}  // namespace

// The initialisation fetches the dataset again; the lookups give the interpreter's values.
TEST(GeneratedLookups, DatasetsGiveTheInterpretersValues)
{
    host h;
    auto m = compile_with(h, "x = 0 z = 0 a = #line(x) b = #grid(x, z)");
    auto* a = lookup<dnode>(*m, "a");
    auto* b = lookup<d2node>(*m, "b");
    node_fn init([&](codegen& cg) {
        a->gen_init_code(cg, -1);
        b->gen_init_code(cg, -1);
    }, false, false);
    init.run(m->data);
    EXPECT_EQ(h.fetched(), 2);
    EXPECT_NO_THROW(rethrow_callback_failure());
    node_fn fa([&](codegen& cg) { a->gen_code(cg); });
    node_fn fb([&](codegen& cg) { b->gen_code(cg); });
    for (double x : {-1.0, 0.0, 1.0, 2.5, 3.0, 9.0})
        for (double z : {0.0, 10.0, 12.5, 30.0}) {
            slot(*m, "x")->value = x;
            slot(*m, "z")->value = z;
            EXPECT_TRUE(same(fa.run(m->data), a->eval())) << x;
            EXPECT_TRUE(same(fb.run(m->data), b->eval())) << x << ", " << z;
        }
    slot(*m, "x")->value = 1.5;
    slot(*m, "z")->value = 15;
    EXPECT_EQ(fb.run(m->data), 165);
}

// A dataset that the host refuses reaches the caller of the generated function as the host's
// exception, as in an interpreted run.
TEST(GuardedCalls, DatasetFailureIsRethrownAfterTheGeneratedFunction)
{
    host h;
    auto m = compile_with(h, "x = 0 a = #missing(x)");
    auto* a = lookup<dnode>(*m, "a");
    for (int pad = 0; pad < 4; ++pad) {
        node_fn init([&](codegen& cg) {
            for (int k = 0; k < pad; ++k)
                cg.push_imm(0u);
            a->gen_init_code(cg, -1);
            for (int k = 0; k < pad; ++k)
                cg.pop_reg(eax);
        }, false, false);
        init.run(m->data);
        try {
            rethrow_callback_failure();
            ADD_FAILURE() << "nothing recorded";
        } catch (const xerr& e) {
            EXPECT_EQ(e.message, "#missing: no such dataset");
        }
        node_fn fa([&](codegen& cg) { a->gen_code(cg); });
        EXPECT_TRUE(std::isnan(fa.run(m->data)));
    }
    try {
        a->prepare(0);
        ADD_FAILURE();
    } catch (const xerr& e) {
        EXPECT_EQ(e.message, "#missing: no such dataset");
    }
}

// A whole run whose state records cannot be allocated (more bytes than the address space)
// fails in both modes with the same exception, and the model runs again once they fit.
TEST(GuardedCalls, StateAllocationFailureInAWholeRun)
{
    auto m = compile("n = 8000000 y[1..n] = random(0, 1, i) + delay(i, 0.1) z = y[1] STOPTIME = 0.1 DT = 0.05");
    for (bool fast : {false, true}) {
        m->fast_execution = fast;
        m->clear_results();
        sym(*m, "z").kind |= SK_OUTPUT;
        sym(*m, "n").param() = 8000000;
        matrix<float> rows;
        model::run_info info{0, 0};
        EXPECT_THROW(m->run(rows, info, false), std::bad_alloc) << fast;
        EXPECT_FALSE(callback_failed());
        sym(*m, "n").param() = 3;
        EXPECT_TRUE(m->run(rows, info, false)) << fast;
        EXPECT_EQ(rows.rows, 3);
    }
}
