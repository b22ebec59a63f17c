// Logic and comparison functions of generated code.
#include "rtlogic.h"

#include <cmath>

// Evaluates the logic and comparison operators as 1.0 or 0.0, with each comparison phrased so that
// NaN falls on the intended side. For example, rt_lt tests a >= b and inverts it, so a NaN operand
// yields 1.0.
static bool nonzero(double x) { return x < 0 || x > 0; }  // ordered and not 0

double rt_not(double x) { return nonzero(x) ? 0.0 : 1.0; }
double rt_or(double a, double b) { return nonzero(a) || nonzero(b) ? 1.0 : 0.0; }
double rt_and(double a, double b) { return nonzero(a) && nonzero(b) ? 1.0 : 0.0; }
double rt_eq(double a, double b) { return a == b || std::isunordered(a, b) ? 1.0 : 0.0; }
double rt_neq(double a, double b) { return a < b || a > b ? 1.0 : 0.0; }
double rt_lt(double a, double b) { return a >= b ? 0.0 : 1.0; }
double rt_lteq(double a, double b) { return a > b ? 0.0 : 1.0; }
double rt_gt(double a, double b) { return a > b ? 1.0 : 0.0; }
double rt_gteq(double a, double b) { return a >= b ? 1.0 : 0.0; }
