// Operand stack and x87 emission: the bytes that expressions generate, folding and generator limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "codegen.h"
#include "rtlogic.h"
#include "engine/xerr.h"

using namespace x86;

namespace {

// The bytes before `from` are skipped, which lets gen::code() leave its prologue out of the
// comparison.
std::string hex(const std::vector<uint8_t>& bytes, size_t from = 0)
{
    std::string s;
    // Two digits and the terminator need three of these bytes.
    char buf[4];
    for (size_t k = from; k < bytes.size(); ++k) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[k]);
        if (!s.empty())
            s += ' ';
        s += buf;
    }
    return s;
}

// Passes only if stmt throws an xerr whose message equals text. Another exception type is not
// caught here and fails the test in gtest. The do/while makes the macro a single statement.
#define EXPECT_XERR(stmt, text)                                   \
    do {                                                          \
        try {                                                     \
            stmt;                                                 \
            ADD_FAILURE() << "no xerr from " #stmt;               \
        } catch (const xerr& e) {                                 \
            EXPECT_EQ(std::string(e.what()), text);               \
        }                                                         \
    } while (0)

// A generator whose frame reserve is already emitted, as after a function prologue.
struct gen {
    // B0 is -80, so the reserve holds ten 8-byte temporaries. The push of EBP then lies below
    // them, which puts temporary k at ESP + 4 + 8k: 04 for the first, 1C for the fourth.
    codegen cg;
    // Code offset where the bytes under comparison begin. Fixup and jump positions reported by the
    // generator still count from the start of the code, not from here.
    int mark;
    gen()
    {
        cg.push_reg(ebp);  // 83 C4 B0 55: displacement 4
        mark = cg.code_size();
    }
    std::string code() const { return hex(cg.code_bytes(), mark); }
    void since_here() { mark = cg.code_size(); }
    // load_top() emits the FLD and takes the memory operand off the operand stack; push_x87() then
    // records the loaded register as an operand. The two belong together, and the net effect is
    // one more entry.
    void live(int32_t disp)  // a value in an x87 register
    {
        cg.push_mem(ebp, disp);
        cg.load_top();
        cg.push_x87();
    }
};

// Never called, only emitted: the distinct bytes make its little-endian form, 44 33 22 11, easy to
// find after the B8 of MOV EAX.
const void* const some_function = reinterpret_cast<const void*>(0x11223344);

}  // namespace

// The multiplication takes the top two entries, 3 * 4 = 12, and the addition gives 2 + 12 = 14.
// The pool stays empty because a constant enters it only when emitted code has to refer to it.
TEST(OperandStack, ConstantsFoldWithoutCode)
{
    codegen cg;
    cg.push_const(2);
    cg.push_const(3);
    cg.push_const(4);
    cg.emit_mul();
    cg.emit_add();
    EXPECT_EQ(cg.code_size(), 0);
    ASSERT_TRUE(cg.are_constants(1));
    EXPECT_EQ(cg.pop_const(), 14);
    EXPECT_TRUE(cg.pool_bits().empty());
}

// Folding must follow the x87 rules: emit_int rounds down (-2.5 gives -3), and emit_round takes
// halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
TEST(OperandStack, FoldsOfInlineFunctionsAndLimits)
{
    struct {
        void (codegen::*emit)();
        double x, want;
    } unary[] = {
        {&codegen::emit_int, -2.5, -3},   {&codegen::emit_int, 2.5, 2},
        {&codegen::emit_round, 2.5, 2},   {&codegen::emit_round, 3.5, 4},
        {&codegen::emit_round, -2.5, -2}, {&codegen::emit_neg, 1.5, -1.5},
        {&codegen::emit_abs, -4, 4},      {&codegen::emit_sqrt, 2.25, 1.5},
        {&codegen::emit_exp, 0, 1},       {&codegen::emit_logn, 1, 0},
        {&codegen::emit_log10, 1000, 3},  {&codegen::emit_sin, 0, 0},
        {&codegen::emit_cos, 0, 1},       {&codegen::emit_tan, 0, 0},
        {&codegen::emit_arctan, 1, std::atan(1.0)},
    };
    for (const auto& c : unary) {
        codegen cg;
        cg.push_const(c.x);
        (cg.*c.emit)();
        EXPECT_EQ(cg.code_size(), 0);
        EXPECT_DOUBLE_EQ(cg.pop_const(), c.want) << c.x;
    }
    // With a NaN on either side the comparison is unordered, and min and max differ: min keeps its
    // left operand and max takes its right one. Swapping the operands of either therefore changes
    // the result.
    double nan = std::nan("");
    struct {
        void (codegen::*emit)();
        double l, r, want;
    } binary[] = {
        {&codegen::emit_min, nan, 1, nan}, {&codegen::emit_max, nan, 1, 1},
        {&codegen::emit_min, 1, nan, 1},   {&codegen::emit_max, 1, nan, nan},
        {&codegen::emit_min, 1, 2, 1},     {&codegen::emit_max, 1, 2, 2},
        {&codegen::emit_div, 1, 0, INFINITY},
    };
    for (const auto& c : binary) {
        codegen cg;
        cg.push_const(c.l);
        cg.push_const(c.r);
        (cg.*c.emit)();
        EXPECT_EQ(cg.code_size(), 0);
        double v = cg.pop_const();
        // A NaN compares unequal to itself, so EXPECT_EQ could not check it.
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(v)) << c.l << " " << c.r;
        else
            EXPECT_EQ(v, c.want) << c.l << " " << c.r;
    }
}

