// Math-library functions that generated code calls directly, reached with the stack only 4-byte aligned.
#include <gtest/gtest.h>

#include <string>

#include "nodegen_support.h"

using namespace nodegen_support;

// Generated code keeps ESP 4-byte aligned only. The run-time library's functions that it calls
// without a realigning wrapper (arcsin, arccos, sinh, cosh, tanh, the power operator and mod)
// must work from every 4-byte alignment and give the interpreter's value bit for bit.
TEST(CalleeAlignment, LibraryFunctionsWorkAtEveryStackAlignment)
{
    const char* const exprs[] = {
        "arcsin(a)", "arccos(a)", "sinh(b)", "cosh(b)", "tanh(b)", "b^a", "a^b", "mod(b, a)", "mod(a, b)",
        "erf(b) + erfc(a) + gammaln(b) + arcsinh(a) + arccosh(b) + arctanh(a)",
    };
    const double as[] = {0.3, -0.7, 1, -1, 0, 1e-300, 0.5};
    const double bs[] = {2.5, -3, 700, 1e-5, 0, inf_v, nan_v, 12.75};
    for (const char* text : exprs) {
        auto m = compile_support::compile(std::string("a = 0 b = 0 y = ") + text);
        enode* e = definition(*m, "y");
        for (int pad = 0; pad < 4; ++pad) {
            node_fn f([&](codegen& cg) {
                for (int k = 0; k < pad; ++k)
                    cg.push_imm(0u);
                e->gen_code(cg);
                cg.load_top();
                cg.push_x87();
                for (int k = 0; k < pad; ++k)
                    cg.pop_reg(eax);
            });
            for (double a : as)
                for (double b : bs) {
                    slot(*m, "a")->value = a;
                    slot(*m, "b")->value = b;
                    const double want = e->eval();
                    const double got = f.run(m->data);
                    EXPECT_TRUE(same(got, want))
                        << text << " at a = " << a << ", b = " << b << ", " << pad << " words pushed: " << got
                        << " vs " << want;
                }
        }
    }
}
