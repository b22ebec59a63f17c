// Math run-time functions of the engine: built-ins, random generators, the root finder and generated code call them.
#pragma once

#include <cstdint>

#include "engine/gencall.h"

// Status bits of _clearfp and _statusfp (x87 and SSE flags merged).
constexpr unsigned fp_status_overflow = 0x04;
constexpr unsigned fp_status_zero_divide = 0x08;
constexpr unsigned fp_status_invalid = 0x10;

// Size of the x87 environment that save_fpu_env stores.
constexpr int fpu_env_size = 28;

// Generated code calls these by absolute address: plain cdecl functions, a double result in st(0).
extern "C" {
// Plus infinity, loaded from the single-precision pattern 0x7F800000.
double _inf();
// A quiet NaN, loaded from the signalling single-precision pattern 0x7F800001: raises invalid operation.
double _nan();
// x rounded to an integral value in the current rounding mode.
double _rint(double x);
// x rounded in the current rounding mode; a value that does not fit, or a NaN, gives
// 2147483647 when its sign bit is clear and -2147483648 when it is set.
int32_t round_int(double x);
// Store and load the x87 environment (control, status, tag words, last-instruction pointers).
void save_fpu_env(void* env);
void restore_fpu_env(const void* env);

// Clears the exception flags of the x87 and SSE units; returns the status before.
unsigned _clearfp();
// The exception flags raised on the x87 or SSE unit.
unsigned _statusfp();
// Nonzero when x is neither infinite nor a NaN.
int _finite(double x);
}

namespace fpmath {
// e^x and ln x computed on the x87 unit.
double x87_exp(double y);
double x87_ln(double x);
// The x87 constant pi rounded to double.
double pi();
// Error function and its complement (fractional error below about 1.2e-7).
VELMORA_GENERATED_CALLEE double erf(double x);
VELMORA_GENERATED_CALLEE double erfc(double x);
// ln of the gamma function, for x > 0.
VELMORA_GENERATED_CALLEE double gammaln(double x);
// Inverse hyperbolic functions.
VELMORA_GENERATED_CALLEE double arcsinh(double x);
VELMORA_GENERATED_CALLEE double arccosh(double x);
VELMORA_GENERATED_CALLEE double arctanh(double x);
}
