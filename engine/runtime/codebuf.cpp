// Code buffer of one generated function: constant pool, fix-ups, jump patching and the frame.
#include <algorithm>
#include <cstring>

#include "codegen.h"
#include "engine/xerr.h"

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
    jumps.clear();
    open_loops.clear();
    select_live.clear();
    trial = false;
    int_regs = 0;
    loop_regs = 0;
    in_flight = 0;
    live = 0;
    temps = 0;
    // Both start at -80 so that the first flush emits ADD ESP, -80 and brings them to 0. Until
    // then, temporaries and arguments are already addressed correctly from the ESP of function
    // entry.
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
    // Bit patterns are compared instead of doubles, so 0.0 and -0.0 get separate entries and a NaN
    // matches itself.
    size_t index = std::find(pool.begin(), pool.end(), bits) - pool.begin();
    if (index == pool.size())
        pool.push_back(bits);
    i.set_mem(memref::abs(static_cast<uint32_t>(8 * index + offset)));
    // Taken before emit, while code_size() is still the start of the instruction. The displacement
    // is relative to the pool until the block is built: the third constant with offset 4 holds 20.
    fixups.push_back(code_size() + i.disp_offset());
    emit(i);
}

void codegen::truncate(int size)
{
    if (size < 0 || size > code_size())
        internal_error();
    // Every record that points into the dropped bytes must go too, or a later patch would write
    // into unrelated code. The pool is not cut back; a constant that only dropped code used simply
    // stays. Surviving targets and loop starts may equal size, because the next instruction lands
    // there.
    code.resize(size);
    fixups.erase(std::remove_if(fixups.begin(), fixups.end(), [size](int f) { return f >= size; }),
                 fixups.end());
    open_jumps.erase(std::remove_if(open_jumps.begin(), open_jumps.end(),
                                    [size](const jump_mark& j) { return j.offset >= size; }),
                     open_jumps.end());
    jumps.erase(std::remove_if(jumps.begin(), jumps.end(), [size](const jump_rec& j) { return j.at >= size; }),
                jumps.end());
    for (const jump_rec& j : jumps)
        if (j.target > size)
            internal_error();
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
    jumps.push_back({p, -1});
}

codegen::jump_mark codegen::close_jump(int p)
{
    // Searched from the newest mark backwards. An offset of -1 tells the caller that no open mark
    // exists for p.
    for (size_t k = open_jumps.size(); k-- > 0;)
        if (open_jumps[k].offset == p) {
            jump_mark j = open_jumps[k];
            open_jumps.erase(open_jumps.begin() + k);
            return j;
        }
    return {-1, 0, 0};
}

// Writes a jump's displacement; false when a short form cannot reach its target.
bool codegen::patch(const jump_rec& j)
{
    int end = code_size();
    uint8_t b = code[j.at];
    if (is_short_jump(b) && j.at + 2 <= end) {
        // Displacements count from the end of the jump, hence 2, 6 or 5 bytes after its start. A
        // short jump at 10 to target 150 needs 138, which is above 127, so the caller has to widen
        // it.
        int d = j.target - j.at - 2;
        if (!instr::fits8(d))
            return false;
        code[j.at + 1] = static_cast<uint8_t>(d);
        return true;
    }
    if (b == 0x0F && j.at + 6 <= end && code[j.at + 1] >= 0x80 && code[j.at + 1] <= 0x8F) {
        put32(code, j.at + 2, j.target - j.at - 6);
        return true;
    }
    if (b == 0xE9 && j.at + 5 <= end) {
        put32(code, j.at + 1, j.target - j.at - 5);
        return true;
    }
    internal_error();
}

// Turns the short jump j into its near form. Code behind it moves: offsets, targets and fix-ups
// there shift, and every jump is patched again (which may widen others). Only jumps and loops
// opened before j may still be open, since their holders keep their offsets.
void codegen::widen(size_t index)
{
    int at = jumps[index].at;
    // An unfixed jump behind this one would move while its holder still has the old offset, so a
    // later fix_jump would miss it.
    for (const jump_rec& j : jumps)
        if (j.target < 0 && j.at > at)
            internal_error();
    for (const loop_mark& l : open_loops)
        if (l.start > at)
            internal_error();
    uint8_t b = code[at];
    // EB grows from 2 to 5 bytes (E9), 7x from 2 to 6 (0F 8x); 75 becomes 0F 85. The new bytes go
    // in after the first two, so the jump keeps its own offset.
    int grow = b == 0xEB ? 3 : 4;
    int moved = at + 2;
    code.insert(code.begin() + moved, grow, 0);
    if (b == 0xEB) {
        code[at] = 0xE9;
    } else {
        code[at] = 0x0F;
        code[at + 1] = static_cast<uint8_t>(0x80 | (b & 0x0F));
    }
    for (jump_rec& j : jumps) {
        if (j.at >= moved)
            j.at += grow;
        // An open target of -1 is below moved and stays as it is.
        if (j.target >= moved)
            j.target += grow;
    }
    for (jump_mark& j : open_jumps)
        if (j.offset >= moved)
            j.offset += grow;
    for (int& f : fixups)
        if (f >= moved)
            f += grow;
}

