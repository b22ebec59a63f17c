// Logic and comparison functions that generated code calls by address (also used to fold constants).
#pragma once

#include "engine/gencall.h"

// Each returns 1.0 or 0.0 by the x87 comparison of the first argument with the second, where an
// unordered comparison sets all condition flags: lt, lteq and eq hold for a NaN operand, the
// others do not; or and and count a NaN as 0.
VELMORA_GENERATED_CALLEE double rt_not(double x);
VELMORA_GENERATED_CALLEE double rt_or(double a, double b);
VELMORA_GENERATED_CALLEE double rt_and(double a, double b);
VELMORA_GENERATED_CALLEE double rt_eq(double a, double b);
VELMORA_GENERATED_CALLEE double rt_neq(double a, double b);
VELMORA_GENERATED_CALLEE double rt_lt(double a, double b);
VELMORA_GENERATED_CALLEE double rt_lteq(double a, double b);
VELMORA_GENERATED_CALLEE double rt_gt(double a, double b);
VELMORA_GENERATED_CALLEE double rt_gteq(double a, double b);
