// Generated code of symbol references, subscripts (integer and x87 forms), the element range check and loop indices.
#include <gtest/gtest.h>

#include "engine/fpmath.h"

#include "arrays.h"
#include "nodegen.h"
#include "netflow.h"
#include "nodegen_support.h"
#include "symref.h"

using namespace nodegen_support;
using compile_support::compile;
using compile_support::sym;

namespace {

// Every array laid out; element p holds 100 + p, its trial value 200 + p.
void lay_out(model& m)
{
    for (symbol& s : m.symbols) {
        if (!s.is_array())
            continue;
        layout_array(s);
        auto* h = reinterpret_cast<array_header*>(s.slot());
        for (int p = 0; p < h->size / 8; ++p) {
            h->values[p] = 100 + p;
            h->trial[p] = 200 + p;
        }
    }
}

void set_indices(model& m, int32_t i, int32_t j, int32_t k)
{
    m.data->index[0] = i;
    m.data->index[1] = j;
    m.data->index[2] = k;
}

// The subscript code of x[expr] alone.
std::vector<uint8_t> subscript_bytes(model& m, const std::string& name)
{
    auto* ref = dynamic_cast<ixnode*>(definition(m, name));
    EXPECT_NE(ref, nullptr);
    codegen cg;
    gen_subscript(cg, ref->index[0].get());
    EXPECT_EQ(cg.int_regs_in_use(), 0);
    return cg.code_bytes();
}

}  // namespace

// Integer subscripts: constants, loop indices and their sums, differences, products and
// negations become 32-bit instructions with EAX, ECX and EDX; the result is in EAX.
TEST(GeneratedSubscripts, IntegerFormsGoldenBytes)
{
    struct {
        const char* subscript;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"2", {0xB8, 2, 0, 0, 0}},
        {"2 + 3 * 4", {0xB8, 14, 0, 0, 0}},
        {"-(2)", {0xB8, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"i", {0x8B, 0x45, 0x18}},
        {"i + 1", {0x8B, 0x45, 0x18, 0x83, 0xC0, 0x01}},
        {"1 + i", {0x8B, 0x45, 0x18, 0x83, 0xC0, 0x01}},
        {"i - 1", {0x8B, 0x45, 0x18, 0x83, 0xC0, 0xFF}},
        {"1 - i", {0x8B, 0x45, 0x18, 0xF7, 0xD8, 0x83, 0xC0, 0x01}},
        {"3 * j", {0x8B, 0x45, 0x1C, 0x6B, 0xC0, 0x03}},
        {"k * 1000", {0x8B, 0x45, 0x20, 0x69, 0xC0, 0xE8, 0x03, 0x00, 0x00}},
        {"i + 200", {0x8B, 0x45, 0x18, 0x81, 0xC0, 0xC8, 0x00, 0x00, 0x00}},
        {"i + j", {0x8B, 0x45, 0x18, 0x03, 0x45, 0x1C}},
        {"i - j", {0x8B, 0x45, 0x18, 0x2B, 0x45, 0x1C}},
        {"i * j", {0x8B, 0x45, 0x18, 0x0F, 0xAF, 0x45, 0x1C}},
        {"-i", {0x8B, 0x45, 0x18, 0xF7, 0xD8}},
        {"i - (j + 1)", {0x8B, 0x45, 0x1C, 0x83, 0xC0, 0x01, 0xF7, 0xD8, 0x03, 0x45, 0x18}},
        {"(i + 1) * (j + 2)", {0x8B, 0x45, 0x18, 0x83, 0xC0, 0x01, 0x8B, 0x4D, 0x1C, 0x83, 0xC1, 0x02, 0x0F, 0xAF, 0xC1}},
        {"j + (k + 1)", {0x8B, 0x45, 0x20, 0x83, 0xC0, 0x01, 0x03, 0x45, 0x1C}},
        {"(i + 1) - ((j + 1) + (k + 1))",
         {0x8B, 0x45, 0x18, 0x83, 0xC0, 0x01, 0x8B, 0x4D, 0x1C, 0x83, 0xC1, 0x01, 0x8B, 0x55, 0x20, 0x83, 0xC2, 0x01,
          0x03, 0xCA, 0x2B, 0xC1}},
    };
    for (const auto& c : cases) {
        auto m = compile(std::string("x[0..9] = i y[0..9, 0..9, 0..9] = x[") + c.subscript + "]");
        EXPECT_EQ(hex(subscript_bytes(*m, "y")), hex(c.bytes)) << c.subscript;
    }
}

