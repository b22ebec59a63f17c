// Generated functions executed from their blocks: arithmetic, inline functions, branches, calls, loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "codegen.h"
#include "engine/fpmath.h"
#include "rtlogic.h"
#include "engine/xerr.h"

using namespace x86;

namespace {

struct x87_env {
    uint16_t control, r0, status, r1, tag, r2;
    uint32_t rest[4];
};

x87_env read_env()
{
    x87_env e;
    __asm__ volatile("fnstenv %0\n\tfldenv %0" : "+m"(e));
    return e;
}

void clear_status()
{
    __asm__ volatile("fnclex");
}

uint64_t bits_of(const double& v)  // by reference: a double passed by value may go through the x87
{
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
}

bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b);
}

const double nan_v = std::numeric_limits<double>::quiet_NaN();

// int f(double* io): the data pointer in EBP, callee-saved registers pushed like a model function.
struct fn {
    codegen cg;
    std::unique_ptr<machine_code> mc;

    fn()
    {
        cg.push_reg(ebx);
        cg.push_reg(ebp);
        cg.push_reg(esi);
        cg.push_reg(edi);
        cg.load_arg(ebp, 0);
    }
    void live(int slot)  // io[slot] loaded into an x87 register
    {
        cg.push_mem(ebp, 8 * slot);
        cg.load_top();
        cg.push_x87();
    }
    void mem(int slot) { cg.push_mem(ebp, 8 * slot); }
    void store(int slot) { cg.store(ebp, 8 * slot); }
    void done()
    {
        cg.pop_reg(edi);
        cg.pop_reg(esi);
        cg.pop_reg(ebp);
        cg.pop_reg(ebx);
        mc = cg.finish();
    }
    // Runs the function; the x87 stack must be empty and the control word unchanged afterwards.
    int run(double* io, uint16_t* status = nullptr)
    {
        if (!mc)
            done();
        clear_status();
        int r = mc->function<int (*)(double*)>()(io);
        x87_env e = read_env();
        EXPECT_EQ(e.tag, 0xFFFF) << "x87 registers left in use";
        EXPECT_EQ(e.control & 0x1F3F, 0x023F) << "control word changed";  // 0x027F
        EXPECT_EQ(e.status & 0x40, 0) << "x87 stack fault";
        if (status)
            *status = e.status;
        return r;
    }
};

// The placements of a binary operation's two operands.
enum placement { mem_mem, reg_mem, mem_reg, reg_reg, const_reg, reg_const };
const placement placements[] = {mem_mem, reg_mem, mem_reg, reg_reg, const_reg, reg_const};

void push_pair(fn& f, placement p, double l, double r)
{
    switch (p) {
    case mem_mem: f.mem(0); f.mem(1); break;
    case reg_mem: f.live(0); f.mem(1); break;
    case mem_reg: f.mem(0); f.live(1); break;
    case reg_reg: f.live(0); f.live(1); break;
    case const_reg: f.cg.push_const(l); f.live(1); break;
    case reg_const: f.live(0); f.cg.push_const(r); break;
    }
}

double c_add(double a, double b) { return a + b; }
double c_sub(double a, double b) { return a - b; }
double c_mul(double a, double b) { return a * b; }
double c_div(double a, double b) { return a / b; }

double weigh3(double a, double b, double c) { return a + 10 * b + 100 * c; }
double twice_plus(double a, double b) { return 2 * a + b; }
double half(double x) { return x / 2; }
int fold_calls;
double counted(double x)
{
    ++fold_calls;
    return x + 1;
}
double raise_invalid()
{
    volatile double z = 0;
    return z / z;
}
double scale_by(const double* p, int k) { return *p * k; }

}  // namespace

TEST(GeneratedCode, ArithmeticInEveryOperandPlacement)
{
    struct {
        void (codegen::*emit)();
        double (*c)(double, double);
    } ops[] = {{&codegen::emit_add, c_add}, {&codegen::emit_sub, c_sub},
               {&codegen::emit_mul, c_mul}, {&codegen::emit_div, c_div}};
    double pairs[][2] = {{7.25, -3.5}, {1, 3}, {-2, 0}, {0, 0}, {1e308, 10}, {0.1, 0.2}};
    for (const auto& op : ops)
        for (placement p : placements)
            for (const auto& pr : pairs) {
                fn f;
                push_pair(f, p, pr[0], pr[1]);
                (f.cg.*op.emit)();
                f.store(2);
                double io[3] = {pr[0], pr[1], 0};
                f.run(io);
                EXPECT_TRUE(same(io[2], op.c(pr[0], pr[1])))
                    << "placement " << p << ": " << pr[0] << ", " << pr[1] << " gave " << io[2];
            }
}

