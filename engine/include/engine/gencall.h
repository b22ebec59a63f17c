// Marking of the functions that generated code calls by address.
#pragma once

// Generated code calls with a stack that is only 4-byte aligned. A function so marked realigns
// it at entry, so that it and everything it calls see the 16-byte alignment of the ABI (the
// sanitizer builds depend on it for their stack frames).
#define VELMORA_GENERATED_CALLEE __attribute__((force_align_arg_pointer))
