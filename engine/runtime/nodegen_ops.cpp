// Code generation of constants, operators and IF, and the integer forms of subscripts.
#include <math.h>

#include <cmath>
#include <cstdint>

#include "codegen.h"
#include "engine/enode.h"
#include "engine/fpmath.h"
#include "rtlogic.h"
#include "engine/xerr.h"

using namespace x86;

namespace {

[[noreturn]] void internal_error() { throw xerr("internal code generator error"); }

// [EBP + d] of an index descriptor.
memref ebp_word(const index_desc& d) { return memref::at(ebp, d.value); }

// Brings a memory integer into the next free register; false when none is left.
bool to_register(codegen& cg, index_desc& d)
{
    if (d.in_reg())
        return true;
    const int r = cg.alloc_int_reg();
    if (r < 0)
        return false;
    cg.emit(x86::mov(r, ebp_word(d)));
    d = index_desc::make_reg(r);
    return true;
}

int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

enum class int_op { add, sub, mul };

// Integer form of a binary node: both operands' descriptors, folded when both are constants,
// else combined into the register of the first operand.
bool gen_index_binary(codegen& cg, enode* left, enode* right, int_op op, index_desc& out)
{
    index_desc l, r;
    if (!left->gen_index_code(cg, l) || !right->gen_index_code(cg, r))
        return false;
    if (l.constant && r.constant) {
        const int64_t a = l.value, b = r.value;
        out = index_desc::make_const(op == int_op::add ? wrap(a + b) : op == int_op::sub ? wrap(a - b) : wrap(a * b));
        return true;
    }
    const bool exchange = l.constant || (!l.in_reg() && r.in_reg());
    index_desc first = exchange ? r : l;
    const index_desc second = exchange ? l : r;
    if (!to_register(cg, first))
        return false;
    const int reg = first.reg();
    if (op == int_op::sub && exchange)
        cg.emit(x86::neg(reg));  // NEG: left - right as -right + left
    const bool add = op == int_op::add || op == int_op::sub;
    if (second.constant) {
        const int32_t v = op == int_op::sub && !exchange ? wrap(-static_cast<int64_t>(second.value)) : second.value;
        cg.emit(add ? x86::add_imm(reg, v) : x86::imul(reg, reg, v));
    } else if (!second.in_reg()) {
        const bool subtract = op == int_op::sub && !exchange;
        if (!add)
            cg.emit(x86::imul(reg, ebp_word(second)));
        else
            cg.emit(subtract ? x86::sub(reg, ebp_word(second)) : x86::add(reg, ebp_word(second)));
    } else {
        // Both in registers: the second is the last one allocated.
        if (exchange)
            internal_error();
        if (add)
            cg.emit(op == int_op::sub ? x86::sub(reg, second.reg()) : x86::add(reg, second.reg()));
        else
            cg.emit(x86::imul(reg, second.reg()));
        cg.free_int_reg();
    }
    out = first;
    return true;
}

}  // namespace

// Nodes without an integer subscript form fall back to the floating-point path.
bool enode::gen_index_code(codegen&, index_desc&) { return false; }

void cnode::gen_code(codegen& cg) { cg.push_const(value); }

bool cnode::gen_index_code(codegen&, index_desc& out)
{
    const int32_t r = round_int(value);
    if (static_cast<double>(r) != value)
        return false;
    out = index_desc::make_const(r);
    return true;
}

void fnode_add::gen_code(codegen& cg)
{
    a->gen_code(cg);
    b->gen_code(cg);
    cg.emit_add();
}

bool fnode_add::gen_index_code(codegen& cg, index_desc& out)
{
    return gen_index_binary(cg, a.get(), b.get(), int_op::add, out);
}

void fnode_sub::gen_code(codegen& cg)
{
    a->gen_code(cg);
    b->gen_code(cg);
    cg.emit_sub();
}

bool fnode_sub::gen_index_code(codegen& cg, index_desc& out)
{
    return gen_index_binary(cg, a.get(), b.get(), int_op::sub, out);
}

void fnode_mul::gen_code(codegen& cg)
{
    a->gen_code(cg);
    b->gen_code(cg);
    cg.emit_mul();
}

bool fnode_mul::gen_index_code(codegen& cg, index_desc& out)
{
    return gen_index_binary(cg, a.get(), b.get(), int_op::mul, out);
}

// The plain x87 division: a zero divisor gives an infinity or a NaN (the interpreter divides
// by a tiny number instead).
void fnode_div::gen_code(codegen& cg)
{
    a->gen_code(cg);
    b->gen_code(cg);
    cg.emit_div();
}

// The run-time library's pow, called directly (the interpreter calls the same function).
void fnode_pow::gen_code(codegen& cg) { cg.call_func2(a.get(), b.get(), ::pow); }

// Both operands are always evaluated; the values agree with the interpreter's.
void fnode_and::gen_code(codegen& cg) { cg.call_func2(a.get(), b.get(), rt_and); }
void fnode_or::gen_code(codegen& cg) { cg.call_func2(a.get(), b.get(), rt_or); }

void fnode_eq::gen_code(codegen& cg) { cg.call_func2(a.get(), b.get(), rt_eq); }
void fnode_neq::gen_code(codegen& cg) { cg.call_func2(a.get(), b.get(), rt_neq); }
void fnode_lt::gen_code(codegen& cg) { cg.call_func2(a.get(), b.get(), rt_lt); }
void fnode_lteq::gen_code(codegen& cg) { cg.call_func2(a.get(), b.get(), rt_lteq); }
void fnode_gt::gen_code(codegen& cg) { cg.call_func2(a.get(), b.get(), rt_gt); }
void fnode_gteq::gen_code(codegen& cg) { cg.call_func2(a.get(), b.get(), rt_gteq); }

void fnode_neg::gen_code(codegen& cg)
{
    a->gen_code(cg);
    cg.emit_neg();
}

bool fnode_neg::gen_index_code(codegen& cg, index_desc& out)
{
    index_desc d;
    if (!a->gen_index_code(cg, d))
        return false;
    if (d.constant) {
        out = index_desc::make_const(wrap(-static_cast<int64_t>(d.value)));
        return true;
    }
    if (!to_register(cg, d))
        return false;
    cg.emit(x86::neg(d.reg()));
    out = d;
    return true;
}

void fnode_not::gen_code(codegen& cg) { cg.call_func1(a.get(), rt_not); }

// A constant condition generates only the branch it selects (0 and NaN select ELSE).
void fnode_cond::gen_code(codegen& cg)
{
    a->gen_code(cg);
    if (cg.are_constants(1)) {
        const double c0 = cg.pop_const();
        (c0 == 0 || std::isnan(c0) ? c : b)->gen_code(cg);
        return;
    }
    const int to_else = cg.test_jump();
    b->gen_code(cg);
    const int to_end = cg.jump_over(to_else, true);
    c->gen_code(cg);
    cg.label(to_end, true);
}
