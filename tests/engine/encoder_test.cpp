// Instruction encoder, code buffer, constant pool, jump patching, frame and executable blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "codegen.h"
#include "engine/xerr.h"

using namespace x86;

namespace {

// Compares the bytes that single instructions and a codegen produce with expected hex text. Single
// instructions go through enc, whole buffers through code_of, and both print with hex, whose range
// excludes its end and is clipped to the buffer. Most later tests build one codegen step by step,
// so an expected offset depends on everything emitted before it, including the 3-byte stack
// reserve that a first push or loop start puts in front. finish turns a codegen into a
// machine_code block, which the tests read back from memory but do not run.
std::string hex(const std::vector<uint8_t>& bytes, size_t from = 0, size_t to = SIZE_MAX)
{
    std::string s;
    char buf[4];
    for (size_t k = from; k < bytes.size() && k < to; ++k) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[k]);
        if (!s.empty())
            s += ' ';
        s += buf;
    }
    return s;
}

// Encodes into an empty buffer and also checks that size() predicts the number of bytes produced,
// so every form tested through here covers both.
std::string enc(const instr& i)
{
    std::vector<uint8_t> b;
    i.encode(b);
    EXPECT_EQ(static_cast<int>(b.size()), i.size());
    return hex(b);
}

std::string code_of(const codegen& cg, size_t from = 0)
{
    return hex(cg.code_bytes(), from);
}

// Passes only when the statement throws an xerr with exactly this text. Running to the end is a
// failure, and an exception of an unrelated type leaves the macro and fails the whole test.
#define EXPECT_XERR(stmt, text)                                   \
    do {                                                          \
        try {                                                     \
            stmt;                                                 \
            ADD_FAILURE() << "no xerr from " #stmt;               \
        } catch (const xerr& e) {                                 \
            EXPECT_EQ(std::string(e.what()), text);               \
        }                                                         \
    } while (0)

// Copies the bytes because a displacement field can stand at any offset, such as 10, where a
// direct 32-bit read would be misaligned.
uint32_t word_at(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

}  // namespace