// Anything else, and integer forms that need a fourth register, go through the x87 and
// codegen::to_int; nothing of the abandoned integer attempt remains.
TEST(GeneratedSubscripts, OtherSubscriptsConvertFromTheX87)
{
    const char* cases[] = {"t / 2", "2.5", "i / 2", "i + t", "(i + 1) * ((j + 1) * ((k + 1) * (i + 2)))"};
    for (const char* c : cases) {
        auto m = compile(std::string("t = 0 x[0..9] = i y[0..9, 0..9, 0..9] = x[") + c + "]");
        std::vector<uint8_t> bytes = subscript_bytes(*m, "y");
        ASSERT_GE(bytes.size(), 2u) << c;
        // It starts with the x87 (FLD or FILD) and ends with to_int's INC EAX / saturation.
        EXPECT_TRUE(bytes[0] == 0xDD || bytes[0] == 0xDB || bytes[0] == 0xD9) << c << ": " << hex(bytes);
        EXPECT_EQ(bytes.back(), 0x40) << c << ": " << hex(bytes);
        for (size_t k = 0; k + 1 < bytes.size(); ++k)
            EXPECT_FALSE(bytes[k] == 0x0F && bytes[k + 1] == 0xAF) << c << ": integer code left behind";
    }
}

// x[e] read by generated code and by the interpreter, for integer and x87 subscripts, in one
// and several dimensions, with loop indices set in the data block.
TEST(GeneratedElements, ReadTheInterpretersElement)
{
    const char* subscripts[] = {
        "x[2]", "x[i]", "x[i + 1]", "x[i - j]", "x[2 * i - k]", "x[-i + 9]", "x[(i + 1) * (j + 1) - 1]",
        "x[t]", "x[t / 2]", "x[t * i]", "x[i + t]", "x[x[i]]", "x[x[i] - 100]", "x[(i + 1) * ((j + 1) * ((k + 1) * (i + 2)))]",
        "m2[i, j]", "m2[2, 3]", "m2[j, i]", "m2[i + 1, j - 1]", "m2[t, i]", "m2[1, 7]", "m2[3, 1]",
        "m3[i, j, k]", "m3[k, j, i]", "m3[m2[2, 2] - 104 + i, j, k]", "m3[i, m2[1, 1] - 100 + j, 1] + m2[i, k]",
        "x[i] + x[j] * x[k] - x[t]", "IF x[i] > 105 THEN x[j] ELSE x[k]",
    };
    const int32_t index_sets[][3] = {{0, 0, 0}, {1, 2, 3}, {2, 1, 0}, {3, 3, 1}, {9, 0, 2}, {-1, 2, 2}, {5, 9, 12}};
    // NaN subscripts saturate differently (round_int gives 7FFFFFFFh, codegen::to_int 80000000h);
    // both fall outside a one-dimensional array (below), but not always outside a larger one.
    const double t_values[] = {0, 3, 4.5, 5.5, -1, 1e10, -1e10};
    for (const char* text : subscripts) {
        auto m = compile(std::string("t = 0 x[0..9] = 0 m2[1..3, 1..4] = 0 m3[0..3, 1..4, 0..2] = 0 y[0..1, 0..1, 0..1] = ") + text);
        lay_out(*m);
        enode* e = definition(*m, "y");
        node_fn f([e](codegen& cg) { e->gen_code(cg); });
        for (const auto& ix : index_sets)
            for (double t : t_values) {
                set_indices(*m, ix[0], ix[1], ix[2]);
                slot(*m, "t")->value = t;
                const double want = e->eval();
                const double got = f.run(m->data);
                EXPECT_TRUE(same(got, want))
                    << got << " vs " << want << ": " << text << " at i, j, k = " << ix[0] << ", " << ix[1] << ", " << ix[2] << ", t = " << t;
            }
    }
}