TEST(GeneratedCode, InlineFunctionsMatchTheirFolds)
{
    struct {
        void (codegen::*emit)();
        double (*ref)(double);
    } fns[] = {
        {&codegen::emit_neg, [](double x) { return -x; }},
        {&codegen::emit_abs, [](double x) { return std::fabs(x); }},
        {&codegen::emit_round, [](double x) { return std::rint(x); }},
        {&codegen::emit_int, [](double x) { return std::floor(x); }},
        {&codegen::emit_sqrt, [](double x) { return std::sqrt(x); }},
        {&codegen::emit_exp, [](double x) { return std::exp(x); }},
        {&codegen::emit_logn, [](double x) { return std::log(x); }},
        {&codegen::emit_log10, [](double x) { return std::log10(x); }},
        {&codegen::emit_sin, [](double x) { return std::sin(x); }},
        {&codegen::emit_cos, [](double x) { return std::cos(x); }},
        {&codegen::emit_tan, [](double x) { return std::tan(x); }},
        {&codegen::emit_arctan, [](double x) { return std::atan(x); }},
    };
    double xs[] = {0.5, 1, 2.5, 3.5, 10, 0.001, 123.456, -0.75, -2.5};
    for (size_t k = 0; k < sizeof fns / sizeof fns[0]; ++k)
        for (double x : xs)
            for (bool in_reg : {false, true}) {
                codegen folder;
                folder.push_const(x);
                (folder.*fns[k].emit)();
                double folded = folder.pop_const();

                fn f;
                if (in_reg)
                    f.live(0);
                else
                    f.mem(0);
                (f.cg.*fns[k].emit)();
                f.store(1);
                double io[2] = {x, 0};
                f.run(io);
                EXPECT_TRUE(same(io[1], folded)) << "function " << k << " of " << x;
                double want = fns[k].ref(x);
                if (std::isnan(want))
                    EXPECT_TRUE(std::isnan(io[1])) << "function " << k << " of " << x;
                else
                    EXPECT_NEAR(io[1], want, 1e-13 * std::max(1.0, std::fabs(want)))
                        << "function " << k << " of " << x;
            }
}

// exp of infinities gives 0 and +inf without the invalid flag; every argument gives the
// interpreter's result and flags, also with the x87 full so the sequence has to spill.
TEST(GeneratedCode, ExpMatchesTheInterpreter)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double xs[] = {-inf, inf, nan_v, 0, 1, 709, -745, -0.0, 710, -1e300};
    for (int others : {0, 6, 7, 8})
        for (bool in_reg : {false, true})
            for (double x : xs) {
                fn f;
                for (int k = 0; k < others; ++k)
                    f.live(2 + k);
                if (in_reg)
                    f.live(0);
                else
                    f.mem(0);
                f.cg.emit_exp();
                f.store(1);
                for (int k = others; k-- > 0;)
                    f.store(12 + k);
                double io[20] = {x};
                for (int k = 0; k < others; ++k)
                    io[2 + k] = k + 0.25;
                uint16_t status = 0;
                f.run(io, &status);

                clear_status();
                double want = fpmath::x87_exp(x);
                uint16_t want_status = read_env().status;
                const auto where = [&] {
                    return testing::Message() << "exp(" << x << ") " << others << " others, in_reg "
                                              << in_reg;
                };
                EXPECT_TRUE(same(io[1], want)) << where() << ": " << io[1] << " not " << want;
                codegen folder;
                folder.push_const(x);
                folder.emit_exp();
                EXPECT_TRUE(same(folder.pop_const(), want)) << where() << " folded";
                // Not D: an unoptimised build reloads a denormal result before the flags are read.
                EXPECT_EQ(status & 0x3D, want_status & 0x3D) << where();
                if (std::isinf(x)) {
                    EXPECT_EQ(status & 0x01, 0) << where();
                }
                for (int k = 0; k < others; ++k)
                    EXPECT_EQ(io[12 + k], k + 0.25) << where() << ", value " << k;
            }
}

