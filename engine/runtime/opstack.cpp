// Operand stack and x87 emission: operands, spilling, stores, calls, arithmetic, branching.
#include <cmath>
#include <cstring>

#include "codegen.h"
#include "engine/xerr.h"

namespace {

// Pseudo base register of operands in the frame: [frame + d] is emitted as [ESP + displacement + d],
// so temporaries and argument references stay right however the stack moves after they were taken.
constexpr int frame = 8;

constexpr unsigned reg_bit(int r) { return 1u << r; }

// Generation-time values of the inline functions, computed with the same x87 sequences.
double fold_neg(double x) { return -x; }
double fold_abs(double x) { return std::fabs(x); }
double fold_round(double x) { return std::rint(x); }
double fold_int(double x) { return std::floor(x); }
double fold_sqrt(double x) { return std::sqrt(x); }

double fold_exp(double x)
{
    if (std::isinf(x))
        return x > 0 ? x : 0.0;  // as the generated code
    double r;
    __asm__("fldl2e\n\t"
            "fmulp\n\t"
            "fld %%st(0)\n\t"
            "frndint\n\t"
            ".byte 0xDC, 0xE9\n\t"  // fsub st(1), st(0)
            "fxch %%st(1)\n\t"
            "f2xm1\n\t"
            "fld1\n\t"
            "faddp\n\t"
            "fscale\n\t"
            "fstp %%st(1)"
            : "=t"(r)
            : "0"(x)
            : "st(1)", "st(2)");
    return r;
}

double fold_logn(double x)
{
    double r;
    __asm__("fldln2\n\t"
            "fxch %%st(1)\n\t"
            "fyl2x"
            : "=t"(r)
            : "0"(x)
            : "st(1)");
    return r;
}

double fold_log10(double x)
{
    double r;
    __asm__("fldlg2\n\t"
            "fxch %%st(1)\n\t"
            "fyl2x"
            : "=t"(r)
            : "0"(x)
            : "st(1)");
    return r;
}

double fold_sin(double x)
{
    double r;
    __asm__("fsin" : "=t"(r) : "0"(x));
    return r;
}

double fold_cos(double x)
{
    double r;
    __asm__("fcos" : "=t"(r) : "0"(x));
    return r;
}

double fold_tan(double x)
{
    double r;
    __asm__("fptan\n\t"
            "fstp %%st(0)"
            : "=t"(r)
            : "0"(x)
            : "st(1)");
    return r;
}

double fold_arctan(double x)
{
    double r;
    __asm__("fld1\n\t"
            "fpatan"
            : "=t"(r)
            : "0"(x)
            : "st(1)");
    return r;
}

operand make_operand(operand::kind_t kind, const memref& m)
{
    operand o;
    o.kind = kind;
    o.mem = m;
    return o;
}

operand frame_operand(int32_t d)
{
    return make_operand(operand::based, memref::at(frame, d));
}

unsigned regs_of(const operand& o)
{
    if (o.kind != operand::based && o.kind != operand::indexed)
        return 0;
    unsigned r = o.mem.base == frame ? 0 : reg_bit(o.mem.base);
    if (o.kind == operand::indexed)
        r |= reg_bit(o.mem.index);
    return r;
}

}  // namespace

memref codegen::resolve(const memref& m) const
{
    if (m.form == memref::based && m.base == frame)
        return memref::at(x86::esp, displacement + m.disp);
    return m;
}

void codegen::emit_mem_op(uint8_t opcode, int ext, const operand& o, int offset)
{
    switch (o.kind) {
    case operand::constant:
        emit_const_bits(instr::mem(opcode, ext, memref::abs(0u)), o.bits, offset);
        return;
    case operand::absolute:
    case operand::based:
    case operand::indexed:
        emit(instr::mem(opcode, ext, resolve(o.mem).plus(offset)));
        return;
    default:
        internal_error();
    }
}

void codegen::emit_x87(uint8_t opcode, uint8_t opcode2)
{
    emit(instr::op(opcode, opcode2));
}