TEST(Encoder, MemoryOperandForms)
{
    // An EBP base has no form without a displacement, so offset 0 still costs a zero byte (45 00),
    // and an ESP base needs the extra byte 24. Displacements from -128 to 127 take one byte,
    // others four: 127 from EBX gives 43 7F, 128 gives 83 80 00 00 00.
    struct {
        memref m;
        const char* bytes;  // MOV EAX, m
    } cases[] = {
        {memref::at(eax, 0), "8B 00"},
        {memref::at(ebp, 0), "8B 45 00"},
        {memref::at(esp, 0), "8B 04 24"},
        {memref::at(ebx, 127), "8B 43 7F"},
        {memref::at(ebx, 128), "8B 83 80 00 00 00"},
        {memref::at(ebx, -128), "8B 43 80"},
        {memref::at(ebx, -129), "8B 83 7F FF FF FF"},
        {memref::at(ebp, 127), "8B 45 7F"},
        {memref::at(ebp, 128), "8B 85 80 00 00 00"},
        {memref::at(esp, 127), "8B 44 24 7F"},
        {memref::at(esp, 128), "8B 84 24 80 00 00 00"},
        {memref::at(esp, -128), "8B 44 24 80"},
        {memref::at(esp, -129), "8B 84 24 7F FF FF FF"},
        {memref::abs(0x12345678u), "8B 05 78 56 34 12"},
        {memref::at(eax, ecx, 0), "8B 04 08"},
        {memref::at(ebp, ecx, 0), "8B 44 0D 00"},
        {memref::at(esp, ecx, 0), "8B 04 0C"},
        {memref::at(edx, ecx, 4), "8B 44 0A 04"},
        {memref::at(esi, ecx, 200), "8B 84 0E C8 00 00 00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(enc(instr::mem(0x8B, eax, c.m)), c.bytes);
    // The reg field carries a register or an opcode extension.
    EXPECT_EQ(enc(instr::mem(0x8B, edi, memref::at(ebp, 40))), "8B 7D 28");
    // The extension 3 lands in the middle field of the operand byte: 3 * 8 plus 3 for EBX is 1B.
    EXPECT_EQ(enc(instr::mem(0xDD, 3, memref::at(ebx, 0))), "DD 1B");
}

TEST(Encoder, PartsInOrder)
{
    EXPECT_EQ(enc(instr::op(0xC3)), "C3");
    EXPECT_EQ(enc(instr::op(0xD9, 0xF6)), "D9 F6");
    EXPECT_EQ(enc(instr::op(0x68).imm32(0xAABBCCDD)), "68 DD CC BB AA");
    EXPECT_EQ(enc(instr::op(0x0F, 0x85).imm32(0)), "0F 85 00 00 00 00");
    // AH has register number 4 in byte instructions, so the operand byte is C0 + 0 * 8 + 4 = C4.
    EXPECT_EQ(enc(instr::reg(0xF6, 0, ah).imm8(0x40)), "F6 C4 40");
    EXPECT_EQ(enc(instr::reg(0xC1, 5, eax).imm8(3)), "C1 E8 03");
    // The first register goes into the reg field and the second into the r/m field: EAX, ESI gives
    // C0 + 0 * 8 + 6 = C6.
    EXPECT_EQ(enc(instr::reg(0x8B, eax, esi)), "8B C6");
    EXPECT_EQ(enc(instr::reg2(0x0F, 0xAF, esi, eax)), "0F AF F0");
    EXPECT_EQ(enc(instr::mem2(0x0F, 0xAF, esi, memref::at(ebp, 60))), "0F AF 75 3C");
    EXPECT_EQ(enc(instr::mem(0xC7, 0, memref::at(ebp, 20)).imm32(0)), "C7 45 14 00 00 00 00");
    // The displacement comes before the immediate, both with the low byte first: 200 becomes C8 00
    // 00 00, then 1 becomes 01 00 00 00.
    EXPECT_EQ(enc(instr::mem(0xC7, 0, memref::at(ebp, 200)).imm32(1)), "C7 85 C8 00 00 00 01 00 00 00");
    EXPECT_EQ(enc(instr::mem(0x80, 1, memref::at(esp, -1)).imm8(4)), "80 4C 24 FF 04");
    EXPECT_EQ(enc(instr::mem(0x03, eax, memref::abs(0x01020304u))), "03 05 04 03 02 01");
}

TEST(Encoder, ImmediateWidths)
{
    // The processor sign-extends the one-byte immediate of opcode 83, so only -128 to 127 fit. 128
    // stored as 80 would be read as -128, which is why it needs opcode 81 and four bytes.
    EXPECT_EQ(enc(instr::alu_imm(0, ecx, -8)), "83 C1 F8");
    EXPECT_EQ(enc(instr::alu_imm(0, esp, -80)), "83 C4 B0");
    EXPECT_EQ(enc(instr::alu_imm(0, esp, 127)), "83 C4 7F");
    EXPECT_EQ(enc(instr::alu_imm(0, esp, 128)), "81 C4 80 00 00 00");
    EXPECT_EQ(enc(instr::alu_imm(0, esp, -128)), "83 C4 80");
    EXPECT_EQ(enc(instr::alu_imm(0, esp, -129)), "81 C4 7F FF FF FF");
    EXPECT_EQ(enc(instr::imul_imm(eax, memref::at(ebp, 20), 24)), "6B 45 14 18");
    EXPECT_EQ(enc(instr::imul_imm(eax, memref::at(ebp, 20), 1000)), "69 45 14 E8 03 00 00");
    EXPECT_EQ(enc(instr::imul_imm(ecx, ecx, 3)), "6B C9 03");
}

TEST(Encoder, RejectsImpossibleOperands)
{
    // ESP cannot be an index, since its number 4 in the index field means that there is none. In
    // the next check 9 is outside the register numbers 0 to 7.
    EXPECT_XERR(instr::mem(0x8B, eax, memref::at(eax, esp, 0)), "internal code generator error");
    EXPECT_XERR(instr::mem(0x8B, eax, memref::at(9, 0)), "internal code generator error");
}

TEST(CodeBuffer, ConstantPoolSharing)
{
    codegen cg;
    // Constants are shared by bit pattern, so 0.0 and -0.0 get separate entries although they
    // compare equal. Until the block is built, a displacement holds the offset in the pool: 0.5 is
    // at 0, 0.0 at 8 and -0.0 at 16 (hex 10).
    cg.emit_const(instr::mem(0xDD, 0, memref::abs(0u)), 0.5);
    cg.emit_const(instr::mem(0xDC, 0, memref::abs(0u)), 0.0);
    cg.emit_const(instr::mem(0xDC, 1, memref::abs(0u)), 0.5);
    cg.emit_const(instr::mem(0xDC, 1, memref::abs(0u)), -0.0);
    // The extra 4 selects the high half of the entry: 0.0 is at 8, so the displacement is 0C.
    cg.emit_const(instr::mem(0x8B, edx, memref::abs(0u)), 0.0, 4);
    EXPECT_EQ(cg.pool_bits(), (std::vector<uint64_t>{0x3FE0000000000000ull, 0, 0x8000000000000000ull}));
    EXPECT_EQ(code_of(cg), "DD 05 00 00 00 00 DC 05 08 00 00 00 DC 0D 00 00 00 00 "
                           "DC 0D 10 00 00 00 8B 15 0C 00 00 00");
    // Every displacement field stands at the start of its instruction + 2.
    EXPECT_EQ(cg.fixup_offsets(), (std::vector<int>{2, 8, 14, 20, 26}));
}

TEST(CodeBuffer, NaNsShareOnlyWithTheSameBits)
{
    codegen cg;
    // Raw bits are passed because loading a signalling NaN as a double on the x87 can turn it into
    // a quiet one. The third constant reuses the first entry; a different quiet bit or sign bit
    // makes a new one.
    cg.emit_const_bits(instr::mem(0xDD, 0, memref::abs(0u)), 0x7FF0000000000001ull);
    cg.emit_const_bits(instr::mem(0xDD, 0, memref::abs(0u)), 0x7FF8000000000001ull);
    cg.emit_const_bits(instr::mem(0xDD, 0, memref::abs(0u)), 0x7FF0000000000001ull);
    cg.emit_const_bits(instr::mem(0xDD, 0, memref::abs(0u)), 0xFFF0000000000001ull);
    EXPECT_EQ(cg.pool_bits(), (std::vector<uint64_t>{0x7FF0000000000001ull, 0x7FF8000000000001ull,
                                                    0xFFF0000000000001ull}));
}

TEST(MachineCode, BlockHoldsCodeThenPoolWithFixups)
{
    std::vector<uint8_t> code(100, 0x90);
    std::vector<uint64_t> pool{0x3FF8000000000000ull, 0xC000000000000000ull, 0x7FF0000000000001ull};
    std::vector<int> fixups{10, 20, 30};
    for (int k = 0; k < 3; ++k) {
        uint32_t rel = 8 * k;
        // Each field starts with the byte offset of its constant in the pool. Building the block
        // adds the address of the pool, so field k must end up as base + 100 + 8 * k.
        std::memcpy(&code[fixups[k]], &rel, 4);
    }
    machine_code mc(code, pool, fixups);
    // 100 bytes of code plus 3 * 8 bytes of constants. There is no padding between them, although
    // 100 is not a multiple of 8.
    EXPECT_EQ(mc.size(), 124u);
    EXPECT_EQ(mc.code_size(), 100u);
    const uint8_t* b = mc.entry();
    uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(word_at(b + fixups[k]), base + 100 + 8 * k);
        uint64_t v;
        std::memcpy(&v, b + 100 + 8 * k, 8);
        EXPECT_EQ(v, pool[k]);
    }
    EXPECT_EQ(b[0], 0x90);
    EXPECT_EQ(b[99], 0x90);

    // The block is mapped readable and executable, not writable.
    std::ifstream maps("/proc/self/maps");
    std::string line, perms;
    while (std::getline(maps, line)) {
        unsigned long lo, hi;
        char p[5] = {};
        // A mapping includes its low address and excludes its high one. The permissions are four
        // characters, and the fifth byte of p holds the terminator.
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &lo, &hi, p) == 3 && lo <= base && base < hi)
            perms = p;
    }
    // The fourth character tells private from shared mappings and is left out. If no mapping
    // contains the block, perms stays empty and the check fails.
    EXPECT_EQ(perms.substr(0, 3), "r-x");
}