// FLD takes the variable and FADD takes the constant straight from the pool. The four zero bytes
// are the constant's offset in the pool, listed as a fixup at 5: three bytes of FLD, then opcode
// and ModRM of FADD.
TEST(OperandStack, SymbolPlusOne)
{
    codegen cg;
    cg.push_mem(ebp, 40);
    cg.push_const(1);
    cg.emit_add();
    EXPECT_EQ(hex(cg.code_bytes()), "DD 45 28 DC 05 00 00 00 00");
    EXPECT_EQ(cg.fixup_offsets(), (std::vector<int>{5}));
    EXPECT_EQ(cg.pool_bits(), (std::vector<uint64_t>{0x3FF0000000000000ull}));
    EXPECT_EQ(cg.top().kind, operand::x87);
}

// Subtraction and division do not commute, so the instruction has to depend on which operand is in
// ST0. The reversed forms (DC 2D, DC 3D) compute memory minus or over ST0 and save an exchange.
TEST(OperandStack, OperandPlacesOfSubtraction)
{
    {
        codegen cg;  // both in memory
        cg.push_mem(ebp, 40);
        cg.push_mem(ebp, 72);
        cg.emit_sub();
        EXPECT_EQ(hex(cg.code_bytes()), "DD 45 28 DC 65 48");
    }
    {
        codegen cg;  // (a*b) - (c*d): both partial results in registers
        cg.push_mem(ebp, 40);
        cg.push_mem(ebp, 72);
        cg.emit_mul();
        cg.push_mem(ebp, 104);
        cg.push_mem(ebp, 136);
        cg.emit_mul();
        cg.emit_sub();
        // DE E9 subtracts ST0 from ST1 and pops, which is left minus right since the left product
        // was loaded first. Displacement 136 exceeds the signed byte range, so that one operand
        // takes the 32-bit form.
        EXPECT_EQ(hex(cg.code_bytes()), "DD 45 28 DC 4D 48 DD 45 68 DC 8D 88 00 00 00 DE E9");
    }
    {
        codegen cg;  // 1 - x with x in ST0
        cg.push_const(1);
        cg.push_mem(ebp, 40);
        cg.load_top();
        cg.push_x87();
        cg.emit_sub();
        EXPECT_EQ(hex(cg.code_bytes()), "DD 45 28 DC 2D 00 00 00 00");
    }
    {
        codegen cg;  // x / 2 and 2 / x
        cg.push_mem(ebp, 40);
        cg.push_const(2);
        cg.emit_div();
        cg.push_const(2);
        cg.push_mem(ebp, 40);
        cg.load_top();
        cg.push_x87();
        cg.emit_div();
        EXPECT_EQ(hex(cg.code_bytes()), "DD 45 28 DC 35 00 00 00 00 DD 45 28 DC 3D 00 00 00 00");
        // Both divisions use the same 2, and equal constants share one pool entry.
        EXPECT_EQ(cg.pool_bits().size(), 1u);
    }
}

