// Operand stack and x87 emission: operands, spilling, stores, calls, arithmetic, branching.
#include <cmath>
#include <cstring>

#include "codegen.h"
#include "engine/fpmath.h"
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

// exp and ln fold with the engine's own x87 sequences, which the generated code repeats.
double fold_exp(double x) { return fpmath::x87_exp(x); }
double fold_logn(double x) { return fpmath::x87_ln(x); }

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

void codegen::emit_mem_op(instr form, const operand& o, int offset)
{
    switch (o.kind) {
    case operand::constant:
        emit_const_bits(form, o.bits, offset);
        return;
    case operand::absolute:
    case operand::based:
    case operand::indexed:
        form.set_mem(resolve(o.mem).plus(offset));
        emit(form);
        return;
    default:
        internal_error();
    }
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
        emit(x86::fdecstp());
        emit(x86::fstp(resolve(memref::at(frame, 8 * temps))));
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
    emit_mem_op(x86::fld(memref()), o);
}

void codegen::spill_all()
{
    if (in_flight)
        internal_error();
    if (live + temps > 10)
        throw xerr("expression too complex");
    for (int k = live - 1; k >= 0; --k)
        emit(x86::fstp(resolve(memref::at(frame, 8 * (temps + k)))));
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
        emit(x86::fld_st(above));
    else  // make_room has just spilled this very entry
        emit(x86::fld(resolve(memref::at(frame, 8 * age))));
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
            emit(x86::fstp_st(0));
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
    emit(x86::fild(resolve(memref::at(reg, disp))));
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
        emit_mem_op(x86::fld(memref()), src);
        emit(x86::fstp(dst));
        --in_flight;
        return;
    }
    guard(reg_bit(lo) | reg_bit(hi));
    emit_mem_op(x86::mov(lo, memref()), src);
    emit_mem_op(x86::mov(hi, memref()), src, 4);
    emit(x86::mov(dst, lo));
    emit(x86::mov(dst.plus(4), hi));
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
        emit(x86::fstp(resolve(dst)));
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
        emit(x86::fstp(memref::at(x86::esp, pending)));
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
    emit_mem_op(x86::mov(hi, memref()), o, 4);
    emit_mem_op(x86::mov(lo, memref()), o);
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
    emit(x86::mov_imm(x86::eax, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(function))));
    emit(x86::call(x86::eax));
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

void codegen::x87_binary(mem_form op, mem_form reversed, instr (*popping)(int), double (*fold)(double, double))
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
        emit_mem_op(op(memref()), r);
        push_x87();
        return;
    }
    operand l = pop();
    if (l.kind == operand::x87) {
        emit(popping(1));
        --in_flight;
    } else {
        emit_mem_op(reversed(memref()), l);
    }
    push_x87();
}

void codegen::emit_add()
{
    x87_binary(x86::fadd, x86::fadd, x86::faddp, [](double l, double r) { return l + r; });
}

void codegen::emit_sub()
{
    x87_binary(x86::fsub, x86::fsubr, x86::fsubp, [](double l, double r) { return l - r; });
}

void codegen::emit_mul()
{
    x87_binary(x86::fmul, x86::fmul, x86::fmulp, [](double l, double r) { return l * r; });
}

void codegen::emit_div()
{
    x87_binary(x86::fdiv, x86::fdivr, x86::fdivp, [](double l, double r) { return l / r; });
}

// --- inline functions

bool codegen::fold_unary(double (*fold)(double))
{
    if (!are_constants(1))
        return false;
    push_const(fold(pop_const()));
    return true;
}

void codegen::x87_simple(double (*fold)(double), const instr& op)
{
    if (fold_unary(fold))
        return;
    load_top();
    emit(op);
    push_x87();
}

