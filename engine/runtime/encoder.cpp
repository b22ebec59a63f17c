// x86 instruction encoder: memory operand forms and byte layout of one instruction.
#include "codegen.h"

#include "engine/xerr.h"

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
    m.base = static_cast<int8_t>(base);
    m.index = static_cast<int8_t>(index);
    m.disp = disp;
    return m;
}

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
    m.disp = static_cast<int32_t>(static_cast<uint32_t>(m.disp) + static_cast<uint32_t>(d));
    return m;
}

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
    flags = static_cast<uint8_t>((flags & ~(has_sib | has_disp8 | has_disp32)) | has_modrm);
    modrm &= 0x38;
    disp = m.disp;
    if (m.form == memref::absolute) {
        modrm |= 0x05;
        flags |= has_disp32;
        return;
    }
    if (m.base < 0 || m.base > 7)
        throw xerr("internal code generator error");
    int base = m.base;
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
        modrm |= 0x04;
        flags |= has_sib;
        sib = static_cast<uint8_t>(m.index << 3 | base);
    } else if (base == x86::esp) {
        modrm |= 0x04;
        flags |= has_sib;
        sib = 0x24;
    } else {
        modrm |= static_cast<uint8_t>(base);
    }
}

int instr::disp_offset() const
{
    return 1 + (flags & has_opcode2 ? 1 : 0) + (flags & has_modrm ? 1 : 0) + (flags & has_sib ? 1 : 0);
}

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

static void put32(std::vector<uint8_t>& code, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        code.push_back(static_cast<uint8_t>(v >> 8 * k));
}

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