// The pop in FSTP undoes the FDECSTP, so the seven remaining values are back in their old
// positions and one register is free for the new FLD.
TEST(OperandStack, NinthRegisterSpillsTheOldest)
{
    gen g;
    for (int k = 0; k < 8; ++k)
        g.live(40 + 8 * k);
    g.since_here();
    g.live(104);
    // FDECSTP brings the deepest register to ST0, FSTP stores it into temporary 0.
    EXPECT_EQ(g.code(), "D9 F6 DD 5C 24 04 DD 45 68");
    EXPECT_EQ(g.cg.max_temps, 1);
}

// The callee needs an empty x87 stack, so all four values must leave it. FSTP can only pop from
// the top, hence the newest goes first, to temporary 3 at ESP+1C, and the oldest ends in temporary
// 0 at ESP+04.
TEST(OperandStack, CallSpillsLiveValuesNewestIntoTheHighestTemporary)
{
    gen g;
    for (int k = 0; k < 4; ++k)
        g.live(40 + 8 * k);
    g.since_here();
    g.cg.call_double(some_function, 0);
    EXPECT_EQ(g.code(), "DD 5C 24 1C DD 5C 24 14 DD 5C 24 0C DD 5C 24 04 B8 44 33 22 11 FF D0");
    // The oldest spilled values are read back from their temporaries.
    g.since_here();
    // The call's result is already in ST0, so each addition reads its other operand directly from
    // memory: temporary 3, then temporary 2.
    g.cg.emit_add();
    g.cg.emit_add();
    EXPECT_EQ(g.code(), "DC 44 24 1C DC 44 24 14");
}

// A call keeps nothing in registers, so eleven live values need eleven temporaries and the frame
// has ten. Without a call the limit is 8 + 10 = 18 values, and the nineteenth fails.
TEST(OperandStack, ElevenValuesToKeepAreTooComplex)
{
    gen g;
    for (int k = 0; k < 11; ++k)
        g.live(40 + 8 * k);
    EXPECT_XERR(g.cg.emit_call(some_function, 0), "expression too complex");

    gen g2;
    for (int k = 0; k < 18; ++k)
        g2.live(40 + 8 * k);  // 8 in registers, 10 in temporaries
    EXPECT_XERR(g2.live(40), "expression too complex");
}

TEST(OperandStack, DupAndDrop)
{
    gen g;
    g.live(40);
    g.live(48);
    g.since_here();
    // The index counts down from the top, so 1 is ST1 here and the copy is FLD ST1.
    g.cg.dup(1);  // the older register value
    g.cg.dup(0);
    g.cg.drop();
    g.cg.drop();
    EXPECT_EQ(g.code(), "D9 C1 D9 C0 DD D8 DD D8");
    g.cg.push_const(3);
    g.cg.push_mem(ebp, 8);
    // Copies of constants and memory operands keep their kind and cost no code. Index 1 is first
    // the 3; after that copy is pushed, index 1 is the memory operand.
    g.cg.dup(1);
    EXPECT_EQ(g.cg.top().kind, operand::constant);
    g.cg.dup(1);
    EXPECT_EQ(g.cg.top().kind, operand::based);
    EXPECT_EQ(g.cg.depth(), 6);
    // With six entries the valid indexes are 0 to 5.
    EXPECT_XERR(g.cg.dup(6), "internal code generator error");
}

// The copy itself emits nothing. The store then moves temporary 0, at ESP+4 and ESP+8, through EAX
// and EDX without using an x87 register.
TEST(OperandStack, DupOfASpilledValueNamesItsTemporary)
{
    gen g;
    g.live(40);
    g.live(48);
    g.cg.spill_all();  // temporaries 0 and 1
    g.since_here();
    g.cg.dup(1);
    g.cg.store(ebx, 0);
    EXPECT_EQ(g.code(), "8B 44 24 04 8B 54 24 08 89 03 89 53 04");
}

// The operand's place must be looked up after room is made, because making room moves this very
// value. A register index chosen earlier would no longer name it.
TEST(OperandStack, DupOfTheRegisterThatMakeRoomSpills)
{
    gen g;
    for (int k = 0; k < 8; ++k)
        g.live(40 + 8 * k);
    g.since_here();
    g.cg.dup(7);  // the deepest register goes to temporary 0 first; copy it from there
    EXPECT_EQ(g.code(), "D9 F6 DD 5C 24 04 DD 44 24 04");
}