TEST(GeneratedCode, IntRoundsDownAndRestoresRounding)
{
    fn f;
    f.mem(0);
    f.cg.emit_int();
    f.store(1);
    f.mem(2);
    f.cg.emit_round();  // round to nearest again afterwards
    f.store(3);
    double io[4] = {-2.5, 0, 2.5, 0};
    f.run(io);
    EXPECT_EQ(io[1], -3);
    EXPECT_EQ(io[3], 2);
}

// min keeps ST0 when it is not above the other operand or they are unordered; max keeps ST0 only
// when it is above. ST0 is the left operand when the right one is in memory, else the right one.
TEST(GeneratedCode, MinAndMaxFollowTheX87Comparison)
{
    double pairs[][2] = {{1, 2}, {2, 1}, {3, 3}, {nan_v, 1}, {1, nan_v}, {-0.0, 0.0}};
    for (bool is_max : {false, true})
        for (placement p : {mem_mem, reg_mem, mem_reg, reg_reg, const_reg})
            for (const auto& pr : pairs) {
                fn f;
                push_pair(f, p, pr[0], pr[1]);
                if (is_max)
                    f.cg.emit_max();
                else
                    f.cg.emit_min();
                f.store(2);
                double io[3] = {pr[0], pr[1], 0};
                f.run(io);
                bool right_in_memory = p == mem_mem || p == reg_mem;
                double st0 = right_in_memory ? pr[0] : pr[1];
                double other = right_in_memory ? pr[1] : pr[0];
                double want = is_max ? (st0 > other ? st0 : other)
                                     : (st0 <= other || std::isunordered(st0, other) ? st0 : other);
                EXPECT_TRUE(same(io[2], want)) << (is_max ? "max " : "min ") << p << ": "
                                               << pr[0] << ", " << pr[1] << " gave " << io[2];
            }
}

TEST(GeneratedCode, ConditionalSelectsByZeroAndNaN)
{
    // io[3] = io[2] + (IF io[0] THEN io[1] * 2 ELSE -4), with io[2] live across the branch.
    fn f;
    f.live(2);
    f.mem(0);
    int p = f.cg.test_jump();
    f.mem(1);
    f.cg.push_const(2);
    f.cg.emit_mul();
    p = f.cg.jump_over(p, true);
    f.cg.push_const(-4);
    f.cg.label(p, true);
    f.cg.emit_add();
    f.store(3);
    struct {
        double c, want;
    } cases[] = {{1, 100 + 6}, {0, 100 - 4}, {-0.0, 100 - 4}, {nan_v, 100 - 4}, {1e-300, 100 + 6},
                 {-2, 100 + 6}};
    for (const auto& c : cases) {
        double io[4] = {c.c, 3, 100, 0};
        f.run(io);
        EXPECT_EQ(io[3], c.want) << c.c;
    }
}

TEST(GeneratedCode, NestedConditionals)
{
    // IF a THEN (IF b THEN 1 ELSE 2) ELSE 3
    fn f;
    f.mem(0);
    int outer = f.cg.test_jump();
    f.mem(1);
    int inner = f.cg.test_jump();
    f.cg.push_const(1);
    inner = f.cg.jump_over(inner, true);
    f.cg.push_const(2);
    f.cg.label(inner, true);
    outer = f.cg.jump_over(outer, true);
    f.cg.push_const(3);
    f.cg.label(outer, true);
    f.store(2);
    double cases[][3] = {{1, 1, 1}, {1, 0, 2}, {0, 1, 3}, {0, 0, 3}};
    for (const auto& c : cases) {
        double io[3] = {c[0], c[1], 0};
        f.run(io);
        EXPECT_EQ(io[2], c[2]) << c[0] << " " << c[1];
    }
}

TEST(GeneratedCode, ToIntSaturatesByTheSign)
{
    double big = 2147483647.0;
    struct {
        double x;
        int32_t want;
    } cases[] = {
        {0, 0},
        {-0.0, 0},
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.7, -4},
        {big, 0x7FFFFFFF},
        {big + 0.4, 0x7FFFFFFF},
        {big + 0.5, 0x7FFFFFFF},
        {1e10, 0x7FFFFFFF},
        {INFINITY, 0x7FFFFFFF},
        {-2147483648.0, INT32_MIN},
        {-2147483648.6, INT32_MIN},
        {-1e10, INT32_MIN},
        {-INFINITY, INT32_MIN},
        {nan_v, INT32_MIN},
        {-nan_v, INT32_MIN},
    };
    for (int reg : {eax, ecx, edx, ebx}) {
        fn f;
        f.mem(0);
        f.cg.to_int(reg);
        if (reg != eax)
            f.cg.emit(instr::reg(0x8B, eax, reg));
        for (const auto& c : cases) {
            double io[1] = {c.x};
            EXPECT_EQ(f.run(io), c.want) << "register " << reg << ", " << c.x;
        }
    }
}