// An element outside the array reads NaN; the unsigned comparison refuses negative positions
// as well as large ones, and the position is compared before it is scaled to bytes, so that
// positions of 2^29 and more do not wrap into range. Loading the NaN raises invalid-operation.
TEST(GeneratedElements, OutsideTheArrayReadsNaN)
{
    const char* cases[] = {
        "x[0]", "x[4]", "x[-1]", "x[536870913]", "x[536870914]", "x[1073741825]", "x[-536870911]",
        "x[2147483647]", "x[-2147483648]", "x[i]", "x[0 / 0]", "x[t]", "x[t + i]",
    };
    for (const char* text : cases) {
        auto m = compile(std::string("t = 0 x[1..3] = 0 y[0..1] = ") + text);
        lay_out(*m);
        slot(*m, "t")->value = nan_v;
        set_indices(*m, 536870913, 0, 0);
        enode* e = definition(*m, "y");
        _clearfp();
        EXPECT_TRUE(std::isnan(e->eval())) << text;
        EXPECT_NE(_statusfp() & fp_status_invalid, 0u) << text << ": the interpreter raises invalid too";
        node_fn f([e](codegen& cg) { e->gen_code(cg); });
        EXPECT_TRUE(std::isnan(f.run(m->data))) << text;
        EXPECT_TRUE(f.raised_invalid()) << text;
    }
    auto m = compile("x[1..3] = 0 y = x[3]");
    lay_out(*m);
    node_fn f([&](codegen& cg) { definition(*m, "y")->gen_code(cg); });
    EXPECT_EQ(f.run(m->data), 102);
    EXPECT_FALSE(f.raised_invalid());
}

// The range check compares the unscaled position with the element count (size / 8) in ECX,
// then scales and adds the values pointer.
TEST(GeneratedElements, GoldenBytes)
{
    auto m = compile("x[1..3] = 0 y = x[2]");
    const int32_t o = sym(*m, "x").offset;
    codegen cg;
    definition(*m, "y")->gen_code(cg);
    cg.drop();
    std::vector<uint8_t> want = cat({
        {0xB8, 2, 0, 0, 0},                         // MOV EAX, 2
        ebp_op({0x03}, eax, o + 12),                // ADD EAX, base
        ebp_op({0x8B}, ecx, o + 8),                 // MOV ECX, size
        {0xC1, 0xE9, 0x03},                         // SHR ECX, 3
        {0x83, 0xC4, 0xB0},                         // the frame's reserve, with the first flush
        {0x3B, 0xC1, 0x72, 0x08},                   // CMP EAX, ECX; JB in range
        {0xDD, 0x05, 0, 0, 0, 0},                   // FLD the signalling NaN
        {0xEB, 0x00},                               // JMP end (patched below)
    });
    std::vector<uint8_t> in_range = cat({{0xC1, 0xE0, 0x03}, ebp_op({0x03}, eax, o), {0xDD, 0x00}});
    want.back() = static_cast<uint8_t>(in_range.size());
    want = cat({want, in_range, {0xDD, 0xD8}});
    EXPECT_EQ(hex(cg.code_bytes()), hex(want));
}

// The trial function reads trial values of symbols that change, committed values of
// constants and of the custom time step.
TEST(GeneratedReferences, TrialValuesInTheTrialFunction)
{
    auto m = compile("c = 2 INIT r = 1 r' = c INIT v[1..3] = 0 FLOW v[1..3] = 1 w[1..3] = 5 "
                     "INIT DT = 0.5 NEXT DT = IF r > 0 THEN DT ELSE DT / 2 "
                     "y = r + 10 * c + 100 * v[2] + 1000 * w[1] + 10000 * DT");
    lay_out(*m);
    slot(*m, "c")->value = 2;
    slot(*m, "c")->next = 3;
    slot(*m, "r")->value = 4;
    slot(*m, "r")->next = 5;
    slot(*m, "DT")->value = 6;
    slot(*m, "DT")->next = 7;
    enode* e = definition(*m, "y");
    for (bool trial : {false, true}) {
        m->trial_mode = trial;
        const double want = e->eval();
        EXPECT_EQ(run_node(*m, e, trial), want) << trial;
        EXPECT_EQ(want, trial ? 5 + 20 + 100 * 201 + 1000 * 100 + 60000 : 4 + 20 + 100 * 101 + 1000 * 100 + 60000);
    }
    m->trial_mode = 0;
}

TEST(GeneratedReferences, LoopIndicesLoadAsIntegers)
{
    auto m = compile("y[0..3, 0..3, 0..3] = i + 10 * j + 100 * k");
    set_indices(*m, 3, -2, 7);
    enode* e = definition(*m, "y");
    node_fn f([e](codegen& cg) { e->gen_code(cg); });
    EXPECT_EQ(f.run(m->data), 3 - 20 + 700);
    EXPECT_EQ(hex(f.body_bytes()).substr(0, 8), "DB 45 18");  // FILD dword [EBP + 24]
}