// A double in memory is copied as two 32-bit halves, which leaves its bits untouched and takes no
// x87 register; a value already in ST0 is written with FSTP.
TEST(OperandStack, Stores)
{
    {
        gen g;  // memory to memory through EAX and EDX
        g.cg.push_mem(ebp, 40);
        g.cg.store(ebx, 0);
        g.cg.push_mem(ebp, 40);
        g.cg.load_top();
        g.cg.push_x87();
        g.cg.store(ebx, 8);
        EXPECT_EQ(g.code(), "8B 45 28 8B 55 2C 89 03 89 53 04 DD 45 28 DD 5B 08");
    }
    {
        gen g;  // a constant's two halves
        g.cg.push_const(0.0);
        g.cg.store(ebp, 0);
        EXPECT_EQ(g.code(), "8B 05 00 00 00 00 8B 15 04 00 00 00 89 45 00 89 55 04");
        // One fixup for each half: the prologue takes 4 bytes and each MOV has its address two
        // bytes in, giving 6 and 12. The second address is the pool offset plus 4.
        EXPECT_EQ(g.cg.fixup_offsets(), (std::vector<int>{6, 12}));
    }
    {
        // EDX and ECX carry the halves instead; loading either half into EAX would lose the
        // address before the writes.
        gen g;  // a destination addressed by EAX keeps EAX out of the scratch registers
        g.cg.push_const(1.0);
        g.cg.store(eax, 0);
        EXPECT_EQ(g.code(), "8B 15 00 00 00 00 8B 0D 04 00 00 00 89 10 89 48 04");
    }
    {
        gen g;  // a source addressed by EAX is read into EDX first, EAX loaded last
        g.cg.push_mem(eax, 0);
        g.cg.store(ebx, 0);
        EXPECT_EQ(g.code(), "8B 10 8B 40 04 89 13 89 43 04");
    }
    {
        gen g;  // indexed and absolute forms
        // Static, so that its address can be embedded in the code. The expected bytes are built at
        // run time because that address is not known beforehand.
        static double cell;
        g.cg.push_indexed(esi, ecx);
        g.cg.store_indexed(edi, ecx);
        g.cg.push_abs(&cell);
        g.cg.load_top();
        g.cg.push_x87();
        g.cg.store_abs(&cell);
        uint32_t a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&cell));
        char want[200];
        std::snprintf(want, sizeof want,
                      "8B 04 0E 8B 54 0E 04 89 04 0F 89 54 0F 04 DD 05 %02X %02X %02X %02X "
                      "DD 1D %02X %02X %02X %02X",
                      a & 255, a >> 8 & 255, a >> 16 & 255, a >> 24, a & 255, a >> 8 & 255,
                      a >> 16 & 255, a >> 24);
        EXPECT_EQ(g.code(), want);
    }
}

// The FSTP to ESP-8 is followed by ADD ESP,-8 only when the next PUSH needs it; otherwise the
// pushes would overwrite the first argument. Removal of the 24 argument bytes (three doubles) is
// likewise deferred, here until flush_stack().
TEST(OperandStack, PushArgAndCall)
{
    gen g;
    g.live(40);
    g.cg.push_arg();             // x87 value: written below ESP, adjustment pending
    g.cg.push_mem(ebp, 40);
    g.cg.push_arg();             // memory: high word pushed first
    g.cg.push_mem(eax, 0);
    g.cg.push_arg();             // addressed by EAX: high word through EDX
    g.cg.call_double(some_function, 24);
    g.cg.drop();
    g.cg.flush_stack();
    EXPECT_EQ(g.code(), "DD 45 28 DD 5C 24 F8 8B 45 2C 8B 55 28 83 C4 F8 50 52 8B 50 04 8B 00 52 50 "
                        "B8 44 33 22 11 FF D0 DD D8 83 C4 18");
}

// The offset is resolved on use, not when the reference is made. After the push of EBX it is 80
// for the reserve, 4 + 4 for the two saved registers, 4 for the return address and 4 for the
// argument offset: 96, or hex 60.
TEST(OperandStack, ArgumentReferenceFollowsTheStack)
{
    gen g;
    g.cg.push_arg_ref(4);
    g.cg.push_reg(ebx);  // the reference is taken before, used after the push
    g.since_here();
    g.cg.store(ebp, 0);
    EXPECT_EQ(g.code(), "8B 44 24 60 8B 54 24 64 89 45 00 89 55 04");
}

