// Generated code of constants, operators and IF against the interpreter: equal values, and the edges where they differ.
#include <gtest/gtest.h>

#include "nodegen_support.h"
#include "rtlogic.h"

using namespace nodegen_support;
using compile_support::compile;

namespace {

// y = expr over the inputs a, b and c.
struct expr_case {
    std::unique_ptr<model> m;
    enode* e;

    explicit expr_case(const std::string& expr) : m(compile("a = 0 b = 0 c = 0 y = " + expr)), e(definition(*m, "y")) {}

    void set(double a, double b, double c = 0)
    {
        slot(*m, "a")->value = a;
        slot(*m, "b")->value = b;
        slot(*m, "c")->value = c;
    }
};

const char* const same_value_exprs[] = {
    "a + b", "a - b", "a * b", "a ^ b", "-a", "NOT a", "a AND b", "a OR b",
    "a = b", "a <> b", "a < b", "a <= b", "a > b", "a >= b",
    "IF a THEN b ELSE c", "IF a > b THEN a - b ELSE b - a", "IF a THEN IF b THEN 1 ELSE 2 ELSE IF c THEN 3 ELSE 4",
    "(a + b) * (a - b) - (a * b + 1) * (c - 2)", "1 - a", "2 ^ a", "a ^ 0.5 + b ^ 2",
    "c + (a < b) * 10 + (a = b) * 100 + (IF a AND b THEN 1000 ELSE 0)",
    // Nine partial results at once: the oldest is spilled.
    "a + (b + (c + (a + (b + (c + (a + (b + (c * a))))))))",
    "(a*b)*(b*c)+((c*a)-(a*c))*((a+b)*(b+c)+((c+a)*(a+c))*((a-b)*(b-c)+(c-a)*(a-c)))",
    // Partial results kept across calls and branches.
    "a + b * (c + (a < b) + (IF c THEN a ^ b ELSE b ^ a))",
};

const double inputs[][3] = {
    {1, 2, 3}, {2, 1, 0}, {0, 3, -1}, {-1.5, 0.25, 2}, {3, 3, 3}, {0, -0.5, 1e100}, {1e-300, 7, 0.1}, {-2, 0.5, -7},
};

}  // namespace

TEST(GeneratedOperators, GiveTheInterpretersValuesForOrdinaryOperands)
{
    for (const char* text : same_value_exprs) {
        expr_case x(text);
        for (const auto& in : inputs) {
            x.set(in[0], in[1], in[2]);
            const double want = x.e->eval();
            const double got = run_node(*x.m, x.e);
            EXPECT_TRUE(same(got, want) || std::fabs(got - want) <= 1e-15 * std::fabs(want))
                << text << " at " << in[0] << ", " << in[1] << ", " << in[2] << ": " << got << " vs " << want;
        }
    }
}

// A divisor that compares equal to 0 is replaced by 1e-13 in the interpreter; the generated
// division is the plain x87 one, with its flags.
TEST(GeneratedOperators, ZeroDivisorsDifferFromTheInterpreter)
{
    struct {
        double a, b, generated, interpreted;
        bool zero_divide, invalid;
    } cases[] = {
        {1, 0, inf_v, 1e13, true, false},
        {-1, 0, -inf_v, -1e13, true, false},
        {0, 0, nan_v, 0, false, true},
        {1, nan_v, nan_v, 1e13, false, false},
        {6, 3, 2, 2, false, false},
    };
    expr_case x("a / b");
    for (const auto& c : cases) {
        x.set(c.a, c.b);
        EXPECT_TRUE(same(x.e->eval(), c.interpreted)) << c.a << " / " << c.b;
        node_fn f([&](codegen& cg) { x.e->gen_code(cg); });
        EXPECT_TRUE(same(f.run(x.m->data), c.generated)) << c.a << " / " << c.b;
        EXPECT_EQ(f.raised_zero_divide(), c.zero_divide) << c.a << " / " << c.b;
        EXPECT_EQ(f.raised_invalid(), c.invalid) << c.a << " / " << c.b;
    }
}

// With a NaN operand the generated lt and lteq hold and gt and gteq do not, the reverse of the
// interpreter; eq, neq, and, or, not and IF agree.
TEST(GeneratedOperators, ComparisonsWithNaNFollowTheX87Rules)
{
    struct {
        const char* expr;
        double generated, interpreted;
    } cases[] = {
        {"a = b", 1, 1}, {"a <> b", 0, 0}, {"a < b", 1, 0}, {"a <= b", 1, 0}, {"a > b", 0, 1}, {"a >= b", 0, 1},
        {"b < a", 1, 0}, {"b > a", 0, 1}, {"a AND b", 0, 0}, {"b AND a", 0, 0}, {"a OR b", 1, 1},
        {"a OR 0", 0, 0}, {"NOT a", 1, 1}, {"IF a THEN 1 ELSE 2", 2, 2},
    };
    for (const auto& c : cases) {
        expr_case x(c.expr);
        x.set(nan_v, 5);
        EXPECT_EQ(x.e->eval(), c.interpreted) << c.expr;
        EXPECT_EQ(run_node(*x.m, x.e), c.generated) << c.expr;
    }
}

