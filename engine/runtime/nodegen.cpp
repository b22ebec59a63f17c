// Code generation of the nodes whose classes are still to come.
#include "bfentry.h"
#include "bnode.h"
#include "pnode.h"
#include "xerr.h"

namespace {
// Ends code generation with an xerr when a node defined below is asked for its code: all of these
// methods ignore the codegen and call this one function, so nothing is emitted before the
// exception.
[[noreturn]] void no_generator() { throw xerr("internal code generator error"); }
}

void fpbnode::gen_step_code(codegen&) { no_generator(); }

// The exception passes through the gen_code calls of enclosing nodes up to whoever started the
// generation.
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