TEST(OperandStack, IntegerLoadAndNaN)
{
    gen g;
    g.cg.push_int_mem(ebp, 24);
    g.cg.drop();
    g.cg.push_nan();
    // The bits are compared because this is a signaling NaN, which loading into an x87 register
    // would turn into a quiet one. Pushing and dropping it emits nothing; DD D8 belongs to the
    // integer.
    EXPECT_EQ(g.cg.top().bits, 0x7FF0000000000001ull);
    g.cg.drop();
    EXPECT_EQ(g.code(), "DB 45 18 DD D8");
}

TEST(OperandStack, InlineFunctionSequences)
{
    // In emit_int, 04 sets the rounding control to "down" for FRNDINT and the mask F3 puts it back
    // to "nearest", so the sequence relies on that mode at entry. FYL2X wants its factor below x:
    // the logarithms load the constant first, or exchange when x is already in a register. FPTAN
    // pushes a 1 that has to be dropped, and FPREM1 may reduce only partly, hence its loop.
    struct {
        void (codegen::*emit)();
        bool in_register;
        const char* bytes;
    } cases[] = {
        {&codegen::emit_neg, false, "DD 45 28 D9 E0"},
        {&codegen::emit_sqrt, true, "DD 45 28 D9 FA"},
        {&codegen::emit_int, false,
         "DD 45 28 D9 7C 24 FE 80 4C 24 FF 04 D9 6C 24 FE D9 FC 80 64 24 FF F3 D9 6C 24 FE"},
        // An infinite t = x log2(e) (FXAM C3 C2 C0 = 0 1 1) skips to 0 when negative, else itself.
        {&codegen::emit_exp, false,
         "D9 EA DC 4D 28 D9 C0 "
         "D9 E5 DF E0 88 E0 80 E4 45 80 FC 05 74 12 "
         "D9 FC DC E9 D9 C9 D9 F0 D9 E8 DE C1 D9 FD DD D9 EB 0B "
         "DD D9 F6 C0 02 74 04 DD D8 D9 EE"},
        {&codegen::emit_exp, true,
         "DD 45 28 D9 EA DE C9 D9 C0 "
         "D9 E5 DF E0 88 E0 80 E4 45 80 FC 05 74 12 "
         "D9 FC DC E9 D9 C9 D9 F0 D9 E8 DE C1 D9 FD DD D9 EB 0B "
         "DD D9 F6 C0 02 74 04 DD D8 D9 EE"},
        {&codegen::emit_logn, false, "D9 ED DD 45 28 D9 F1"},
        {&codegen::emit_logn, true, "DD 45 28 D9 ED D9 C9 D9 F1"},
        {&codegen::emit_log10, false, "D9 EC DD 45 28 D9 F1"},
        // Out of range (C2): reduced by 2 pi with FPREM1, then the instruction again.
        {&codegen::emit_tan, false,
         "DD 45 28 D9 F2 DF E0 F6 C4 04 74 13 D9 EB D8 C0 D9 C9 D9 F5 DF E0 F6 C4 04 75 F7 DD D9 D9 F2 DD D8"},
        {&codegen::emit_sin, true,
         "DD 45 28 D9 FE DF E0 F6 C4 04 74 13 D9 EB D8 C0 D9 C9 D9 F5 DF E0 F6 C4 04 75 F7 DD D9 D9 FE"},
        {&codegen::emit_arctan, false, "DD 45 28 D9 E8 D9 F3"},
    };
    // For the register cases the expected bytes include the FLD from live(), since the mark is not
    // moved.
    for (const auto& c : cases) {
        gen g;
        if (c.in_register)
            g.live(40);
        else
            g.cg.push_mem(ebp, 40);
        (g.cg.*c.emit)();
        EXPECT_EQ(g.code(), c.bytes);
        EXPECT_EQ(g.cg.top().kind, operand::x87);
    }
}