TEST(GeneratedOperators, RunTimeLogicFunctions)
{
    struct {
        double (*f)(double, double);
        double ordered_lt, ordered_eq, ordered_gt, unordered;
    } table[] = {
        {rt_eq, 0, 1, 0, 1}, {rt_neq, 1, 0, 1, 0}, {rt_lt, 1, 0, 0, 1},
        {rt_lteq, 1, 1, 0, 1}, {rt_gt, 0, 0, 1, 0}, {rt_gteq, 0, 1, 1, 0},
    };
    for (const auto& t : table) {
        EXPECT_EQ(t.f(1, 2), t.ordered_lt);
        EXPECT_EQ(t.f(2, 2), t.ordered_eq);
        EXPECT_EQ(t.f(3, 2), t.ordered_gt);
        EXPECT_EQ(t.f(nan_v, 2), t.unordered);
        EXPECT_EQ(t.f(2, nan_v), t.unordered);
    }
    EXPECT_EQ(rt_not(0), 1);
    EXPECT_EQ(rt_not(nan_v), 1);
    EXPECT_EQ(rt_not(-2), 0);
    EXPECT_EQ(rt_and(1, -1), 1);
    EXPECT_EQ(rt_and(1, nan_v), 0);
    EXPECT_EQ(rt_or(nan_v, 2), 1);
    EXPECT_EQ(rt_or(nan_v, 0), 0);
}

// Constant operands fold at generation time through the functions that the run-time code calls.
TEST(GeneratedOperators, ConstantsFold)
{
    struct {
        const char* expr;
        double value;
    } cases[] = {
        {"2 + 3 * 4", 14}, {"1 < 2", 1}, {"2 < 1", 0}, {"(0 / 0) < 1", 1}, {"(0 / 0) > 1", 0},
        {"NOT 0", 1}, {"2 ^ 10", 1024}, {"-(3 - 5)", 2}, {"1 AND 0", 0}, {"0 OR 3", 1},
        {"IF 1 < 2 THEN 7 ELSE 8", 7},
    };
    for (const auto& c : cases) {
        expr_case x(c.expr);
        codegen cg;
        x.e->gen_code(cg);
        EXPECT_EQ(cg.code_size(), 0) << c.expr;
        ASSERT_TRUE(cg.are_constants(1)) << c.expr;
        EXPECT_EQ(cg.pop_const(), c.value) << c.expr;
    }
}

// A constant condition generates only the branch it selects; 0 and NaN select ELSE.
TEST(GeneratedOperators, ConstantConditionsGenerateOneBranch)
{
    struct {
        const char* expr;
        const char* taken;
    } cases[] = {
        {"IF 0 THEN a ELSE b", "b"}, {"IF 0 / 0 THEN a ELSE b", "b"}, {"IF 2 THEN a ELSE b", "a"},
        {"IF -0.5 THEN a ELSE b", "a"},
    };
    for (const auto& c : cases) {
        expr_case x(c.expr);
        codegen cg;
        x.e->gen_code(cg);
        EXPECT_EQ(cg.code_size(), 0) << c.expr;
        ASSERT_EQ(cg.depth(), 1);
        EXPECT_EQ(cg.top().kind, operand::based);
        EXPECT_EQ(cg.top().mem.disp, compile_support::sym(*x.m, c.taken).offset) << c.expr;
        cg.drop();
    }
}

// x + 1 loads x and adds the pooled constant; a comparison calls its run-time function with the
// right argument pushed first.
TEST(GeneratedOperators, GoldenBytes)
{
    expr_case x("a + 1");
    const int o = compile_support::sym(*x.m, "a").offset;
    codegen cg;
    x.e->gen_code(cg);
    cg.load_top();
    cg.push_x87();
    EXPECT_EQ(hex(cg.code_bytes()), hex(cat({ebp_op({0xDD}, 0, o), {0xDC, 0x05, 0, 0, 0, 0}})));
    cg.drop();

    expr_case lt("a < b");
    const int ob = compile_support::sym(*lt.m, "b").offset;
    codegen c2;
    lt.e->gen_code(c2);
    // MOV EAX, [b + 4]; MOV EDX, [b]; ADD ESP, -80; PUSH EAX; PUSH EDX; the same for a; MOV EAX, rt_lt; CALL EAX
    EXPECT_EQ(hex(c2.code_bytes()),
              hex(cat({ebp_op({0x8B}, eax, ob + 4), ebp_op({0x8B}, edx, ob), {0x83, 0xC4, 0xB0, 0x50, 0x52},
                       ebp_op({0x8B}, eax, o + 4), ebp_op({0x8B}, edx, o), {0x50, 0x52, 0xB8},
                       le32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&rt_lt))), {0xFF, 0xD0}})));
    c2.drop();
}

// Ten partial results kept across a call fit into the temporaries; eleven do not.
TEST(GeneratedOperators, TooComplexExpressionsAreRefused)
{
    for (int kept : {10, 11}) {
        std::string text = "a ^ b";
        for (int k = 0; k < kept; ++k)
            text = "a * b + (" + text + ")";
        if (kept == 10) {
            expr_case x(text);
            x.set(2, 3);
            EXPECT_EQ(run_node(*x.m, x.e), x.e->eval());
            continue;
        }
        // The compile generates the model's functions, so the limit fails the compile.
        try {
            expr_case x(text);
            ADD_FAILURE() << "compiled";
        } catch (const xerr& e) {
            EXPECT_EQ(e.message, "expression too complex");
        }
    }
}
