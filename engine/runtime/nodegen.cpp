// Code generation of the nodes whose classes are still to come.
#include "pnode.h"
#include "xerr.h"

void fpbnode::gen_step_code(codegen&) { throw xerr("internal code generator error"); }