// The mask 41 tests C0 and C3, which are both clear only if ST0 is greater. For min with 1 and 2,
// C0 is set, the jump is taken and the left operand stays; with 3 and 2 it is popped and the right
// one loaded.
TEST(OperandStack, MinMaxSequences)
{
    {
        gen g;  // R in memory: ST0 is L
        g.cg.push_mem(ebp, 40);
        g.cg.push_mem(ebp, 48);
        g.cg.emit_min();
        EXPECT_EQ(g.code(), "DD 45 28 DC 55 30 DF E0 F6 C4 41 75 05 DD D8 DD 45 30");
    }
    {
        gen g;  // both in registers
        // The right operand is in ST0. If it is greater, the exchange is skipped; either way the
        // last FSTP ST1 removes the loser from beneath the winner.
        g.live(40);
        g.live(48);
        g.since_here();
        g.cg.emit_max();
        EXPECT_EQ(g.code(), "D8 D1 DF E0 F6 C4 41 74 02 D9 C9 DD D9");
    }
    {
        gen g;  // R in ST0, L a constant
        g.cg.push_const(2);
        g.live(48);
        g.since_here();
        g.cg.emit_max();
        EXPECT_EQ(g.code(), "DC 15 00 00 00 00 DF E0 F6 C4 41 74 08 DD D8 DD 05 00 00 00 00");
        // One pool entry, two references: the comparison and the load that replaces ST0. The
        // offsets count the 4 prologue bytes and the 3 of the FLD.
        EXPECT_EQ(g.cg.fixup_offsets(), (std::vector<int>{9, 24}));
    }
}

// The status word goes to memory right after FTST, so the result register, EAX included,
// survives and C0 is the one FTST set.
TEST(OperandStack, ToIntSequence)
{
    // FISTP stores 80000000h for a value out of range, and DEC overflows on just that number. So 5
    // goes to 4 and back to 5; 3e9 becomes 7FFFFFFFh and stays there, as C0 is clear; -3e9 has C0
    // set and INC restores 80000000h. The result saturates at the limits of int.
    gen g;
    g.cg.push_mem(ebp, 40);
    g.cg.to_int(eax);
    EXPECT_EQ(g.code(), "DD 45 28 D9 E4 DD 7C 24 F8 DB 5C 24 FC 8B 44 24 FC 48 71 07 F6 44 24 F9 01 74 01 40");
    gen g2;
    g2.cg.push_mem(ebp, 40);
    g2.cg.to_int(edx);
    EXPECT_EQ(g2.code(), "DD 45 28 D9 E4 DD 7C 24 F8 DB 5C 24 FC 8B 54 24 FC 4A 71 07 F6 44 24 F9 01 74 01 42");
    // The result lives in the chosen register, outside the operand stack.
    EXPECT_EQ(g2.cg.depth(), 0);
}

// The mask 40 is C3, set for equal and also for unordered, so a NaN takes the false branch. With
// the flag true, jump_over() and label() load the branch's value into ST0, so both paths meet with
// the result in the same place.
TEST(OperandStack, ConditionalBranchCarryingValues)
{
    gen g;
    g.cg.push_mem(ebp, 40);
    int pending = g.cg.test_jump();
    EXPECT_EQ(g.code(), "DD 45 28 DC 1D 00 00 00 00 DF E0 F6 C4 40 0F 85 00 00 00 00");
    // The pending value is the position of the jump instruction itself, which is patched later.
    EXPECT_EQ(pending - g.mark, 14);
    g.since_here();
    g.cg.push_mem(ebp, 48);
    pending = g.cg.jump_over(pending, true);
    g.cg.push_const(2);
    g.cg.label(pending, true);
    // The false branch starts after the JMP; the JMP ends at the label.
    EXPECT_EQ(g.code(), "DD 45 30 E9 06 00 00 00 DD 05 08 00 00 00");
    EXPECT_EQ(g.cg.code_bytes()[g.mark - 4], 8);  // JNE over the three bytes of FLD and the JMP
    EXPECT_EQ(g.cg.depth(), 1);
}

// The form of the conditional jump decides that of the JMP: a one-byte 74 gives the two-byte EB.
// Its distance 8 is the 6 bytes of FLD plus those 2.
TEST(OperandStack, ShortTestKeepsShortJumpOver)
{
    gen g;
    g.cg.emit(instr::op(0xA1).imm32(0));
    g.since_here();
    int pending = g.cg.emit_test_and_jump(instr::reg(0x0B, eax, eax), instr::op(0x74).imm8(0));
    g.cg.push_nan();
    pending = g.cg.jump_over(pending, true);
    g.cg.push_mem(eax, 0);
    g.cg.label(pending, true);
    EXPECT_EQ(g.code(), "0B C0 74 08 DD 05 00 00 00 00 EB 02 DD 00");
}