TEST(MachineCode, RejectsFixupOutsideTheCode)
{
    std::vector<uint8_t> code(8, 0x90);
    // The 4-byte field would cover bytes 5 to 8, but the code ends with byte 7.
    EXPECT_XERR(machine_code(code, {}, {5}), "internal code generator error");
}

TEST(JumpPatching, Forms)
{
    codegen cg;
    cg.emit(instr::op(0xEB).imm8(0));
    cg.emit(instr::op(0x72).imm8(0));
    cg.emit(instr::op(0x0F, 0x84).imm32(0));
    cg.emit(instr::op(0xE9).imm32(0));
    cg.emit(instr::op(0x90));
    // fix_jump takes the offset of a jump and aims it at the current end of the code, here 16. The
    // distance counts from the end of the jump itself: 16 - 2 = 0E, 16 - 4 = 0C, 16 - 10 = 6 and
    // 16 - 15 = 1.
    cg.fix_jump(0);
    cg.fix_jump(2);
    cg.fix_jump(4);
    cg.fix_jump(10);
    EXPECT_EQ(code_of(cg), "EB 0E 72 0C 0F 84 06 00 00 00 E9 01 00 00 00 90");
}

TEST(JumpPatching, ShortJumpAtTheLimitStaysShort)
{
    codegen cg;
    cg.emit(instr::op(0x74).imm8(0));
    for (int k = 0; k < 127; ++k)
        cg.emit(instr::op(0x90));
    // The end is at 2 + 127 = 129, so the distance is 127, the largest a signed byte can hold.
    cg.fix_jump(0);
    EXPECT_EQ(code_of(cg, 0).substr(0, 5), "74 7F");
    EXPECT_EQ(cg.code_size(), 129);
}