void codegen::relax()
{
    // Each widening restarts the scan, since displacements already written may be stale or no
    // longer fit. It ends because a jump is widened at most once and near forms always reach.
    for (bool again = true; again;) {
        again = false;
        for (size_t k = 0; k < jumps.size(); ++k)
            if (jumps[k].target >= 0 && !patch(jumps[k])) {
                widen(k);
                again = true;
                break;
            }
    }
}

void codegen::fix_jump(int p)
{
    int end = code_size();
    if (p < 0 || p + 2 > end)
        internal_error();
    uint8_t b = code[p];
    bool known = is_short_jump(b) || b == 0xE9 ||
                 (b == 0x0F && code[p + 1] >= 0x80 && code[p + 1] <= 0x8F);
    if (!known)
        internal_error();
    close_jump(p);
    // Jumps are fixed innermost first, so the one sought is near the end.
    auto it = std::find_if(jumps.rbegin(), jumps.rend(), [p](const jump_rec& j) { return j.at == p; });
    // A jump emitted without open_jump has no record yet. push_back invalidates the iterator, so
    // it is taken again.
    if (it == jumps.rend()) {
        jumps.push_back({p, -1});
        it = jumps.rbegin();
    }
    // A target already set means the jump is being fixed twice.
    if (it->target >= 0)
        internal_error();
    it->target = end;
    if (!patch(*it))
        relax();
}

int codegen::loop_start()
{
    // With the x87 empty and ESP settled, the state recorded here is one that the end of the body
    // can reproduce.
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
    // Code at the loop start was generated for one ESP and one set of temporaries; any difference
    // here would make the second pass address the wrong slots.
    if (live || in_flight || temps != l.temps || displacement != l.displacement || depth() != l.depth)
        internal_error();
    for (const jump_mark& j : open_jumps)
        if (j.offset > start)
            internal_error();
    open_loops.pop_back();
    // The compare comes after the flush because ADD ESP would overwrite the flags that JNE tests.
    emit(compare);
    int at = code_size();
    // With start 100, the short form serves up to at = 226 (-128); at 227 the near form is needed.
    if (instr::fits8(start - at - 2))
        emit(instr::op(0x75).imm8(0));
    else
        emit(instr::op(0x0F, 0x85).imm32(0));
    jumps.push_back({at, start});
    patch(jumps.back());
}

std::unique_ptr<machine_code> codegen::finish()
{
    if (!stack.empty() || loop_regs || temps || live || in_flight || !open_jumps.empty() ||
        !open_loops.empty())
        internal_error();
    for (const jump_rec& j : jumps)
        if (j.target < 0)
            internal_error();
    // displacement counts only adjustments already emitted, so pending needs no flush. With 8
    // argument bytes of the last call still on the stack it is 8, and one ADD of 88 removes them
    // with the frame.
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
    // Only a count is kept, so registers must be freed in reverse order of allocation.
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
    // The opposite change keeps ESP + displacement, and so every temporary's address, the same.
    displacement -= pending;
    pending = 0;
}

void codegen::push_imm(uint32_t v)
{
    // Reserved argument bytes lie below ESP; a push without this flush would overwrite them.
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
    // No code moves ESP here; the environment is written below it and the next flush takes it in.
    pending -= 28;
    emit(instr::mem(0xD9, 6, memref::at(x86::esp, pending)));
}

void codegen::restore_fpu_env()
{
    // Finds the saved bytes only if calls in between are balanced. After the save pending is -28;
    // 8 argument bytes make it -36, the flush 0, and the finished call 8, so the environment is at
    // ESP + 8.
    emit(instr::mem(0xD9, 4, memref::at(x86::esp, pending)));
    pending += 28;
}

void codegen::push_loop_reg()
{
    // Only a nested loop saves ESI, which then holds the outer loop's value. The push changes
    // displacement, so it belongs before loop_start and its pop after jump_back.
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