// Operands that name a register that is about to be overwritten would silently read garbage.
void codegen::guard(unsigned regs) const
{
    for (const operand& o : stack)
        if (regs_of(o) & regs)
            internal_error();
}

void codegen::push(const operand& o)
{
    stack.push_back(o);
    if (depth() > max_depth)
        max_depth = depth();
}

const operand& codegen::top(int n) const
{
    if (n < 0 || n >= depth())
        internal_error();
    return stack[stack.size() - 1 - n];
}

// --- operand movement

operand codegen::pop()
{
    if (stack.empty())
        internal_error();
    operand o = stack.back();
    stack.pop_back();
    if (o.kind != operand::x87)
        return o;
    if (live > 0) {
        --live;
        ++in_flight;
        return o;
    }
    if (temps == 0)
        internal_error();
    --temps;
    return frame_operand(8 * temps);
}

void codegen::make_room()
{
    if (live + in_flight >= 8) {
        if (live == 0)
            internal_error();
        if (temps == 10)
            throw xerr("expression too complex");
        // The deepest register holds the oldest live entry: rotate it to ST0 and store it.
        emit_x87(0xD9, 0xF6);
        emit(instr::mem(0xDD, 3, resolve(memref::at(frame, 8 * temps))));
        ++temps;
        --live;
        if (temps > max_temps)
            max_temps = temps;
    }
    ++in_flight;
}

void codegen::push_x87()
{
    // The value must be ST0 and the only one in flight, or the register order breaks.
    if (in_flight != 1)
        internal_error();
    --in_flight;
    ++live;
    push(operand());
}

void codegen::load_top()
{
    if (in_flight)
        internal_error();
    operand o = pop();
    if (o.kind == operand::x87)
        return;
    make_room();
    emit_mem_op(0xDD, 0, o);
}

void codegen::spill_all()
{
    if (in_flight)
        internal_error();
    if (live + temps > 10)
        throw xerr("expression too complex");
    for (int k = live - 1; k >= 0; --k)
        emit(instr::mem(0xDD, 3, resolve(memref::at(frame, 8 * (temps + k)))));
    temps += live;
    live = 0;
    if (temps > max_temps)
        max_temps = temps;
}

void codegen::dup(int n)
{
    if (n < 0 || n >= depth())
        internal_error();
    size_t at = stack.size() - 1 - n;
    if (stack[at].kind != operand::x87) {
        push(operand(stack[at]));
        return;
    }
    if (in_flight)
        internal_error();
    int above = 0;
    for (size_t k = at + 1; k < stack.size(); ++k)
        if (stack[k].kind == operand::x87)
            ++above;
    // Age of the entry among the x87 entries: the oldest `temps` of them are spilled.
    int age = temps + live - 1 - above;
    if (age < temps) {
        push(frame_operand(8 * age));
        return;
    }
    make_room();
    if (age >= temps)
        emit_x87(0xD9, static_cast<uint8_t>(0xC0 + above));
    else  // make_room has just spilled this very entry
        emit(instr::mem(0xDD, 0, resolve(memref::at(frame, 8 * age))));
    push_x87();
}

void codegen::drop()
{
    if (stack.empty())
        internal_error();
    if (stack.back().kind == operand::x87) {
        if (live > 0) {
            if (in_flight)
                internal_error();
            emit_x87(0xDD, 0xD8);
            --live;
        } else {
            if (temps == 0)
                internal_error();
            --temps;
        }
    }
    stack.pop_back();
}

bool codegen::are_constants(int n) const
{
    if (n < 0 || n > depth())
        internal_error();
    for (int k = 0; k < n; ++k)
        if (stack[stack.size() - 1 - k].kind != operand::constant)
            return false;
    return true;
}

double codegen::pop_const()
{
    if (stack.empty() || stack.back().kind != operand::constant)
        internal_error();
    double v = stack.back().value();
    stack.pop_back();
    return v;
}

// --- pushing operands

