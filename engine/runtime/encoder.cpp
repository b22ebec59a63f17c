// x86 instruction encoder: memory operand forms and byte layout of one instruction.
#include "codegen.h"

#include "engine/xerr.h"

// Builds 32-bit x86 instructions as values and turns them into bytes. A memref describes a memory
// operand; the instr factories fill in opcode, ModRM, SIB, displacement and immediate, with flags
// telling which of them are present, and set_mem picks a short operand form. The x86 helpers give
// single instructions a name on top of those factories. encode appends the bytes to a code vector;
// jump_at, set_jump_target and widen_jump then work on these raw bytes, so a jump can be emitted
// first and given its distance later.
memref memref::at(int base, int32_t disp)
{
    memref m;
    m.form = based;
    m.base = static_cast<int8_t>(base);
    m.disp = disp;
    return m;
}

memref memref::at(int base, int index, int32_t disp)
{
    memref m;
    m.form = indexed;
    // Register numbers are not checked here: set_mem throws for a base or index it cannot encode,
    // once an instruction is built from the operand.
    m.base = static_cast<int8_t>(base);
    m.index = static_cast<int8_t>(index);
    m.disp = disp;
    return m;
}

// The address shares the signed disp field, so one from 0x80000000 up is held as a negative number
// with the same bits; encode casts it back before writing the four bytes.
memref memref::abs(uint32_t address)
{
    memref m;
    m.form = absolute;
    m.disp = static_cast<int32_t>(address);
    return m;
}

