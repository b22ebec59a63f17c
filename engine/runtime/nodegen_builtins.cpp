// Code generation of the built-in function nodes: math functions, reductions, time patterns.
#include "bfentry.h"
#include "codegen.h"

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