void codegen::emit_neg() { x87_simple(fold_neg, x86::fchs()); }
void codegen::emit_abs() { x87_simple(fold_abs, x86::fabs()); }
void codegen::emit_round() { x87_simple(fold_round, x86::frndint()); }
void codegen::emit_sqrt() { x87_simple(fold_sqrt, x86::fsqrt()); }
void codegen::emit_sin() { x87_trig(fold_sin, x86::fsin(), false); }
void codegen::emit_cos() { x87_trig(fold_cos, x86::fcos(), false); }

void codegen::emit_int()
{
    if (fold_unary(fold_int))
        return;
    load_top();
    // Round down for one FRNDINT through a copy of the control word in the argument area.
    memref cw = memref::at(x86::esp, pending - 2);
    memref cw_high = memref::at(x86::esp, pending - 1);
    emit(x86::fnstcw(cw));
    emit(x86::or8(cw_high, 4));
    emit(x86::fldcw(cw));
    emit(x86::frndint());
    emit(x86::and8(cw_high, 0xF3));
    emit(x86::fldcw(cw));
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
    emit(x86::fldl2e());  // FLDL2E
    if (x.in_memory()) {
        emit_mem_op(x86::fmul(memref()), x);
    } else {
        emit(x86::fmulp(1));
        --in_flight;
    }
    make_room();
    emit(x86::fld_st(0));  // FLD ST0
    make_room();           // for the FLD1 below
    guard(reg_bit(x86::eax));
    emit(x86::fxam());                           // FXAM
    emit(x86::fnstsw_ax());                           // FNSTSW AX
    emit(x86::mov8(x86::al, x86::ah));       // MOV AL, AH: C1, the sign
    emit(x86::and8(x86::ah, 0x45));  // AND AH, 45h: C3, C2, C0
    emit(x86::cmp8(x86::ah, 0x05));  // CMP AH, 05h: infinity
    const int infinite = code_size();
    emit(x86::jcc_short(x86::je));
    emit(x86::frndint());  // FRNDINT
    emit(x86::fsub_sti(1));  // FSUB ST1, ST0
    emit(x86::fxch(1));  // FXCH ST1
    emit(x86::f2xm1());  // F2XM1
    emit(x86::fld1());  // FLD1
    emit(x86::faddp(1));  // FADDP ST1, ST0
    emit(x86::fscale());  // FSCALE
    emit(x86::fstp_st(1));  // FSTP ST1
    const int finite_done = code_size();
    emit(x86::jmp_short());
    fix_jump(infinite);
    emit(x86::fstp_st(1));                           // FSTP ST1
    emit(x86::test8(x86::al, 0x02));  // TEST AL, 2
    const int positive = code_size();
    emit(x86::jcc_short(x86::je));
    emit(x86::fstp_st(0));  // FSTP ST0
    emit(x86::fldz());  // FLDZ
    fix_jump(positive);
    fix_jump(finite_done);
    in_flight -= 2;
    push_x87();
}

void codegen::x87_log(double (*fold)(double), const instr& load_constant)
{
    if (fold_unary(fold))
        return;
    if (in_flight)
        internal_error();
    operand x = pop();
    make_room();
    emit(load_constant);
    if (x.in_memory()) {
        make_room();
        emit_mem_op(x86::fld(memref()), x);
    } else {
        emit(x86::fxch(1));  // FXCH ST1
    }
    emit(x86::fyl2x());  // FYL2X
    --in_flight;
    push_x87();
}

void codegen::emit_logn() { x87_log(fold_logn, x86::fldln2()); }
void codegen::emit_log10() { x87_log(fold_log10, x86::fldlg2()); }

void codegen::emit_tan() { x87_trig(fold_tan, x86::fptan(), true); }