memref memref::abs(const void* address)
{
    return abs(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
}

memref memref::plus(int32_t d) const
{
    memref m = *this;
    // The unsigned sum wraps where a signed one would overflow, which matters for absolute
    // addresses: 0x7FFFFFFC plus 8 gives 0x80000004.
    m.disp = static_cast<int32_t>(static_cast<uint32_t>(m.disp) + static_cast<uint32_t>(d));
    return m;
}

// Tells whether the address depends on reg, so that changing reg would move the operand; an
// absolute operand depends on no register.
bool memref::uses(int reg) const
{
    switch (form) {
    case based: return base == reg;
    case indexed: return base == reg || index == reg;
    default: return false;
    }
}

instr instr::op(uint8_t opcode)
{
    instr i;
    i.opcode = opcode;
    return i;
}

instr instr::op(uint8_t opcode, uint8_t opcode2)
{
    instr i;
    i.flags = has_opcode2;
    i.opcode = opcode;
    i.opcode2 = opcode2;
    return i;
}

// Register-to-register form: the top two ModRM bits (0xC0) say that rm is a register, not an
// address. With reg 2 and rm 3 the byte is 0xC0 | 0x10 | 3 = 0xD3. For opcodes with a single
// operand, reg carries the opcode extension instead of a register.
instr instr::reg(uint8_t opcode, int reg, int rm)
{
    instr i;
    i.flags = has_modrm;
    i.opcode = opcode;
    i.modrm = static_cast<uint8_t>(0xC0 | (reg & 7) << 3 | (rm & 7));
    return i;
}

instr instr::reg2(uint8_t opcode, uint8_t opcode2, int reg, int rm)
{
    instr i = instr::reg(opcode, reg, rm);
    i.flags |= has_opcode2;
    i.opcode2 = opcode2;
    return i;
}

instr instr::mem(uint8_t opcode, int reg, const memref& m)
{
    instr i;
    i.opcode = opcode;
    // The reg field has to be in place before set_mem, which keeps these three bits and fills in
    // the rest of the byte.
    i.modrm = static_cast<uint8_t>((reg & 7) << 3);
    i.set_mem(m);
    return i;
}

instr instr::mem2(uint8_t opcode, uint8_t opcode2, int reg, const memref& m)
{
    instr i = instr::mem(opcode, reg, m);
    i.flags |= has_opcode2;
    i.opcode2 = opcode2;
    return i;
}

// ext selects the operation (0 is add). Opcode 0x83 sign-extends a one-byte immediate, so adding 5
// takes 3 bytes, while adding 1000 needs 0x81 and 6 bytes.
instr instr::alu_imm(int ext, int reg, int32_t value)
{
    if (fits8(value))
        return instr::reg(0x83, ext, reg).imm8(value);
    return instr::reg(0x81, ext, reg).imm32(static_cast<uint32_t>(value));
}

instr instr::imul_imm(int reg, int src, int32_t value)
{
    if (fits8(value))
        return instr::reg(0x6B, reg, src).imm8(value);
    return instr::reg(0x69, reg, src).imm32(static_cast<uint32_t>(value));
}

instr instr::imul_imm(int reg, const memref& src, int32_t value)
{
    if (fits8(value))
        return instr::mem(0x6B, reg, src).imm8(value);
    return instr::mem(0x69, reg, src).imm32(static_cast<uint32_t>(value));
}

// Replaces an immediate set earlier: the two size flags exclude each other, because size and
// encode count and write one immediate at most. The value is kept in 32 bits and encode writes its
// low byte, so -1 comes out as 0xFF.
instr& instr::imm8(int32_t v)
{
    flags = static_cast<uint8_t>((flags & ~has_imm32) | has_imm8);
    imm = static_cast<uint32_t>(v);
    return *this;
}

instr& instr::imm32(uint32_t v)
{
    flags = static_cast<uint8_t>((flags & ~has_imm8) | has_imm32);
    imm = v;
    return *this;
}

void instr::set_mem(const memref& m)
{
    // Drops the flags of an earlier operand, so that a stale SIB or displacement is not emitted
    // when the operand is replaced.
    flags = static_cast<uint8_t>((flags & ~(has_sib | has_disp8 | has_disp32)) | has_modrm);
    modrm &= 0x38;
    disp = m.disp;
    if (m.form == memref::absolute) {
        // Mod 0 with rm 5 means a 32-bit address without a base register, so the displacement is
        // written in four bytes even when it is small.
        modrm |= 0x05;
        flags |= has_disp32;
        return;
    }
    if (m.base < 0 || m.base > 7)
        throw xerr("internal code generator error");
    int base = m.base;
    // Mod gives the displacement size: 0 for none, 1 for one byte, 2 for four. EBP with mod 0
    // would be read as an address without a base, also inside a SIB byte, so [ebp] is encoded as
    // [ebp+0] with a one-byte zero.
    int mod;
    if (!fits8(m.disp))
        mod = 2;
    else if (m.disp == 0 && base != x86::ebp)
        mod = 0;
    else
        mod = 1;
    if (mod == 1)
        flags |= has_disp8;
    else if (mod == 2)
        flags |= has_disp32;
    modrm |= static_cast<uint8_t>(mod << 6);
    if (m.form == memref::indexed) {
        // ESP cannot be an index: that SIB value means "no index".
        if (m.index < 0 || m.index > 7 || m.index == x86::esp)
            throw xerr("internal code generator error");
        // Rm 4 announces a SIB byte. Its scale bits stay 0, so the index counts as is: base EBX
        // (3) with index ESI (6) gives 6 << 3 | 3 = 0x33.
        modrm |= 0x04;
        flags |= has_sib;
        sib = static_cast<uint8_t>(m.index << 3 | base);
    } else if (base == x86::esp) {
        // ESP's own number, 4, in rm is taken by the SIB marker, so a plain ESP base needs a SIB
        // byte too; 0x24 stands for base ESP and no index.
        modrm |= 0x04;
        flags |= has_sib;
        sib = 0x24;
    } else {
        modrm |= static_cast<uint8_t>(base);
    }
}

// Position of the displacement from the start of the instruction, for patching it after encoding.
// For mov eax, [esp+8] it is opcode, ModRM and SIB, so 3. The result has a meaning only if the
// instruction has a displacement.
int instr::disp_offset() const
{
    return 1 + (flags & has_opcode2 ? 1 : 0) + (flags & has_modrm ? 1 : 0) + (flags & has_sib ? 1 : 0);
}

// Must count exactly the bytes that encode writes, with the same flag tests in the same order.
// Storing a 32-bit immediate to [esp+8] gives opcode 1, ModRM and SIB 2, displacement 1 and
// immediate 4, together 8.
int instr::size() const
{
    int n = 1 + (flags & has_opcode2 ? 1 : 0);
    if (flags & has_modrm) {
        n += 1 + (flags & has_sib ? 1 : 0);
        n += flags & has_disp8 ? 1 : flags & has_disp32 ? 4 : 0;
    }
    n += flags & has_imm8 ? 1 : flags & has_imm32 ? 4 : 0;
    return n;
}

// Appends v with the low byte first, the byte order of x86: 0x12345678 becomes 78 56 34 12.
static void put32(std::vector<uint8_t>& code, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        code.push_back(static_cast<uint8_t>(v >> 8 * k));
}

// The order opcode, ModRM, SIB, displacement, immediate is fixed by the processor. The bytes go at
// the end of code, so its size before the call is the position of the instruction.
void instr::encode(std::vector<uint8_t>& code) const
{
    code.push_back(opcode);
    if (flags & has_opcode2)
        code.push_back(opcode2);
    if (flags & has_modrm) {
        code.push_back(modrm);
        if (flags & has_sib)
            code.push_back(sib);
        if (flags & has_disp8)
            code.push_back(static_cast<uint8_t>(disp));
        else if (flags & has_disp32)
            put32(code, static_cast<uint32_t>(disp));
    }
    if (flags & has_imm8)
        code.push_back(static_cast<uint8_t>(imm));
    else if (flags & has_imm32)
        put32(code, imm);
}

namespace x86 {

instr mov(int reg, const memref& m) { return instr::mem(0x8B, reg, m); }
instr mov(const memref& m, int reg) { return instr::mem(0x89, reg, m); }
instr mov(int dst, int src) { return instr::reg(0x8B, dst, src); }
// The register number is added to the opcode without a mask, so it must be 0 to 7; 8 would give
// 0xC0, a different instruction. The same holds for inc, dec, push and pop by register.
instr mov_imm(int reg, uint32_t value) { return instr::op(static_cast<uint8_t>(0xB8 + reg)).imm32(value); }
instr mov_imm(const memref& m, uint32_t value) { return instr::mem(0xC7, 0, m).imm32(value); }
instr mov_al(uint8_t value) { return instr::op(0xB0).imm8(value); }
// Opcode 0x88 stores the reg field into rm, so source and destination swap places against the 0x8B
// form. In byte instructions the numbers 4 to 7 mean AH, CH, DH and BH, not the low bytes of ESP
// to EDI.
instr mov8(int dst, int src) { return instr::reg(0x88, src, dst); }
instr add(int reg, const memref& m) { return instr::mem(0x03, reg, m); }
instr add(int dst, int src) { return instr::reg(0x03, dst, src); }
instr add_imm(int reg, int32_t value) { return instr::alu_imm(0, reg, value); }
instr sub(int dst, int src) { return instr::reg(0x2B, dst, src); }
instr sub(int reg, const memref& m) { return instr::mem(0x2B, reg, m); }
instr cmp(int reg, const memref& m) { return instr::mem(0x3B, reg, m); }
instr cmp(int a, int b) { return instr::reg(0x3B, a, b); }
instr or_(int dst, int src) { return instr::reg(0x0B, dst, src); }
instr xor_(int dst, int src) { return instr::reg(0x33, dst, src); }
instr or8(int dst, int src) { return instr::reg(0x0A, dst, src); }
// Opcode 0x80 is shared by several byte operations and the reg field chooses one: 1 is or, 4 is
// and, 7 is cmp.
instr and8(int reg, uint8_t value) { return instr::reg(0x80, 4, reg).imm8(value); }
instr cmp8(int reg, uint8_t value) { return instr::reg(0x80, 7, reg).imm8(value); }
instr and8(const memref& m, uint8_t value) { return instr::mem(0x80, 4, m).imm8(value); }
instr or8(const memref& m, uint8_t value) { return instr::mem(0x80, 1, m).imm8(value); }
instr test8(int reg, uint8_t value) { return instr::reg(0xF6, 0, reg).imm8(value); }
instr test8(const memref& m, uint8_t value) { return instr::mem(0xF6, 0, m).imm8(value); }
instr shl(int reg, uint8_t count) { return instr::reg(0xC1, 4, reg).imm8(count); }
instr shr(int reg, uint8_t count) { return instr::reg(0xC1, 5, reg).imm8(count); }
instr lea(int reg, const memref& m) { return instr::mem(0x8D, reg, m); }
instr inc(const memref& m) { return instr::mem(0xFF, 0, m); }
instr inc(int reg) { return instr::op(static_cast<uint8_t>(0x40 + reg)); }
instr dec(int reg) { return instr::op(static_cast<uint8_t>(0x48 + reg)); }
instr neg(int reg) { return instr::reg(0xF7, 3, reg); }
instr imul(int dst, const memref& m) { return instr::mem2(0x0F, 0xAF, dst, m); }
instr imul(int dst, int src) { return instr::reg2(0x0F, 0xAF, dst, src); }
instr imul(int dst, int src, int32_t value) { return instr::imul_imm(dst, src, value); }
instr imul(int dst, const memref& m, int32_t value) { return instr::imul_imm(dst, m, value); }
instr push(int reg) { return instr::op(static_cast<uint8_t>(0x50 + reg)); }
instr push_imm(uint32_t value) { return instr::op(0x68).imm32(value); }
instr pop(int reg) { return instr::op(static_cast<uint8_t>(0x58 + reg)); }
instr call(int reg) { return instr::reg(0xFF, 2, reg); }
instr ret() { return instr::op(0xC3); }
// The repeat prefix takes the opcode place and the string store the second one. It writes EAX to
// ECX dwords from EDI on, changing ECX and EDI.
instr rep_stosd() { return instr::op(0xF3, 0xAB); }
// The zero distance only reserves the byte; set_jump_target fills it in when the target is known.
// c is the x86 condition number, added to the opcode.
instr jcc_short(cond c) { return instr::op(static_cast<uint8_t>(0x70 + c)).imm8(0); }
instr jcc_short(cond c, int8_t displacement) { return instr::op(static_cast<uint8_t>(0x70 + c)).imm8(displacement); }
instr jcc_near(cond c) { return instr::op(0x0F, static_cast<uint8_t>(0x80 + c)).imm32(0); }
instr jmp_short() { return instr::op(0xEB).imm8(0); }
instr jmp_near() { return instr::op(0xE9).imm32(0); }

// Compares the whole flag set, not single bits, so an instruction with a ModRM byte or another
// immediate size is not taken for a jump. The opcode range then separates jumps from others of the
// same shape, such as mov_al.
jump_form jump_form_of(const instr& i)
{
    if (i.flags == instr::has_imm8 && i.opcode >= 0x70 && i.opcode <= 0x7F)
        return short_cond;
    if (i.flags == instr::has_imm8 && i.opcode == 0xEB)
        return short_jmp;
    if (i.flags == (instr::has_opcode2 | instr::has_imm32) && i.opcode == 0x0F && i.opcode2 >= 0x80 && i.opcode2 <= 0x8F)
        return near_cond;
    if (i.flags == instr::has_imm32 && i.opcode == 0xE9)
        return near_jmp;
    return not_a_jump;
}

// Judges by the bytes alone, so at must be the start of an instruction: a 0xEB inside an immediate
// would pass for a jump. A jump cut off by the end of the code is not accepted, which lets callers
// write its distance without another bounds check.
jump_form jump_at(const std::vector<uint8_t>& code, int at)
{
    const int end = static_cast<int>(code.size());
    if (at < 0 || at + 2 > end)
        return not_a_jump;
    const uint8_t b = code[at];
    if (b >= 0x70 && b <= 0x7F)
        return short_cond;
    if (b == 0xEB)
        return short_jmp;
    if (b == 0x0F && at + 6 <= end && code[at + 1] >= 0x80 && code[at + 1] <= 0x8F)
        return near_cond;
    if (b == 0xE9 && at + 5 <= end)
        return near_jmp;
    return not_a_jump;
}

namespace {
// Overwrites four bytes in place, unlike the appending put32 above; they must already exist.
void put32(std::vector<uint8_t>& code, int at, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k)
        code[at + k] = static_cast<uint8_t>(u >> 8 * k);
}
}  // namespace

// Distances count from the end of the jump, hence the 2, 6 or 5 bytes subtracted. A short jump at
// 10 to target 30 stores 18. When a short distance does not fit in a signed byte, it returns false
// and leaves the code as it was, so the caller can call widen_jump and try again.
bool set_jump_target(std::vector<uint8_t>& code, int at, int target)
{
    switch (jump_at(code, at)) {
    case short_cond:
    case short_jmp: {
        const int d = target - at - 2;
        if (!instr::fits8(d))
            return false;
        code[at + 1] = static_cast<uint8_t>(d);
        return true;
    }
    case near_cond:
        put32(code, at + 2, target - at - 6);
        return true;
    case near_jmp:
        put32(code, at + 1, target - at - 5);
        return true;
    default:
        throw xerr("internal code generator error");
    }
}

// Turns a two-byte jump into its near form and returns the bytes added, 3 for jmp and 4 for a
// condition. Code behind the jump moves by that amount, so positions kept by the caller and jumps
// across this place need adjusting. The old distance is not converted: call set_jump_target
// afterwards.
int widen_jump(std::vector<uint8_t>& code, int at)
{
    const jump_form f = jump_at(code, at);
    if (!is_short(f))
        throw xerr("internal code generator error");
    const uint8_t b = code[at];
    const int grow = f == short_jmp ? 3 : 4;
    code.insert(code.begin() + at + 2, grow, 0);
    if (f == short_jmp) {
        code[at] = 0xE9;
    } else {
        code[at] = 0x0F;
        // The low four bits are the condition in both forms, so 74 becomes 0F 84.
        code[at + 1] = static_cast<uint8_t>(0x80 | (b & 0x0F));
    }
    return grow;
}

// Opcode 0xDD works on 8-byte doubles, whereas fild and fistp below use 0xDB for 4-byte integers.
// fistp rounds as the control word says.
instr fld(const memref& m) { return instr::mem(0xDD, 0, m); }
instr fstp(const memref& m) { return instr::mem(0xDD, 3, m); }
instr fild(const memref& m) { return instr::mem(0xDB, 0, m); }
instr fistp(const memref& m) { return instr::mem(0xDB, 3, m); }
instr fld_st(int i) { return instr::op(0xD9, static_cast<uint8_t>(0xC0 + i)); }
instr fstp_st(int i) { return instr::op(0xDD, static_cast<uint8_t>(0xD8 + i)); }
instr fxch(int i) { return instr::op(0xD9, static_cast<uint8_t>(0xC8 + i)); }
instr fadd(const memref& m) { return instr::mem(0xDC, 0, m); }
instr fmul(const memref& m) { return instr::mem(0xDC, 1, m); }
instr fcom(const memref& m) { return instr::mem(0xDC, 2, m); }
instr fcomp(const memref& m) { return instr::mem(0xDC, 3, m); }
// Subtracts the operand from ST(0); fsubr does operand minus ST(0). fdiv and fdivr differ in the
// same way.
instr fsub(const memref& m) { return instr::mem(0xDC, 4, m); }
instr fsubr(const memref& m) { return instr::mem(0xDC, 5, m); }
instr fdiv(const memref& m) { return instr::mem(0xDC, 6, m); }
instr fdivr(const memref& m) { return instr::mem(0xDC, 7, m); }
instr fadd_st0(int i) { return instr::op(0xD8, static_cast<uint8_t>(0xC0 + i)); }
instr fcom_st(int i) { return instr::op(0xD8, static_cast<uint8_t>(0xD0 + i)); }
instr fsub_sti(int i) { return instr::op(0xDC, static_cast<uint8_t>(0xE8 + i)); }
instr faddp(int i) { return instr::op(0xDE, static_cast<uint8_t>(0xC0 + i)); }
instr fmulp(int i) { return instr::op(0xDE, static_cast<uint8_t>(0xC8 + i)); }
// Stores ST(0) - ST(i) in ST(i) and pops, while fsubp stores ST(i) - ST(0). Mixing them up flips
// the sign, and with fdivrp and fdivp it inverts the quotient.
instr fsubrp(int i) { return instr::op(0xDE, static_cast<uint8_t>(0xE0 + i)); }
instr fsubp(int i) { return instr::op(0xDE, static_cast<uint8_t>(0xE8 + i)); }
instr fdivrp(int i) { return instr::op(0xDE, static_cast<uint8_t>(0xF0 + i)); }
instr fdivp(int i) { return instr::op(0xDE, static_cast<uint8_t>(0xF8 + i)); }
instr fchs() { return instr::op(0xD9, 0xE0); }
instr fabs() { return instr::op(0xD9, 0xE1); }
instr ftst() { return instr::op(0xD9, 0xE4); }
instr fxam() { return instr::op(0xD9, 0xE5); }
instr fld1() { return instr::op(0xD9, 0xE8); }
instr fldl2e() { return instr::op(0xD9, 0xEA); }
instr fldlg2() { return instr::op(0xD9, 0xEC); }
instr fldln2() { return instr::op(0xD9, 0xED); }
instr fldz() { return instr::op(0xD9, 0xEE); }
instr fldpi() { return instr::op(0xD9, 0xEB); }
// Defined for ST(0) from -1 to 1 only, so a larger exponent has to be split first, with fscale
// applying the whole part.
instr f2xm1() { return instr::op(0xD9, 0xF0); }
instr fyl2x() { return instr::op(0xD9, 0xF1); }
// Pushes 1.0 on top of the tangent, so the stack grows by one and the extra value has to be
// popped.
instr fptan() { return instr::op(0xD9, 0xF2); }
instr fpatan() { return instr::op(0xD9, 0xF3); }
// May reduce the operand only in part; status flag C2 stays set until the remainder is complete,
// so it belongs in a loop.
instr fprem1() { return instr::op(0xD9, 0xF5); }
instr fdecstp() { return instr::op(0xD9, 0xF6); }
instr fincstp() { return instr::op(0xD9, 0xF7); }
instr fsqrt() { return instr::op(0xD9, 0xFA); }
instr frndint() { return instr::op(0xD9, 0xFC); }
instr fscale() { return instr::op(0xD9, 0xFD); }
instr fsin() { return instr::op(0xD9, 0xFE); }
instr fcos() { return instr::op(0xD9, 0xFF); }
// Brings the comparison flags into AH, where a byte test on register 4 can read them.
instr fnstsw_ax() { return instr::op(0xDF, 0xE0); }
instr fnstsw(const memref& m) { return instr::mem(0xDD, 7, m); }
// Also masks the floating-point exceptions after storing; fldenv brings the saved state back.
instr fnstenv(const memref& m) { return instr::mem(0xD9, 6, m); }
instr fldenv(const memref& m) { return instr::mem(0xD9, 4, m); }
instr fnstcw(const memref& m) { return instr::mem(0xD9, 7, m); }
instr fldcw(const memref& m) { return instr::mem(0xD9, 5, m); }

}  // namespace x86
