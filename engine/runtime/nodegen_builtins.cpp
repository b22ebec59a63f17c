// Code generation of the built-in function nodes: math functions, plug-in calls, reductions, pi, stepsize and time patterns.
#include <math.h>

#include "bfentry.h"
#include "bnode.h"
#include "bstate.h"
#include "codegen.h"
#include "engine/fpmath.h"
#include "glue.h"
#include "engine/model.h"
#include "engine/symbol.h"
#include "engine/xerr.h"

using namespace x86;

namespace inline1 {
void emit_abs(codegen& cg) { cg.emit_abs(); }
void emit_arctan(codegen& cg) { cg.emit_arctan(); }
void emit_cos(codegen& cg) { cg.emit_cos(); }
void emit_exp(codegen& cg) { cg.emit_exp(); }
void emit_int(codegen& cg) { cg.emit_int(); }
void emit_log10(codegen& cg) { cg.emit_log10(); }
void emit_logn(codegen& cg) { cg.emit_logn(); }
void emit_round(codegen& cg) { cg.emit_round(); }
void emit_sin(codegen& cg) { cg.emit_sin(); }
void emit_sqrt(codegen& cg) { cg.emit_sqrt(); }
void emit_tan(codegen& cg) { cg.emit_tan(); }
}

// The function called with the argument; a constant argument folds at generation time.
void fnode_1arg::gen_code(codegen& cg) { cg.call_func1(a.get(), fn); }

void fnode_inline1::gen_code(codegen& cg)
{
    a->gen_code(cg);
    emit(cg);
}

// One 8-byte slot per argument, the last pushed first: a value, or for a whole array its
// element pointer (the trial values in the trial function unless the array is constant) and
// its element count. PUSH ESP passes the address of the first slot; the function is called
// through the guard, which realigns the stack for it.
void fnode_plugin::gen_code(codegen& cg)
{
    for (size_t i = args.size(); i-- > 0;) {
        if (!is_array_arg(i)) {
            args[i]->gen_code(cg);
            cg.push_arg();
            continue;
        }
        const symbol* s = arrays[i];
        if (!s)
            args[i]->error("symbol not resolved");
        const bool trial = cg.trial && !s->has(SK_CONSTANT | SK_CUSTOM_DT);
        cg.emit(x86::mov(eax, memref::at(ebp, s->offset + (trial ? 4 : 0))));  // MOV EAX, elements
        cg.emit(x86::mov(ecx, memref::at(ebp, s->offset + 8)));                // MOV ECX, size
        cg.emit(x86::shr(ecx, 3));                                      // SHR ECX, 3
        cg.push_reg(ecx);
        cg.push_reg(eax);
    }
    cg.push_reg(esp);
    cg.push_imm(code_address(fn));
    cg.call_double(code_address(glue_plugin_call), static_cast<int>(8 * args.size() + 8));
}

// The running value is the left operand of each step, as in the interpreter; the x87
// comparison rules make min and max agree with it for ordered values only.
void fnode_min::gen_code(codegen& cg)
{
    args[0]->gen_code(cg);
    for (size_t i = 1; i < args.size(); ++i) {
        args[i]->gen_code(cg);
        cg.emit_min();
    }
}

void fnode_max::gen_code(codegen& cg)
{
    args[0]->gen_code(cg);
    for (size_t i = 1; i < args.size(); ++i) {
        args[i]->gen_code(cg);
        cg.emit_max();
    }
}

void fnode_sum::gen_code(codegen& cg)
{
    args[0]->gen_code(cg);
    for (size_t i = 1; i < args.size(); ++i) {
        args[i]->gen_code(cg);
        cg.emit_add();
    }
}

void fnode_mean::gen_code(codegen& cg)
{
    args[0]->gen_code(cg);
    for (size_t i = 1; i < args.size(); ++i) {
        args[i]->gen_code(cg);
        cg.emit_add();
    }
    if (args.size() >= 2) {
        cg.push_const(static_cast<double>(args.size()));
        cg.emit_div();
    }
}

// The run-time library's fmod, called directly.
void fnode_mod::gen_code(codegen& cg) { cg.call_func2(a.get(), b.get(), ::fmod); }

void fnode_pi::gen_code(codegen& cg) { cg.push_const(fpmath::pi()); }

void fnode_stepsize::gen_code(codegen& cg) { cg.push_mem(ebp, 0); }

// step(h, t): tp_step(TIME, t, h).
void fnode_step::gen_code(codegen& cg)
{
    a->gen_code(cg);
    cg.push_arg();
    b->gen_code(cg);
    cg.push_arg();
    time->gen_code(cg);
    cg.push_arg();
    cg.call_double(code_address(tp_step), 24);
}

// squarepulse(t, d): tp_squarepulse(TIME, t, d).
void fnode_squarepulse::gen_code(codegen& cg)
{
    b->gen_code(cg);
    cg.push_arg();
    a->gen_code(cg);
    cg.push_arg();
    time->gen_code(cg);
    cg.push_arg();
    cg.call_double(code_address(tp_squarepulse), 24);
}

// pulse(v, f, r): tp_pulse(r, TIME - f, nominal step) times v.
void fnode_pulse::gen_code(codegen& cg)
{
    cg.push_mem(ebp, 8);
    cg.push_arg();
    time->gen_code(cg);
    b->gen_code(cg);
    cg.emit_sub();
    cg.push_arg();
    c->gen_code(cg);
    cg.push_arg();
    cg.call_double(code_address(tp_pulse), 24);
    a->gen_code(cg);
    cg.emit_mul();
}