double operand::value() const
{
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void codegen::push_const(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    push_const_bits(bits);
}

void codegen::push_const_bits(uint64_t bits)
{
    operand o;
    o.kind = operand::constant;
    o.bits = bits;
    push(o);
}

void codegen::push_nan()
{
    // A signalling NaN: stores copy its bits, the first x87 load raises invalid-operation.
    push_const_bits(0x7FF0000000000001ull);
}

void codegen::push_abs(const void* address)
{
    push(make_operand(operand::absolute, memref::abs(address)));
}

void codegen::push_mem(int reg, int32_t disp)
{
    // Kept relative to the frame, so that it names the same bytes however ESP moves until it is used.
    if (reg == x86::esp)
        push(frame_operand(disp - displacement));
    else
        push(make_operand(operand::based, memref::at(reg, disp)));
}

void codegen::push_indexed(int base, int index)
{
    if (index == x86::esp)
        internal_error();
    push(make_operand(operand::indexed, memref::at(base, index, 0)));
}

void codegen::push_arg_ref(int a)
{
    push(frame_operand(84 + a));
}

void codegen::push_int_mem(int reg, int32_t disp)
{
    if (in_flight)
        internal_error();
    make_room();
    emit(instr::mem(0xDB, 0, resolve(memref::at(reg, disp))));
    push_x87();
}

// --- storing

// Moves a qword from memory to memory through two scratch registers, never through the x87,
// so that its 64 bits arrive unchanged. The scratch registers avoid those that address it.
void codegen::copy_qword(const operand& src, const memref& dst_in)
{
    memref dst = resolve(dst_in);
    unsigned src_regs = regs_of(src);
    unsigned dst_regs = (dst.form == memref::absolute) ? 0
                        : reg_bit(dst.base) | (dst.form == memref::indexed ? reg_bit(dst.index) : 0);
    int lo = -1, hi = -1;
    for (int r : {x86::eax, x86::edx, x86::ecx})
        if (!(reg_bit(r) & (dst_regs | src_regs))) {
            lo = r;
            break;
        }
    for (int r : {x86::edx, x86::eax, x86::ecx})
        if (r != lo && !(reg_bit(r) & dst_regs)) {
            hi = r;
            break;
        }
    if (lo < 0 || hi < 0) {
        // Every scratch register addresses an operand: go through the x87 instead.
        make_room();
        emit_mem_op(0xDD, 0, src);
        emit(instr::mem(0xDD, 3, dst));
        --in_flight;
        return;
    }
    guard(reg_bit(lo) | reg_bit(hi));
    emit_mem_op(0x8B, lo, src);
    emit_mem_op(0x8B, hi, src, 4);
    emit(instr::mem(0x89, lo, dst));
    emit(instr::mem(0x89, hi, dst.plus(4)));
}

void codegen::store_to(const memref& dst)
{
    if (in_flight)
        internal_error();
    // A slot addressed by ESP lies in argument space that the caller pushed or reserved; calls
    // made since then may still owe their argument bytes, which would move ESP under it.
    if (dst.uses(x86::esp))
        flush_stack();
    operand o = pop();
    if (o.kind == operand::x87) {
        emit(instr::mem(0xDD, 3, resolve(dst)));
        --in_flight;
        return;
    }
    copy_qword(o, dst);
}

void codegen::store(int reg, int32_t disp)
{
    store_to(memref::at(reg, disp));
}

void codegen::store_abs(const void* address)
{
    store_to(memref::abs(address));
}

void codegen::store_indexed(int base, int index)
{
    if (index == x86::esp)
        internal_error();
    store_to(memref::at(base, index, 0));
}

// --- calls

void codegen::push_arg()
{
    if (in_flight)
        internal_error();
    operand o = pop();
    if (o.kind == operand::x87) {
        pending -= 8;
        emit(instr::mem(0xDD, 3, memref::at(x86::esp, pending)));
        --in_flight;
        return;
    }
    // High word first into a register the operand does not use; the low word's load may reuse one.
    unsigned used = regs_of(o);
    int hi = -1, lo = -1;
    for (int r : {x86::eax, x86::edx, x86::ecx})
        if (!(reg_bit(r) & used)) {
            hi = r;
            break;
        }
    for (int r : {x86::edx, x86::eax, x86::ecx})
        if (r != hi) {
            lo = r;
            break;
        }
    guard(reg_bit(hi) | reg_bit(lo));
    emit_mem_op(0x8B, hi, o, 4);
    emit_mem_op(0x8B, lo, o);
    push_reg(hi);
    push_reg(lo);
}

void codegen::emit_call(const void* function, int arg_bytes)
{
    if (in_flight)
        internal_error();
    spill_all();
    guard(reg_bit(x86::eax) | reg_bit(x86::ecx) | reg_bit(x86::edx));
    flush_stack();
    emit(instr::op(0xB8).imm32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(function))));
    emit(instr::reg(0xFF, 2, x86::eax));
    pending = arg_bytes;
}