// Misuse of the generator must raise an error rather than emit wrong code. On an empty stack even
// the query are_constants() throws instead of answering false.
TEST(OperandStack, InternalErrors)
{
    const char* ice = "internal code generator error";
    {
        codegen cg;
        EXPECT_XERR(cg.pop(), ice);
        EXPECT_XERR(cg.drop(), ice);
        EXPECT_XERR(cg.store(ebx, 0), ice);
        EXPECT_XERR(cg.emit_add(), ice);
        EXPECT_XERR(cg.are_constants(1), ice);
    }
    {
        codegen cg;
        cg.push_mem(ebp, 0);
        EXPECT_XERR(cg.pop_const(), ice);
        EXPECT_XERR(cg.dup(1), ice);
    }
    {
        codegen cg;  // pushing an x87 entry with nothing loaded
        EXPECT_XERR(cg.push_x87(), ice);
    }
    {
        gen g;  // an operand addressed by EAX would be destroyed by a call
        g.cg.push_mem(eax, 0);
        EXPECT_XERR(g.cg.emit_call(some_function, 0), ice);
    }
    {
        gen g;  // or by the status word of a comparison
        // This entry is not an operand of the min, but it must survive it, and FNSTSW AX
        // overwrites EAX.
        g.cg.push_mem(eax, 0);
        g.cg.push_mem(ebp, 40);
        g.cg.push_mem(ebp, 48);
        EXPECT_XERR(g.cg.emit_min(), ice);
    }
    {
        gen g;  // a label must meet the branch with the same stack
        g.cg.push_mem(ebp, 40);
        int p = g.cg.test_jump();
        // Moves ESP on one path only, so temporaries and arguments would have different offsets
        // after the label.
        g.cg.push_reg(eax);
        EXPECT_XERR(g.cg.label(p, false), ice);
    }
    {
        gen g;
        // EB is an unconditional jump, which cannot serve as the branch of a test.
        EXPECT_XERR(g.cg.emit_test_and_jump(instr::reg(0x0B, eax, eax), instr::op(0xEB).imm8(0)), ice);
    }
}

// With constant arguments the runtime function is called during generation and its result becomes
// the new constant. NaN < 1 gives 1, as in the x87 comparison.
TEST(OperandStack, CallFoldsConstantArguments)
{
    codegen cg;
    cg.push_const(std::nan(""));
    cg.push_const(1);
    cg.call_func2(rt_lt);
    EXPECT_EQ(cg.pop_const(), 1.0);
    cg.push_const(0);
    cg.call_func1(rt_not);
    EXPECT_EQ(cg.pop_const(), 1.0);
    EXPECT_EQ(cg.code_size(), 0);
}

// An unordered x87 comparison sets C0 and C3 together, so with a NaN the tests for equal, less and
// less-or-equal hold while their opposites fail. As a truth value a NaN equals zero, and so does
// -0.0.
TEST(RuntimeLogic, FollowsTheX87Comparison)
{
    double n = std::nan("");
    struct {
        double (*f)(double, double);
        double a, b, want;
    } cases[] = {
        {rt_eq, 1, 1, 1},   {rt_eq, 1, 2, 0},   {rt_eq, n, 1, 1},
        {rt_neq, 1, 2, 1},  {rt_neq, 1, 1, 0},  {rt_neq, n, 1, 0},
        {rt_lt, 1, 2, 1},   {rt_lt, 2, 1, 0},   {rt_lt, 1, 1, 0},   {rt_lt, 1, n, 1},
        {rt_lteq, 1, 1, 1}, {rt_lteq, 2, 1, 0}, {rt_lteq, n, 1, 1},
        {rt_gt, 2, 1, 1},   {rt_gt, 1, 1, 0},   {rt_gt, n, 1, 0},
        {rt_gteq, 1, 1, 1}, {rt_gteq, 1, 2, 0}, {rt_gteq, 1, n, 0},
        {rt_or, 0, 0, 0},   {rt_or, 0, 3, 1},   {rt_or, n, 0, 0},   {rt_or, n, 2, 1},
        {rt_and, 1, 2, 1},  {rt_and, 1, 0, 0},  {rt_and, n, 1, 0},  {rt_and, -1, -0.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.f(c.a, c.b), c.want) << c.a << " " << c.b;
    EXPECT_EQ(rt_not(0), 1);
    EXPECT_EQ(rt_not(-0.0), 1);
    EXPECT_EQ(rt_not(n), 1);
    EXPECT_EQ(rt_not(2), 0);
}