TEST(GeneratedCode, ToIntBesideArgumentsWrittenBelowTheStack)
{
    // The scratch words lie below the pending stack pointer, clear of the argument already written.
    fn f;
    f.live(1);
    f.cg.push_arg();  // io[1], 8 bytes below ESP
    f.mem(0);
    f.cg.to_int(eax);
    f.cg.emit(instr::mem(0x89, eax, memref::at(ebp, 40)));  // keep it in io[5]
    f.cg.call_double(code_address(&half), 8);
    f.store(3);
    f.cg.emit(instr::mem(0x8B, eax, memref::at(ebp, 40)));
    double io[6] = {-7.6, 5, 0, 0, 0, 0};
    EXPECT_EQ(f.run(io), -8);
    EXPECT_EQ(io[3], 2.5);
}

TEST(GeneratedCode, CallsByAddressKeepLiveValues)
{
    // io[4] = io[0] + io[1] * (io[2] - weigh3(io[1], 2, io[3]))  with partial results live at the call
    fn f;
    f.live(0);
    f.live(1);
    f.live(2);
    f.live(3);
    f.cg.push_arg();          // c = io[3] from a register
    f.cg.push_const(2);
    f.cg.push_arg();          // b = 2 from the pool
    f.mem(1);
    f.cg.push_arg();          // a = io[1] from memory
    f.cg.call_double(code_address(&weigh3), 24);
    f.cg.emit_sub();
    f.cg.emit_mul();
    f.cg.emit_add();
    f.store(4);
    double io[5] = {0.5, 3, 1000, 7, 0};
    f.run(io);
    EXPECT_EQ(io[4], 0.5 + 3 * (1000 - weigh3(3, 2, 7)));
}

TEST(GeneratedCode, CallFunctionsOfOneAndTwoArguments)
{
    fn f;
    f.mem(0);
    f.mem(1);
    f.cg.call_func2(static_cast<func2>(&::pow));
    f.store(2);
    f.live(0);
    f.cg.call_func1(half);
    f.store(3);
    f.mem(0);
    f.mem(1);
    f.cg.call_func2(rt_lt);
    f.store(4);
    f.mem(0);
    f.cg.push_const(7);
    f.cg.call_func2(&std::fmod);
    f.store(5);
    double io[6] = {2.5, 3, 0, 0, 0, 0};
    f.run(io);
    EXPECT_EQ(io[2], std::pow(2.5, 3));
    EXPECT_EQ(io[3], 1.25);
    EXPECT_EQ(io[4], 1);
    EXPECT_EQ(io[5], 2.5);
}

TEST(GeneratedCode, ConstantArgumentsAreFoldedAtGenerationTime)
{
    fold_calls = 0;
    fn f;
    f.cg.push_const(4);
    f.cg.call_func1(counted);
    f.store(0);
    EXPECT_EQ(fold_calls, 1);
    double io[1] = {0};
    f.run(io);
    EXPECT_EQ(io[0], 5);
    EXPECT_EQ(fold_calls, 1);
}

TEST(GeneratedCode, ImmediateAndRegisterArguments)
{
    static double cell = 1.75;
    fn f;
    f.cg.push_imm(4);
    f.cg.push_imm(&cell);
    f.cg.call_double(code_address(&scale_by), 8);
    f.store(0);
    double io[1] = {0};
    f.run(io);
    EXPECT_EQ(io[0], 7);
}

double state_args(const double* state, double a, double b) { return *state * 100 + a * 10 + b; }

// Arguments stored into reserved slots after the state pointer was pushed, one of them computed
// with a call whose own arguments are still owed when the store comes.
TEST(GeneratedCode, ArgumentsStoredIntoReservedSlots)
{
    static double state = 4;
    fn f;
    f.cg.emit(instr::op(0xB8).imm32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&state))));
    f.cg.reserve_args(16);
    f.cg.push_reg(eax);
    f.mem(0);
    f.cg.call_func1(half);
    f.cg.store(esp, 4);
    f.mem(1);
    f.cg.store(esp, 12);
    f.cg.call_double(code_address(&state_args), 20);
    f.store(2);
    double io[3] = {6, 7, 0};
    f.run(io);
    EXPECT_EQ(io[2], 400 + 30 + 7);
}