// A short jump that cannot reach is widened in place, and the code and fix-ups behind it move.
TEST(JumpPatching, TooFarShortJumpsBecomeNear)
{
    codegen cg;
    cg.emit(instr::op(0x74).imm8(0));
    cg.emit(instr::op(0xEB).imm8(0));
    cg.emit_const(instr::mem(0xDD, 0, memref::abs(0u)), 2.5);
    for (int k = 0; k < 130; ++k)
        cg.emit(instr::op(0x90));
    // The end is at 2 + 2 + 6 + 130 = 140, so the distance from 4 is 136 (hex 88). Widening keeps
    // it, because the target moves along with the end of the jump.
    cg.fix_jump(2);
    // EB at 2 became E9 with a 32-bit displacement: 3 more bytes.
    EXPECT_EQ(hex(cg.code_bytes(), 0, 7), "74 00 E9 88 00 00 00");
    EXPECT_EQ(cg.code_size(), 2 + 5 + 6 + 130);
    EXPECT_EQ(cg.fixup_offsets(), (std::vector<int>{9}));
    EXPECT_EQ(hex(cg.code_bytes(), 7, 13), "DD 05 00 00 00 00");
    // The jump behind this one is already patched. It stays correct when the JE grows, since it
    // and its target move by the same amount. The distance here is 5 + 6 + 130 = 141 (hex 8D).
    cg.fix_jump(0);
    // The JE became 0F 84: 4 more bytes, the fix-up moves along.
    EXPECT_EQ(hex(cg.code_bytes(), 0, 6), "0F 84 8D 00 00 00");
    EXPECT_EQ(cg.code_size(), 6 + 5 + 6 + 130);
    EXPECT_EQ(cg.fixup_offsets(), (std::vector<int>{13}));
    EXPECT_EQ(hex(cg.code_bytes(), 11, 17), "DD 05 00 00 00 00");
}

TEST(JumpPatching, BrokenPatchesAreInternalErrors)
{
    codegen cg;
    cg.emit(instr::op(0x90));
    cg.emit(instr::op(0x90));
    // Offset 0 holds a NOP, not a jump; -1 and 5 lie outside the two bytes of code.
    EXPECT_XERR(cg.fix_jump(0), "internal code generator error");
    EXPECT_XERR(cg.fix_jump(-1), "internal code generator error");
    EXPECT_XERR(cg.fix_jump(5), "internal code generator error");
    codegen cg2;
    cg2.emit(instr::op(0x0F, 0x85).imm32(0));
    // Cuts the 6-byte jump after two of its four displacement bytes, so there is no complete field
    // left to patch.
    cg2.truncate(4);
    EXPECT_XERR(cg2.fix_jump(0), "internal code generator error");
}

// A jump opened after a short jump that has to grow would keep a stale offset.
TEST(JumpPatching, WideningUnderAnOpenLaterJumpIsRefused)
{
    codegen cg;
    cg.emit(instr::op(0x74).imm8(0));
    int later = cg.emit_test_and_jump(instr::reg(0x0B, eax, eax), instr::op(0x74).imm8(0));
    for (int k = 0; k < 140; ++k)
        cg.emit(instr::op(0x90));
    // The distance is 2 + 2 + 140 = 144, more than a short jump reaches, so this one would have to
    // grow while the later one is still open.
    EXPECT_XERR(cg.fix_jump(0), "internal code generator error");
    (void)later;
}

