// Code buffer of one generated function: constant pool, fix-ups, jump patching and the frame.
#include <algorithm>
#include <cstring>

#include "codegen.h"
#include "xerr.h"

codegen::codegen()
{
    reset();
}

codegen::~codegen() = default;

void codegen::reset()
{
    code.clear();
    pool.clear();
    fixups.clear();
    stack.clear();
    open_jumps.clear();
    open_loops.clear();
    trial = false;
    int_regs = 0;
    loop_regs = 0;
    in_flight = 0;
    live = 0;
    temps = 0;
    displacement = -80;
    pending = -80;
    max_depth = 0;
    max_temps = 0;
}

void codegen::internal_error()
{
    throw xerr("internal code generator error");
}

void codegen::emit(const instr& i)
{
    i.encode(code);
}

void codegen::emit_const(instr i, double value, int offset)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    emit_const_bits(i, bits, offset);
}

void codegen::emit_const_bits(instr i, uint64_t bits, int offset)
{
    size_t index = std::find(pool.begin(), pool.end(), bits) - pool.begin();
    if (index == pool.size())
        pool.push_back(bits);
    i.set_mem(memref::abs(static_cast<uint32_t>(8 * index + offset)));
    fixups.push_back(code_size() + i.disp_offset());
    emit(i);
}

void codegen::truncate(int size)
{
    if (size < 0 || size > code_size())
        internal_error();
    code.resize(size);
    fixups.erase(std::remove_if(fixups.begin(), fixups.end(), [size](int f) { return f >= size; }),
                 fixups.end());
    open_jumps.erase(std::remove_if(open_jumps.begin(), open_jumps.end(),
                                    [size](const jump_mark& j) { return j.offset >= size; }),
                     open_jumps.end());
    for (const loop_mark& l : open_loops)
        if (l.start > size)
            internal_error();
}

static void put32(std::vector<uint8_t>& code, int at, int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k)
        code[at + k] = static_cast<uint8_t>(u >> 8 * k);
}

bool codegen::is_short_jump(uint8_t b)
{
    return b == 0xEB || (b >= 0x70 && b <= 0x7F);
}

void codegen::open_jump(int p)
{
    open_jumps.push_back({p, displacement, temps});
}

codegen::jump_mark codegen::close_jump(int p)
{
    for (size_t k = 0; k < open_jumps.size(); ++k)
        if (open_jumps[k].offset == p) {
            jump_mark j = open_jumps[k];
            open_jumps.erase(open_jumps.begin() + k);
            return j;
        }
    return {-1, 0, 0};
}

void codegen::fix_jump(int p)
{
    int end = code_size();
    if (p < 0 || p + 2 > end)
        internal_error();
    close_jump(p);
    uint8_t b = code[p];
    if (is_short_jump(b)) {
        int d = end - p - 2;
        if (d < 0)
            internal_error();
        if (d <= 127) {
            code[p + 1] = static_cast<uint8_t>(d);
            return;
        }
        // Too far for 8 bits: widen to the near form. Code after the jump moves, so nothing
        // opened after it may still be waiting for its offset.
        for (const jump_mark& j : open_jumps)
            if (j.offset > p)
                internal_error();
        for (const loop_mark& l : open_loops)
            if (l.start > p)
                internal_error();
        int grow = b == 0xEB ? 3 : 4;
        code.insert(code.begin() + p + 2, grow, 0);
        end += grow;
        if (b == 0xEB) {
            code[p] = 0xE9;
            put32(code, p + 1, end - p - 5);
        } else {
            code[p] = 0x0F;
            code[p + 1] = static_cast<uint8_t>(0x80 | (b & 0x0F));
            put32(code, p + 2, end - p - 6);
        }
        for (int& f : fixups)
            if (f > p)
                f += grow;
        return;
    }
    if (b == 0x0F && p + 6 <= end && code[p + 1] >= 0x80 && code[p + 1] <= 0x8F) {
        put32(code, p + 2, end - p - 6);
        return;
    }
    if (b == 0xE9 && p + 5 <= end) {
        put32(code, p + 1, end - p - 5);
        return;
    }
    internal_error();
}

int codegen::loop_start()
{
    spill_all();
    flush_stack();
    int start = code_size();
    open_loops.push_back({start, displacement, temps, depth()});
    return start;
}

void codegen::jump_back(int start, const instr& compare)
{
    if (open_loops.empty() || open_loops.back().start != start)
        internal_error();
    // The body's last call may still owe its argument bytes; each pass must leave ESP as it found it.
    flush_stack();
    const loop_mark& l = open_loops.back();
    if (live || in_flight || temps != l.temps || displacement != l.displacement || depth() != l.depth)
        internal_error();
    for (const jump_mark& j : open_jumps)
        if (j.offset > start)
            internal_error();
    open_loops.pop_back();
    emit(compare);
    int d = start - code_size() - 2;
    if (d >= -128) {
        emit(instr::op(0x75).imm8(d));
    } else {
        emit(instr::op(0x0F, 0x85).imm32(static_cast<uint32_t>(d - 4)));
    }
}

std::unique_ptr<machine_code> codegen::finish()
{
    if (!stack.empty() || loop_regs || temps || live || in_flight || !open_jumps.empty() ||
        !open_loops.empty())
        internal_error();
    int release = displacement + 80;
    if (release)
        emit(instr::alu_imm(0, x86::esp, release));
    emit(instr::op(0xC3));
    return std::make_unique<machine_code>(code, pool, fixups);
}

int codegen::alloc_int_reg()
{
    if (int_regs >= 3)
        return -1;
    return int_regs++;
}

void codegen::free_int_reg()
{
    if (int_regs == 0)
        internal_error();
    --int_regs;
}

// --- machine stack

void codegen::flush_stack()
{
    if (pending == 0)
        return;
    emit(instr::alu_imm(0, x86::esp, pending));
    displacement -= pending;
    pending = 0;
}

void codegen::push_imm(uint32_t v)
{
    flush_stack();
    emit(instr::op(0x68).imm32(v));
    displacement += 4;
}

void codegen::push_reg(int reg)
{
    flush_stack();
    emit(instr::op(static_cast<uint8_t>(0x50 + reg)));
    displacement += 4;
}

void codegen::pop_reg(int reg)
{
    flush_stack();
    emit(instr::op(static_cast<uint8_t>(0x58 + reg)));
    displacement -= 4;
}

void codegen::load_arg(int reg, int a)
{
    emit(instr::mem(0x8B, reg, memref::at(x86::esp, displacement + 84 + a)));
}

void codegen::reserve_args(int n)
{
    pending -= n;
}

void codegen::save_fpu_env()
{
    pending -= 28;
    emit(instr::mem(0xD9, 6, memref::at(x86::esp, pending)));
}

void codegen::restore_fpu_env()
{
    emit(instr::mem(0xD9, 4, memref::at(x86::esp, pending)));
    pending += 28;
}

void codegen::push_loop_reg()
{
    if (loop_regs++ > 0)
        push_reg(x86::esi);
}

void codegen::pop_loop_reg()
{
    if (loop_regs == 0)
        internal_error();
    if (--loop_regs > 0)
        pop_reg(x86::esi);
}