void codegen::call_double(const void* function, int arg_bytes)
{
    emit_call(function, arg_bytes);
    make_room();
    push_x87();
}

void codegen::call_func1(func1 f)
{
    if (are_constants(1)) {
        push_const(f(pop_const()));
        return;
    }
    push_arg();
    call_double(code_address(f), 8);
}

void codegen::call_func2(func2 f)
{
    if (are_constants(2)) {
        double r = pop_const();
        double l = pop_const();
        push_const(f(l, r));
        return;
    }
    push_arg();
    push_arg();
    call_double(code_address(f), 16);
}

// --- arithmetic

void codegen::x87_binary(int mem_ext, int mem_rev_ext, uint8_t popping, double (*fold)(double, double))
{
    if (are_constants(2)) {
        double r = pop_const();
        double l = pop_const();
        push_const(fold(l, r));
        return;
    }
    if (in_flight)
        internal_error();
    operand r = pop();
    if (r.in_memory()) {
        load_top();
        emit_mem_op(0xDC, mem_ext, r);
        push_x87();
        return;
    }
    operand l = pop();
    if (l.kind == operand::x87) {
        emit_x87(0xDE, popping);
        --in_flight;
    } else {
        emit_mem_op(0xDC, mem_rev_ext, l);
    }
    push_x87();
}

void codegen::emit_add()
{
    x87_binary(0, 0, 0xC1, [](double l, double r) { return l + r; });
}

void codegen::emit_sub()
{
    x87_binary(4, 5, 0xE9, [](double l, double r) { return l - r; });
}

void codegen::emit_mul()
{
    x87_binary(1, 1, 0xC9, [](double l, double r) { return l * r; });
}

void codegen::emit_div()
{
    x87_binary(6, 7, 0xF9, [](double l, double r) { return l / r; });
}

// --- inline functions

bool codegen::fold_unary(double (*fold)(double))
{
    if (!are_constants(1))
        return false;
    push_const(fold(pop_const()));
    return true;
}

void codegen::x87_simple(double (*fold)(double), uint8_t opcode2)
{
    if (fold_unary(fold))
        return;
    load_top();
    emit_x87(0xD9, opcode2);
    push_x87();
}

void codegen::emit_neg() { x87_simple(fold_neg, 0xE0); }
void codegen::emit_abs() { x87_simple(fold_abs, 0xE1); }
void codegen::emit_round() { x87_simple(fold_round, 0xFC); }
void codegen::emit_sqrt() { x87_simple(fold_sqrt, 0xFA); }
void codegen::emit_sin() { x87_trig(fold_sin, 0xFE); }
void codegen::emit_cos() { x87_trig(fold_cos, 0xFF); }

void codegen::emit_int()
{
    if (fold_unary(fold_int))
        return;
    load_top();
    // Round down for one FRNDINT through a copy of the control word in the argument area.
    memref cw = memref::at(x86::esp, pending - 2);
    memref cw_high = memref::at(x86::esp, pending - 1);
    emit(instr::mem(0xD9, 7, cw));
    emit(instr::mem(0x80, 1, cw_high).imm8(4));
    emit(instr::mem(0xD9, 5, cw));
    emit_x87(0xD9, 0xFC);
    emit(instr::mem(0x80, 4, cw_high).imm8(0xF3));
    emit(instr::mem(0xD9, 5, cw));
    push_x87();
}