TEST(JumpPatching, BackwardLoopJump)
{
    struct {
        int body;
        const char* jump;
    } cases[] = {
        {124, "75 80"},               // start - jump - 2 = -128
        {125, "0F 85 7B FF FF FF"},   // -129: near, that distance - 4
    };
    for (const auto& c : cases) {
        codegen cg;
        int start = cg.loop_start();  // after the frame reserve
        EXPECT_EQ(start, 3);
        for (int k = 0; k < c.body; ++k)
            cg.emit(instr::op(0x90));
        // The two-byte compare comes first, so with 124 body bytes the jump stands at 3 + 124 + 2
        // = 129 and 3 - 129 - 2 = -128 just fits. One byte more needs the 6-byte form, whose
        // distance is -133, or FFFFFF7B.
        cg.jump_back(start, instr::reg(0x0B, ecx, ecx));
        int compare = start + c.body;
        EXPECT_EQ(hex(cg.code_bytes(), compare, compare + 2), "0B C9");
        EXPECT_EQ(hex(cg.code_bytes(), compare + 2), c.jump) << c.body;
    }
}

TEST(JumpPatching, LoopBodyMustBeBalanced)
{
    codegen cg;
    int start = cg.loop_start();
    cg.push_reg(eax);
    // The push inside the body would lower ESP once more on each pass, so closing the loop at
    // another stack depth is refused.
    EXPECT_XERR(cg.jump_back(start, instr::reg(0x0B, ecx, ecx)), "internal code generator error");
    codegen cg2;
    int start2 = cg2.loop_start();
    // The target has to be the offset that loop_start returned, not merely one inside the loop.
    EXPECT_XERR(cg2.jump_back(start2 + 1, instr::reg(0x0B, ecx, ecx)), "internal code generator error");
}

TEST(Frame, ReserveArgumentsTemporariesAndRelease)
{
    codegen cg;
    cg.push_reg(ebx);
    cg.push_reg(ebp);
    cg.push_reg(esi);
    cg.push_reg(edi);
    EXPECT_EQ(code_of(cg), "83 C4 B0 53 55 56 57");
    // Arguments lie above the four pushes (16), the reserve (80) and the return address (4), so
    // argument offset 0 is at ESP + 100 (hex 64) and offset 12 at ESP + 112 (hex 70).
    cg.load_arg(ebp, 0);
    cg.load_arg(ebx, 12);
    EXPECT_EQ(code_of(cg, 7), "8B 6C 24 64 8B 5C 24 70");
    cg.pop_reg(edi);
    cg.pop_reg(esi);
    cg.pop_reg(ebp);
    cg.pop_reg(ebx);
    auto mc = cg.finish();
    EXPECT_EQ(hex(cg.code_bytes(), 15), "5F 5E 5D 5B 83 C4 50 C3");
}

TEST(Frame, ArgumentsBeforeTheReserveAndLargeReleases)
{
    codegen cg;
    cg.load_arg(eax, 0);  // nothing pushed yet: ESP still points at the return address
    EXPECT_EQ(code_of(cg), "8B 44 24 04");
    // Without a reserve there is nothing to release, so finish adds only the RET.
    cg.finish();
    EXPECT_EQ(code_of(cg), "8B 44 24 04 C3");

    codegen cg2;
    for (int k = 0; k < 13; ++k)
        cg2.push_reg(eax);  // 52 bytes more: release 132
    // finish also releases pushes that were not popped. 80 + 52 = 132 (hex 84) is over 127 and
    // takes the four-byte immediate.
    cg2.finish();
    EXPECT_EQ(hex(cg2.code_bytes(), cg2.code_size() - 7), "81 C4 84 00 00 00 C3");
}

// Each block leaves one thing open: a pushed value, a loop register, a forward jump and a loop.
// finish must refuse each of them.
TEST(Frame, FinishRefusesUnbalancedState)
{
    {
        codegen cg;
        cg.push_const(1);
        EXPECT_XERR(cg.finish(), "internal code generator error");
    }
    {
        codegen cg;
        cg.push_loop_reg();
        EXPECT_XERR(cg.finish(), "internal code generator error");
    }
    {
        codegen cg;
        cg.emit_test_and_jump(instr::reg(0x0B, eax, eax), instr::op(0x74).imm8(0));
        EXPECT_XERR(cg.finish(), "internal code generator error");
    }
    {
        codegen cg;
        cg.loop_start();
        EXPECT_XERR(cg.finish(), "internal code generator error");
    }
}

