// Code generation of the expression-tree nodes.
#include "bfentry.h"
#include "bnode.h"
#include "enode.h"
#include "pnode.h"
#include "symref.h"
#include "xerr.h"

namespace {
[[noreturn]] void no_generator() { throw xerr("internal code generator error"); }
}

// Nodes without an integer subscript form fall back to the floating-point path.
bool enode::gen_index_code(codegen&, index_desc&) { return false; }

void cnode::gen_code(codegen&) { no_generator(); }
bool cnode::gen_index_code(codegen&, index_desc&) { no_generator(); }

void fnode_add::gen_code(codegen&) { no_generator(); }
bool fnode_add::gen_index_code(codegen&, index_desc&) { no_generator(); }
void fnode_sub::gen_code(codegen&) { no_generator(); }
bool fnode_sub::gen_index_code(codegen&, index_desc&) { no_generator(); }
void fnode_mul::gen_code(codegen&) { no_generator(); }
bool fnode_mul::gen_index_code(codegen&, index_desc&) { no_generator(); }
void fnode_div::gen_code(codegen&) { no_generator(); }
void fnode_pow::gen_code(codegen&) { no_generator(); }
void fnode_and::gen_code(codegen&) { no_generator(); }
void fnode_or::gen_code(codegen&) { no_generator(); }
void fnode_eq::gen_code(codegen&) { no_generator(); }
void fnode_neq::gen_code(codegen&) { no_generator(); }
void fnode_lt::gen_code(codegen&) { no_generator(); }
void fnode_lteq::gen_code(codegen&) { no_generator(); }
void fnode_gt::gen_code(codegen&) { no_generator(); }
void fnode_gteq::gen_code(codegen&) { no_generator(); }
void fnode_neg::gen_code(codegen&) { no_generator(); }
bool fnode_neg::gen_index_code(codegen&, index_desc&) { no_generator(); }
void fnode_not::gen_code(codegen&) { no_generator(); }
void fnode_cond::gen_code(codegen&) { no_generator(); }

void isnode::gen_code(codegen&) { no_generator(); }
void ixnode::gen_code(codegen&) { no_generator(); }
void ivnode::gen_code(codegen&) { no_generator(); }
void fnode_index::gen_code(codegen&) { no_generator(); }
bool fnode_index::gen_index_code(codegen&, index_desc&) { no_generator(); }

void fpanode::gen_code(codegen&) { no_generator(); }
void fpanode::gen_init_code(codegen&, int) { no_generator(); }
void fpanode::gen_step_code(codegen&) { no_generator(); }
void fpbnode::gen_step_code(codegen&) { no_generator(); }
void gnode::gen_code(codegen&) { no_generator(); }
void gnode::gen_init_code(codegen&, int) { no_generator(); }
void dnode::gen_code(codegen&) { no_generator(); }
void dnode::gen_init_code(codegen&, int) { no_generator(); }
void d2node::gen_code(codegen&) { no_generator(); }
void d2node::gen_init_code(codegen&, int) { no_generator(); }

void fnode_1arg::gen_code(codegen&) { no_generator(); }
void fnode_inline1::gen_code(codegen&) { no_generator(); }
void fnode_plugin::gen_code(codegen&) { no_generator(); }
void fnode_min::gen_code(codegen&) { no_generator(); }
void fnode_max::gen_code(codegen&) { no_generator(); }
void fnode_sum::gen_code(codegen&) { no_generator(); }
void fnode_mean::gen_code(codegen&) { no_generator(); }
void fnode_mod::gen_code(codegen&) { no_generator(); }
void fnode_pi::gen_code(codegen&) { no_generator(); }
void fnode_stepsize::gen_code(codegen&) { no_generator(); }
void fnode_step::gen_code(codegen&) { no_generator(); }
void fnode_squarepulse::gen_code(codegen&) { no_generator(); }
void fnode_pulse::gen_code(codegen&) { no_generator(); }

namespace inline1 {
void emit_abs(codegen&) { no_generator(); }
void emit_arctan(codegen&) { no_generator(); }
void emit_cos(codegen&) { no_generator(); }
void emit_exp(codegen&) { no_generator(); }
void emit_int(codegen&) { no_generator(); }
void emit_log10(codegen&) { no_generator(); }
void emit_logn(codegen&) { no_generator(); }
void emit_round(codegen&) { no_generator(); }
void emit_sin(codegen&) { no_generator(); }
void emit_sqrt(codegen&) { no_generator(); }
void emit_tan(codegen&) { no_generator(); }
}