TEST(GeneratedCode, StackOperandTakenBeforeAPush)
{
    fn f;
    f.cg.emit(instr::mem(0xC7, 0, memref::at(esp, -8)).imm32(0));
    f.cg.emit(instr::mem(0xC7, 0, memref::at(esp, -4)).imm32(0x40240000));  // 10.0 below ESP
    f.cg.reserve_args(8);
    f.cg.flush_stack();                 // now at [ESP]
    f.cg.push_mem(esp, 0);
    f.cg.push_reg(eax);                 // moves ESP; the operand still names the 10.0
    f.cg.store(ebp, 0);
    f.cg.pop_reg(eax);
    f.cg.reserve_args(-8);
    double io[1] = {0};
    f.run(io);
    EXPECT_EQ(io[0], 10);
}

// Twelve partial results: four end up in temporaries and come back in the right order.
TEST(GeneratedCode, MoreThanEightPartialResults)
{
    fn f;
    for (int k = 0; k < 12; ++k)
        f.live(k);
    for (int k = 0; k < 11; ++k)
        f.cg.emit_sub();
    f.store(12);
    double io[13];
    for (int k = 0; k < 12; ++k)
        io[k] = (k + 1) * 1.5 + k * k;
    io[12] = 0;
    f.run(io);
    double want = io[11];
    for (int k = 10; k >= 0; --k)
        want = io[k] - want;
    EXPECT_EQ(io[12], want);
    EXPECT_EQ(f.cg.max_temps, 4);
}

TEST(GeneratedCode, SpilledValuesAcrossACall)
{
    // Ten values kept over a call, two of them spilled before it; dup reads a spilled one.
    fn f;
    for (int k = 0; k < 10; ++k)
        f.live(k);
    f.mem(10);
    f.cg.call_func1(half);
    f.cg.dup(10);  // the oldest value, now in temporary 0
    f.cg.emit_add();
    for (int k = 0; k < 10; ++k)
        f.cg.emit_add();
    f.store(11);
    double io[12];
    for (int k = 0; k < 11; ++k)
        io[k] = 1 << k;
    f.run(io);
    double want = 1024 / 2 + 1;
    for (int k = 9; k >= 0; --k)
        want = io[k] + want;
    EXPECT_EQ(io[11], want);
}

// Each pass of a loop whose body ends with a call must release that call's arguments;
// otherwise ESP sinks per pass and the temporary read in the body is taken from the wrong place.
TEST(GeneratedCode, LoopWithACallInItsBody)
{
    fn f;
    f.cg.emit(instr::mem(0xC7, 0, memref::at(ebp, 40)).imm32(5));  // counter = 5
    f.live(2);  // kept across the loop in a temporary
    int start = f.cg.loop_start();
    f.mem(0);
    f.mem(1);
    f.cg.call_func2(twice_plus);
    f.cg.dup(1);
    f.cg.emit_add();
    f.store(0);  // acc = 2 * acc + x + k
    f.cg.emit(instr::mem(0xFF, 1, memref::at(ebp, 40)));  // DEC counter
    f.cg.jump_back(start, instr::mem(0x83, 7, memref::at(ebp, 40)).imm8(0));
    f.cg.drop();
    double io[6] = {1, 0.5, 0.25, 0, 0, 0};
    f.run(io);
    double acc = 1;
    for (int k = 0; k < 5; ++k)
        acc = 2 * acc + 0.5 + 0.25;
    EXPECT_EQ(io[0], acc);
}