TEST(Frame, LoopRegisterNesting)
{
    codegen cg;
    cg.push_reg(esi);
    // ESI is already saved, so the outermost loop emits neither push nor pop. Only the two inner
    // levels do, which gives 56 56 5E 5E for three pairs of calls.
    cg.push_loop_reg();  // saved by the prologue
    cg.push_loop_reg();
    cg.push_loop_reg();
    cg.pop_loop_reg();
    cg.pop_loop_reg();
    cg.pop_loop_reg();
    EXPECT_EQ(code_of(cg, 4), "56 56 5E 5E");
    EXPECT_XERR(cg.pop_loop_reg(), "internal code generator error");
}

TEST(Frame, FpuEnvironmentAroundACall)
{
    codegen cg;
    cg.push_reg(ebp);
    cg.save_fpu_env();
    cg.push_reg(ebp);
    cg.emit_call(reinterpret_cast<const void*>(0x11223344), 4);
    // The environment takes 28 bytes (E4 is -28). The 4 argument bytes are still on the stack
    // after the call, so it is reloaded from ESP + 4, and flush_stack then drops 4 + 28 = 32 bytes
    // (hex 20) at once.
    cg.restore_fpu_env();
    cg.flush_stack();
    EXPECT_EQ(code_of(cg, 4),
              "D9 74 24 E4 83 C4 E4 55 B8 44 33 22 11 FF D0 D9 64 24 04 83 C4 20");
}

TEST(Frame, IntegerRegisters)
{
    codegen cg;
    EXPECT_EQ(cg.alloc_int_reg(), eax);
    EXPECT_EQ(cg.alloc_int_reg(), ecx);
    EXPECT_EQ(cg.alloc_int_reg(), edx);
    // With all three registers taken the result is -1, and the failed request does not raise the
    // count. Freeing gives back the one allocated last.
    EXPECT_EQ(cg.alloc_int_reg(), -1);
    EXPECT_EQ(cg.int_regs_in_use(), 3);
    cg.free_int_reg();
    EXPECT_EQ(cg.alloc_int_reg(), edx);
    cg.reset_int_regs();
    EXPECT_XERR(cg.free_int_reg(), "internal code generator error");
}

TEST(CodeBuffer, TruncateDropsLaterFixups)
{
    codegen cg;
    cg.emit_const(instr::mem(0xDD, 0, memref::abs(0u)), 1.0);
    int mark = cg.code_size();
    cg.emit_const(instr::mem(0xDD, 0, memref::abs(0u)), 2.0);
    // The second fix-up, at 8, has to go with its instruction; kept, it would point past the 6
    // bytes that remain.
    cg.truncate(mark);
    EXPECT_EQ(cg.code_size(), 6);
    EXPECT_EQ(cg.fixup_offsets(), (std::vector<int>{2}));
}

TEST(MachineCode, FinishPointsEveryConstantAtThePool)
{
    codegen cg;
    cg.push_reg(ebp);
    cg.push_const(0.5);
    cg.push_const(3.0);
    // Values are stored from the top of the stack, and a constant enters the pool only when it is
    // stored. So 3.0, pushed last, gets the first entry.
    cg.store(ebx, 0);   // both halves of 3.0
    cg.store(ebx, 8);   // 0.5
    cg.push_const(0.5);
    cg.store(ebx, 16);  // shares the entry of 0.5
    cg.pop_reg(ebp);
    auto mc = cg.finish();
    ASSERT_EQ(cg.pool_bits().size(), 2u);
    EXPECT_EQ(mc->size(), mc->code_size() + 16);
    uint32_t pool = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mc->entry())) + mc->code_size();
    std::vector<uint32_t> words;
    // A double is moved as two 32-bit halves, so three stores give six fix-ups. Subtracting the
    // pool address leaves each one's offset in the pool.
    for (int f : cg.fixup_offsets())
        words.push_back(word_at(mc->entry() + f) - pool);
    // Entries in the order of first emission: 3.0 (low and high half), then 0.5 twice.
    EXPECT_EQ(words, (std::vector<uint32_t>{0, 4, 8, 12, 8, 12}));
}