TEST(GeneratedReferences, Failures)
{
    auto m = compile("x[1..2] = 0 y = x[1]");
    isnode unbound("q");
    codegen cg;
    try {
        unbound.gen_code(cg);
        ADD_FAILURE();
    } catch (const xerr& e) {
        EXPECT_EQ(e.message, "q: symbol not resolved");
    }
    std::vector<eholder> index;
    index.emplace_back(new cnode(1));
    ixnode unbound_element("x", std::move(index));
    EXPECT_THROW(unbound_element.gen_code(cg), xerr);
    ivnode whole("x");
    try {
        whole.gen_code(cg);
        ADD_FAILURE();
    } catch (const xerr& e) {
        EXPECT_EQ(e.message, "x: can't generate code for ivnode");
    }
    EXPECT_EQ(cg.depth(), 0);
}

// ---- netflow

namespace {

// r and v[1..3] reservoirs with derivative offsets 0 and 8 into a vector of their own.
struct netflow_case {
    std::unique_ptr<model> m;
    double deriv[4] = {3, 5, 7, 11};

    explicit netflow_case(const std::string& expr)
        : m(compile("t = 0 INIT r = 1 r' = 2 INIT v[1..3] = 0 FLOW v[1..3] = i y[0..1] = " + expr))
    {
        lay_out(*m);
        slot(*m, "r")->deriv_offset = 0;
        header(*m, "v")->deriv_offset = 8;
        m->data->h = 0.5;
    }
};

}  // namespace

// h times the derivative; 0 without a derivative vector; NaN outside the array.
TEST(GeneratedNetflow, GivesTheInterpretersValues)
{
    const char* exprs[] = {
        "netflow(r)", "netflow(v[1])", "netflow(v[3])", "netflow(v[i + 1])", "netflow(v[t])", "netflow(v[0])",
        "netflow(v[4])", "netflow(v[536870913])", "netflow(v[-2147483647])", "netflow(r) + netflow(v[2]) * 10",
    };
    for (const char* text : exprs) {
        netflow_case c(text);
        enode* e = definition(*c.m, "y");
        node_fn f([e](codegen& cg) { e->gen_code(cg); });
        for (double t : {0.0, 1.0, 2.6, -3.0, 1e10})
            for (bool with_vector : {false, true}) {
                c.m->data->deriv = with_vector ? c.deriv : nullptr;
                c.m->data->index[0] = static_cast<int32_t>(t);
                slot(*c.m, "t")->value = t;
                const double want = e->eval();
                const double got = f.run(c.m->data);
                EXPECT_TRUE(same(got, want)) << text << " at t = " << t << ": " << got << " vs " << want;
                if (!with_vector) {
                    EXPECT_EQ(got, 0) << text;
                }
            }
    }
    netflow_case c("netflow(r)");
    c.m->data->deriv = c.deriv;
    EXPECT_EQ(run_node(*c.m, definition(*c.m, "y")), 1.5);
}

// A long subscript makes the code jumped over exceed the reach of a short jump: the jumps are
// widened and the value stays right.
TEST(GeneratedNetflow, LongSubscriptsWidenTheJumps)
{
    std::string sub = "t";
    for (int k = 0; k < 12; ++k)
        sub = "(" + sub + " * 1.5 + (IF t > " + std::to_string(k) + " THEN 1 ELSE 0)) / 1.5";
    netflow_case c("netflow(v[" + sub + " - t + 2])");
    enode* e = definition(*c.m, "y");
    node_fn f([e](codegen& cg) { e->gen_code(cg); });
    const std::vector<uint8_t> body = f.body_bytes();
    ASSERT_GT(body.size(), 300u);
    // MOV EAX, [EBP + 16]; OR EAX, EAX; then the near form of JE.
    EXPECT_EQ(hex(std::vector<uint8_t>(body.begin(), body.begin() + 7)), "8B 45 10 0B C0 0F 84");
    c.m->data->deriv = c.deriv;
    for (double t : {0.0, 1.0, 5.0, 20.0}) {
        slot(*c.m, "t")->value = t;
        EXPECT_TRUE(same(f.run(c.m->data), e->eval())) << t;
    }
}

TEST(GeneratedNetflow, UnresolvedArgument)
{
    fnode_netflow n(eholder(new isnode(std::string("r"))));
    codegen cg;
    try {
        n.gen_code(cg);
        ADD_FAILURE();
    } catch (const xerr& e) {
        EXPECT_EQ(e.message, "argument not resolved");
    }
}