// t = x log2(e) = n + f gives 2^f 2^n; an infinite t would make f = inf - inf, so it is tested
// first: -inf gives 0 and +inf itself. The registers the finite path loads are reserved before
// the branch, so any spill they need runs on both paths.
void codegen::emit_exp()
{
    if (fold_unary(fold_exp))
        return;
    if (in_flight)
        internal_error();
    operand x = pop();
    make_room();
    emit_x87(0xD9, 0xEA);  // FLDL2E
    if (x.in_memory()) {
        emit_mem_op(0xDC, 1, x);
    } else {
        emit_x87(0xDE, 0xC9);
        --in_flight;
    }
    make_room();
    emit_x87(0xD9, 0xC0);  // FLD ST0
    make_room();           // for the FLD1 below
    guard(reg_bit(x86::eax));
    emit_x87(0xD9, 0xE5);                           // FXAM
    emit_x87(0xDF, 0xE0);                           // FNSTSW AX
    emit(instr::reg(0x88, x86::ah, x86::al));       // MOV AL, AH: C1, the sign
    emit(instr::reg(0x80, 4, x86::ah).imm8(0x45));  // AND AH, 45h: C3, C2, C0
    emit(instr::reg(0x80, 7, x86::ah).imm8(0x05));  // CMP AH, 05h: infinity
    const int infinite = code_size();
    emit(instr::op(0x74).imm8(0));
    emit_x87(0xD9, 0xFC);  // FRNDINT
    emit_x87(0xDC, 0xE9);  // FSUB ST1, ST0
    emit_x87(0xD9, 0xC9);  // FXCH ST1
    emit_x87(0xD9, 0xF0);  // F2XM1
    emit_x87(0xD9, 0xE8);  // FLD1
    emit_x87(0xDE, 0xC1);  // FADDP ST1, ST0
    emit_x87(0xD9, 0xFD);  // FSCALE
    emit_x87(0xDD, 0xD9);  // FSTP ST1
    const int finite_done = code_size();
    emit(instr::op(0xEB).imm8(0));
    fix_jump(infinite);
    emit_x87(0xDD, 0xD9);                           // FSTP ST1
    emit(instr::reg(0xF6, 0, x86::al).imm8(0x02));  // TEST AL, 2
    const int positive = code_size();
    emit(instr::op(0x74).imm8(0));
    emit_x87(0xDD, 0xD8);  // FSTP ST0
    emit_x87(0xD9, 0xEE);  // FLDZ
    fix_jump(positive);
    fix_jump(finite_done);
    in_flight -= 2;
    push_x87();
}

void codegen::x87_log(double (*fold)(double), uint8_t load_constant)
{
    if (fold_unary(fold))
        return;
    if (in_flight)
        internal_error();
    operand x = pop();
    make_room();
    emit_x87(0xD9, load_constant);
    if (x.in_memory()) {
        make_room();
        emit_mem_op(0xDD, 0, x);
    } else {
        emit_x87(0xD9, 0xC9);  // FXCH ST1
    }
    emit_x87(0xD9, 0xF1);  // FYL2X
    --in_flight;
    push_x87();
}

void codegen::emit_logn() { x87_log(fold_logn, 0xED); }
void codegen::emit_log10() { x87_log(fold_log10, 0xEC); }

void codegen::emit_tan() { x87_trig(fold_tan, 0xF2); }