TEST(GeneratedCode, LongBranchesUseNearJumps)
{
    // IF flag THEN (sum of 40 terms) ELSE -1, over a short JE and a short JMP that must grow.
    fn f;
    f.cg.emit(instr::mem(0x8B, eax, memref::at(ebp, 8 * 3)));
    int p = f.cg.emit_test_and_jump(instr::reg(0x0B, eax, eax), instr::op(0x74).imm8(0));
    f.mem(0);
    for (int k = 0; k < 50; ++k) {
        f.mem(k % 2);
        f.cg.emit_add();
    }
    p = f.cg.jump_over(p, true);
    f.cg.push_const(-1);
    for (int k = 0; k < 40; ++k) {
        f.cg.push_const(k);
        f.cg.emit_add();
        f.mem(1);
        f.cg.emit_add();
    }
    f.cg.label(p, true);
    f.store(2);
    f.done();
    const auto& code = f.cg.code_bytes();
    int near_je = 0, near_jmp = 0;
    for (size_t k = 0; k + 1 < code.size(); ++k) {
        near_je += code[k] == 0x0B && code[k + 1] == 0xC0 && code[k + 2] == 0x0F && code[k + 3] == 0x84;
        near_jmp += code[k] == 0xE9;
    }
    EXPECT_EQ(near_je, 1);
    EXPECT_GE(near_jmp, 1);
    for (int flag : {1, 0}) {
        double io[4] = {0.25, 2, 0, 0};
        std::memcpy(&io[3], &flag, 4);
        f.run(io);
        double want = -1;
        for (int k = 0; k < 40; ++k)
            want = want + k + 2;
        if (flag) {
            want = 0.25;
            for (int k = 0; k < 50; ++k)
                want += io[k % 2];
        }
        EXPECT_EQ(io[2], want) << flag;
    }
}

TEST(GeneratedCode, SignallingNaNKeepsItsBitsUntilLoaded)
{
    fn f;
    f.cg.push_nan();
    f.store(0);  // memory to memory
    f.cg.push_nan();
    f.cg.load_top();
    f.cg.push_x87();
    f.store(1);  // through the x87
    double io[2] = {0, 0};
    uint16_t status;
    f.run(io, &status);
    EXPECT_EQ(bits_of(io[0]), 0x7FF0000000000001ull);
    EXPECT_EQ(bits_of(io[1]), 0x7FF8000000000001ull);
    EXPECT_EQ(status & 1, 1);  // invalid operation

    fn g;  // a plain copy raises nothing
    g.cg.push_nan();
    g.store(0);
    g.run(io, &status);
    EXPECT_EQ(status & 1, 0);
}

TEST(GeneratedCode, FpuEnvironmentSavedAroundACall)
{
    for (bool save : {false, true}) {
        fn f;
        if (save)
            f.cg.save_fpu_env();
        f.cg.emit_call(code_address(&raise_invalid), 0);
        f.cg.emit(instr::op(0xDD, 0xD8));  // drop the NaN result
        if (save)
            f.cg.restore_fpu_env();
        double io[1];
        uint16_t status;
        f.run(io, &status);
        EXPECT_EQ(status & 1, save ? 0 : 1);
    }
}

TEST(GeneratedCode, MemoryForms)
{
    static double cell;
    fn f;
    f.cg.push_int_mem(ebp, 8 * 4);  // an int in io[4]'s low word
    f.cg.store_abs(&cell);
    f.cg.emit(instr::op(0xB9).imm32(8));  // MOV ECX, 8
    f.cg.push_indexed(ebp, ecx);          // io[1]
    f.cg.store_indexed(ebp, ecx);     // back into io[1]: bits unchanged
    f.cg.push_abs(&cell);
    f.cg.push_indexed(ebp, ecx);
    f.cg.emit_mul();
    f.store(2);
    f.live(0);
    f.cg.dup(0);
    f.cg.emit_mul();
    f.store(3);
    double io[5] = {3, 0.5, 0, 0, 0};
    int n = -12;
    std::memcpy(&io[4], &n, 4);
    f.run(io);
    EXPECT_EQ(cell, -12);
    EXPECT_EQ(io[2], -6);
    EXPECT_EQ(io[3], 9);
}

TEST(GeneratedCode, ArgumentsOfTheGeneratedFunction)
{
    // void g(double* io, double x, int k): io[0] = x; io[1] = k
    codegen cg;
    cg.push_reg(ebp);
    cg.load_arg(ebp, 0);
    cg.push_arg_ref(4);
    cg.store(ebp, 0);
    cg.load_arg(eax, 12);
    cg.emit(instr::mem(0x89, eax, memref::at(ebp, 8)));
    cg.pop_reg(ebp);
    auto mc = cg.finish();
    double io[2] = {0, 0};
    mc->function<void (*)(double*, double, int)>()(io, 2.75, 9);
    EXPECT_EQ(io[0], 2.75);
    int k;
    std::memcpy(&k, &io[1], 4);
    EXPECT_EQ(k, 9);
}