// FSIN, FCOS and FPTAN leave an argument of 2^63 or more unchanged and set C2: then the
// argument is reduced by 2 pi with FPREM1 and the instruction repeated. FPTAN also pushes 1
// when it succeeds, which is dropped.
void codegen::x87_trig(double (*fold)(double), const instr& op, bool pushes_one)
{
    if (fold_unary(fold))
        return;
    load_top();
    make_room();
    guard(reg_bit(x86::eax));
    emit(op);
    emit(x86::fnstsw_ax());                           // FNSTSW AX
    emit(x86::test8(x86::ah, 0x04));  // TEST AH, 4: C2, out of range
    const int done = code_size();
    emit(x86::jcc_short(x86::je));
    emit(x86::fldpi());  // FLDPI
    emit(x86::fadd_st0(0));  // FADD ST0, ST0
    emit(x86::fxch(1));  // FXCH ST1
    const int again = code_size();
    emit(x86::fprem1());  // FPREM1: partial while C2 is set
    emit(x86::fnstsw_ax());
    emit(x86::test8(x86::ah, 0x04));
    emit(x86::jcc_short(x86::jne, static_cast<int8_t>(again - (code_size() + 2))));
    emit(x86::fstp_st(1));  // FSTP ST1
    emit(op);
    fix_jump(done);
    if (pushes_one)
        emit(x86::fstp_st(0));  // FSTP ST0: the 1 of FPTAN
    --in_flight;
    push_x87();
}

void codegen::emit_arctan()
{
    if (fold_unary(fold_arctan))
        return;
    load_top();
    make_room();
    emit(x86::fld1());  // FLD1
    emit(x86::fpatan());  // FPATAN: atan(x / 1)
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
        emit_mem_op(x86::fcom(memref()), other);
    } else {
        operand l = pop();
        if (l.in_memory()) {
            other = l;
            emit_mem_op(x86::fcom(memref()), other);
        } else {
            both_regs = true;
            emit(x86::fcom_st(1));  // FCOM ST1
        }
    }
    guard(reg_bit(x86::eax));
    emit(x86::fnstsw_ax());                                  // FNSTSW AX
    emit(x86::test8(x86::ah, 0x41));         // TEST AH, 41h: below, equal or unordered
    int skip = code_size();
    emit(x86::jcc_short(is_max ? x86::je : x86::jne));
    if (both_regs) {
        emit(x86::fxch(1));  // FXCH ST1
    } else {
        emit(x86::fstp_st(0));  // FSTP ST0
        emit_mem_op(x86::fld(memref()), other);
    }
    fix_jump(skip);
    if (both_regs) {
        emit(x86::fstp_st(1));  // FSTP ST1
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
    emit(x86::ftst());                     // FTST
    emit(x86::fnstsw(status));        // FNSTSW word [status]
    emit(x86::fistp(value));         // FISTP dword [value]
    --in_flight;
    emit(x86::mov(reg, value));
    emit(x86::dec(reg));  // DEC: overflows only from 80000000h
    int no_overflow = code_size();
    emit(x86::jcc_short(x86::jno));                      // JNO A
    emit(x86::test8(status.plus(1), 1));  // TEST C0 (below zero or unordered)
    int positive = code_size();
    emit(x86::jcc_short(x86::je));                      // JE B: keep 7FFFFFFFh
    fix_jump(no_overflow);
    emit(x86::inc(reg));  // A: INC
    fix_jump(positive);                                 // B:
}

// --- branching

int codegen::test_jump()
{
    load_top();
    operand zero;
    zero.kind = operand::constant;  // 0.0
    emit_mem_op(x86::fcomp(memref()), zero);
    --in_flight;
    guard(reg_bit(x86::eax));
    emit(x86::fnstsw_ax());  // FNSTSW AX
    // Equal or unordered selects the false branch.
    return emit_test_and_jump(x86::test8(x86::ah, 0x40), x86::jcc_near(x86::jne));
}

int codegen::emit_test_and_jump(const instr& test, const instr& jump)
{
    const x86::jump_form form = x86::jump_form_of(jump);
    if (form != x86::short_cond && form != x86::near_cond)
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
    bool short_form = x86::is_short(x86::jump_at(code, pending_jump));
    if (short_form)
        emit(x86::jmp_short());
    else
        emit(x86::jmp_near());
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