// FSIN, FCOS and FPTAN leave an argument of 2^63 or more unchanged and set C2: then the
// argument is reduced by 2 pi with FPREM1 and the instruction repeated. FPTAN also pushes 1
// when it succeeds, which is dropped.
void codegen::x87_trig(double (*fold)(double), uint8_t opcode2)
{
    if (fold_unary(fold))
        return;
    load_top();
    make_room();
    guard(reg_bit(x86::eax));
    emit_x87(0xD9, opcode2);
    emit_x87(0xDF, 0xE0);                           // FNSTSW AX
    emit(instr::reg(0xF6, 0, x86::ah).imm8(0x04));  // TEST AH, 4: C2, out of range
    const int done = code_size();
    emit(instr::op(0x74).imm8(0));
    emit_x87(0xD9, 0xEB);  // FLDPI
    emit_x87(0xD8, 0xC0);  // FADD ST0, ST0
    emit_x87(0xD9, 0xC9);  // FXCH ST1
    const int again = code_size();
    emit_x87(0xD9, 0xF5);  // FPREM1: partial while C2 is set
    emit_x87(0xDF, 0xE0);
    emit(instr::reg(0xF6, 0, x86::ah).imm8(0x04));
    emit(instr::op(0x75).imm8(static_cast<uint8_t>(again - (code_size() + 2))));
    emit_x87(0xDD, 0xD9);  // FSTP ST1
    emit_x87(0xD9, opcode2);
    fix_jump(done);
    if (opcode2 == 0xF2)
        emit_x87(0xDD, 0xD8);  // FSTP ST0: the 1 of FPTAN
    --in_flight;
    push_x87();
}

void codegen::emit_arctan()
{
    if (fold_unary(fold_arctan))
        return;
    load_top();
    make_room();
    emit_x87(0xD9, 0xE8);  // FLD1
    emit_x87(0xD9, 0xF3);  // FPATAN: atan(x / 1)
    --in_flight;
    push_x87();
}

void codegen::x87_minmax(bool is_max)
{
    if (are_constants(2)) {
        double r = pop_const();
        double l = pop_const();
        if (is_max)
            push_const(l > r ? l : r);
        else
            push_const(l < r || std::isunordered(l, r) ? l : r);
        return;
    }
    if (in_flight)
        internal_error();
    operand other;
    bool both_regs = false;
    operand r = pop();
    if (r.in_memory()) {
        load_top();
        other = r;
        emit_mem_op(0xDC, 2, other);
    } else {
        operand l = pop();
        if (l.in_memory()) {
            other = l;
            emit_mem_op(0xDC, 2, other);
        } else {
            both_regs = true;
            emit_x87(0xD8, 0xD1);  // FCOM ST1
        }
    }
    guard(reg_bit(x86::eax));
    emit_x87(0xDF, 0xE0);                                  // FNSTSW AX
    emit(instr::reg(0xF6, 0, x86::ah).imm8(0x41));         // TEST AH, 41h: below, equal or unordered
    int skip = code_size();
    emit(instr::op(is_max ? 0x74 : 0x75).imm8(0));
    if (both_regs) {
        emit_x87(0xD9, 0xC9);  // FXCH ST1
    } else {
        emit_x87(0xDD, 0xD8);  // FSTP ST0
        emit_mem_op(0xDD, 0, other);
    }
    fix_jump(skip);
    if (both_regs) {
        emit_x87(0xDD, 0xD9);  // FSTP ST1
        --in_flight;
    }
    push_x87();
}

void codegen::emit_min() { x87_minmax(false); }
void codegen::emit_max() { x87_minmax(true); }

// Rounds in the current mode; an overflowing store saturates by the sign that FTST saw.
// The status word goes to memory right after FTST: C0 is undefined after FISTP, and storing it
// into AX would destroy the result when the target register is EAX.
void codegen::to_int(int reg)
{
    load_top();
    guard(reg_bit(reg));
    memref value = memref::at(x86::esp, pending - 4);
    memref status = memref::at(x86::esp, pending - 8);
    emit_x87(0xD9, 0xE4);                     // FTST
    emit(instr::mem(0xDD, 7, status));        // FNSTSW word [status]
    emit(instr::mem(0xDB, 3, value));         // FISTP dword [value]
    --in_flight;
    emit(instr::mem(0x8B, reg, value));
    emit(instr::op(static_cast<uint8_t>(0x48 + reg)));  // DEC: overflows only from 80000000h
    int no_overflow = code_size();
    emit(instr::op(0x71).imm8(0));                      // JNO A
    emit(instr::mem(0xF6, 0, status.plus(1)).imm8(1));  // TEST C0 (below zero or unordered)
    int positive = code_size();
    emit(instr::op(0x74).imm8(0));                      // JE B: keep 7FFFFFFFh
    fix_jump(no_overflow);
    emit(instr::op(static_cast<uint8_t>(0x40 + reg)));  // A: INC
    fix_jump(positive);                                 // B:
}

