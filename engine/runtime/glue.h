// Guarded entry points of the run-time functions that generated code calls.
#pragma once

#include <cstdint>

#include "bstate.h"
#include "engine/gencall.h"
#include "engine/model.h"
#include "groups.h"

struct array_header;
class fpnode;
class fpanode;
class gnode;
class dnode;
class d2node;

// Generated code has no unwind information, so no exception may leave a function that it
// calls. These catch everything, record the failure (the first of the thread is kept, as for
// the built-ins' callbacks: record_callback_failure in bstate.h) and return a harmless result
// that keeps the rest of the generated function safe to run. Whoever called a generated
// function calls rethrow_callback_failure() as soon as it returns, so that the failure reaches
// its caller as the same exception that the interpreter would have thrown.
//
// All are plain cdecl functions with 4-byte or 8-byte arguments, called by absolute address.

// The array layout (init_array_header). On failure the array is laid out as a single element
// at position 0 and every part as that one element, so that the element loops that follow
// run once per part and stay inside the block.
VELMORA_GENERATED_CALLEE void glue_init_array_header(array_header* h, int32_t parts, int32_t dims) noexcept;

// fpnode::prepare of a stateful node for count elements; count_offset is the data-block
// offset of the element count word of the array part (-1 for a scalar). When no state can be
// had for count elements, the array of that part is laid out as by glue_init_array_header and
// the node prepared for one element.
VELMORA_GENERATED_CALLEE void glue_prepare(fpanode* node, int32_t count, int32_t count_offset) noexcept;

// Graph lookups: the bracket reset at the start of a run, and the value at x.
VELMORA_GENERATED_CALLEE void glue_graph_reset(gnode* node) noexcept;
VELMORA_GENERATED_CALLEE double glue_graph_lookup(gnode* node, double x) noexcept;

// Dataset lookups: the dataset fetched again from the host at the start of a run (after a
// failure the lookup keeps what it had), and the value at x or (x, y).
VELMORA_GENERATED_CALLEE void glue_dataset_prepare(fpnode* node) noexcept;
VELMORA_GENERATED_CALLEE double glue_dataset_lookup(dnode* node, double x) noexcept;
VELMORA_GENERATED_CALLEE double glue_dataset2_lookup(d2node* node, double x, double y) noexcept;

// A plug-in function (or an engine array function in the plug-in form) called with the address
// of its argument slots. Plug-ins are foreign code that may rely on the 16-byte stack alignment
// of the ABI, which generated code does not keep; the call realigns it. A failure gives NaN.
VELMORA_GENERATED_CALLEE double glue_plugin_call(double (*fn)(const double*), const double* slots) noexcept;

// The root finder of a group (solve_roots, the form of root_solver); a failure counts as no root.
VELMORA_GENERATED_CALLEE bool glue_solve_roots(int32_t n, double* x, double (*bounds)[2], double tol, residual_fn f,
                                               void* context) noexcept;