// --- branching

int codegen::test_jump()
{
    load_top();
    operand zero;
    zero.kind = operand::constant;  // 0.0
    emit_mem_op(0xDC, 3, zero);     // FCOMP qword [0.0]
    --in_flight;
    guard(reg_bit(x86::eax));
    emit_x87(0xDF, 0xE0);  // FNSTSW AX
    // Equal or unordered selects the false branch.
    return emit_test_and_jump(instr::reg(0xF6, 0, x86::ah).imm8(0x40), instr::op(0x0F, 0x85).imm32(0));
}

int codegen::emit_test_and_jump(const instr& test, const instr& jump)
{
    bool short_form = jump.flags == instr::has_imm8 && jump.opcode >= 0x70 && jump.opcode <= 0x7F;
    bool near_form = jump.flags == (instr::has_opcode2 | instr::has_imm32) && jump.opcode == 0x0F &&
                     jump.opcode2 >= 0x80 && jump.opcode2 <= 0x8F;
    if (!short_form && !near_form)
        internal_error();
    spill_all();
    flush_stack();
    emit(test);
    int p = code_size();
    emit(jump);
    open_jump(p);
    return p;
}

int codegen::jump_over(int pending_jump, bool carry)
{
    if (pending_jump < 0 || pending_jump >= code_size())
        internal_error();
    if (carry) {
        load_top();
        --in_flight;  // stays in ST0, uncounted, until the label counts it again
    }
    if (live || in_flight)
        internal_error();
    return close_arm(pending_jump);
}

// The jump from the end of one arm to the end of the other, then the pending jump lands here.
int codegen::close_arm(int pending_jump)
{
    flush_stack();
    jump_mark j = close_jump(pending_jump);
    if (j.offset >= 0 && (j.displacement != displacement || j.temps != temps))
        internal_error();
    bool short_form = is_short_jump(code[pending_jump]);
    if (short_form)
        emit(instr::op(0xEB).imm8(0));
    else
        emit(instr::op(0xE9).imm32(0));
    int size = short_form ? 2 : 5;
    fix_jump(pending_jump);
    int q = code_size() - size;  // the pending jump may have grown
    open_jump(q);
    return q;
}

void codegen::label(int pending_jump, bool carry)
{
    if (carry) {
        load_top();
        push_x87();
    }
    if (live != (carry ? 1 : 0) || in_flight)
        internal_error();
    land(pending_jump);
}

void codegen::land(int pending_jump)
{
    flush_stack();
    jump_mark j = close_jump(pending_jump);
    if (j.offset >= 0 && (j.displacement != displacement || j.temps != temps))
        internal_error();
    fix_jump(pending_jump);
}

// Each arm loads one value with FLD, so the registers below it hold the same entries on both
// paths; one register must stay free for that value.
int codegen::select_jump(const instr& test, const instr& jump)
{
    if (in_flight)
        internal_error();
    if (live >= 7)
        spill_all();
    select_live.push_back(live);
    flush_stack();
    emit(test);
    int p = code_size();
    emit(jump);
    open_jump(p);
    return p;
}

int codegen::select_else(int pending_jump)
{
    if (select_live.empty() || pending_jump < 0 || pending_jump >= code_size())
        internal_error();
    load_top();
    --in_flight;
    if (live != select_live.back() || in_flight)
        internal_error();
    return close_arm(pending_jump);
}

void codegen::select_end(int pending_jump)
{
    if (select_live.empty())
        internal_error();
    load_top();
    push_x87();
    if (live != select_live.back() + 1 || in_flight)
        internal_error();
    select_live.pop_back();
    land(pending_jump);
}
