// Math run-time functions: x87 loads and roundings, error and gamma functions, inverse hyperbolics.
#include "engine/fpmath.h"

#include <cfenv>
#include <cmath>

namespace {

const uint32_t inf_bits = 0x7F800000;
const uint32_t nan_bits = 0x7F800001;   // signalling: the load raises invalid operation

// Above this, sqrt(x*x + 1) and sqrt(x*x - 1) equal x in double: ln(2x) without squaring.
const double big_arg = 268435456.0;     // 2^28

using fpmath::x87_exp;
using fpmath::x87_ln;

double x87_ln2()
{
    double r;
    __asm__("fldln2" : "=t"(r));
    return r;
}

// erfc for z >= 0 by a Chebyshev fit.
double erfc_core(double z)
{
    double t = 1.0 / (1.0 + 0.5 * z);
    return t * x87_exp(-z * z - 1.26551223 +
        t * (1.00002368 +
        t * (0.37409196 +
        t * (0.09678418 +
        t * (-0.18628806 +
        t * (0.27886807 +
        t * (-1.13520398 +
        t * (1.48851587 +
        t * (-0.82215223 +
        t * 0.17087277)))))))));
}

} // namespace

extern "C" {

double _inf()
{
    double r;
    __asm__("flds %1" : "=t"(r) : "m"(inf_bits));
    return r;
}

double _nan()
{
    double r;
    __asm__ volatile("flds %1" : "=t"(r) : "m"(nan_bits));
    return r;
}

double _rint(double x)
{
    double r;
    __asm__("frndint" : "=t"(r) : "0"(x));
    return r;
}

int32_t round_int(double x)
{
    int32_t r;
    __asm__ volatile("fistpl %0" : "=m"(r) : "t"(x) : "st");
    // The x87 answers 0x80000000 to anything that does not fit: saturate by the sign bit.
    if (r == INT32_MIN && !std::signbit(x))
        r = INT32_MAX;
    return r;
}

void save_fpu_env(void* env)
{
    __asm__ volatile("fnstenv %0" : "=m"(*static_cast<char(*)[fpu_env_size]>(env)));
}

void restore_fpu_env(const void* env)
{
    __asm__ volatile("fldenv %0" : : "m"(*static_cast<const char(*)[fpu_env_size]>(env)));
}

unsigned _statusfp()
{
    // glibc tests the x87 status word and, where present, MXCSR.
    int raised = std::fetestexcept(FE_ALL_EXCEPT);
    unsigned status = 0;
    if (raised & FE_INVALID)
        status |= fp_status_invalid;
    if (raised & FE_DIVBYZERO)
        status |= fp_status_zero_divide;
    if (raised & FE_OVERFLOW)
        status |= fp_status_overflow;
    return status;
}

unsigned _clearfp()
{
    unsigned status = _statusfp();
    std::feclearexcept(FE_ALL_EXCEPT);
    return status;
}

// By the high word of the argument slot: no x87 load, which would raise invalid operation
// for a signalling NaN (an unoptimised build copies arguments through the x87 unit).
__attribute__((naked)) int _finite(double)
{
    __asm__("movl 8(%esp), %eax\n\t"
            "andl $0x7FF00000, %eax\n\t"
            "cmpl $0x7FF00000, %eax\n\t"
            "setne %al\n\t"
            "movzbl %al, %eax\n\t"
            "ret");
}

} // extern "C"

namespace fpmath {

// e^y on the x87 unit: 2^f * 2^n with t = y*log2(e) = n + f, |f| <= 1/2.
double x87_exp(double y)
{
    if (std::isinf(y))
        return y > 0 ? y : 0.0;         // t - rint(t) would be inf - inf
    double r;
    __asm__("fldl2e\n\t"
            "fmulp\n\t"                 // t
            "fld %%st(0)\n\t"
            "frndint\n\t"               // n, t
            "fxch\n\t"
            "fsub %%st(1), %%st\n\t"    // f = t - n, n
            "f2xm1\n\t"
            "fld1\n\t"
            "faddp\n\t"                 // 2^f, n
            "fscale\n\t"
            "fstp %%st(1)"
            : "=t"(r)
            : "0"(y)
            : "st(1)", "st(2)");
    return r;
}

// Natural logarithm on the x87 unit: ln(2) * log2(x).
double x87_ln(double x)
{
    double r;
    __asm__("fldln2\n\t"
            "fxch\n\t"
            "fyl2x"
            : "=t"(r)
            : "0"(x)
            : "st(1)");
    return r;
}

double pi()
{
    double r;
    __asm__("fldpi" : "=t"(r));
    return r;
}

double erfc(double x)
{
    return x >= 0 ? erfc_core(x) : 2.0 - erfc_core(-x);
}

double erf(double x)
{
    return x >= 0 ? 1.0 - erfc_core(x) : erfc_core(-x) - 1.0;
}

double gammaln(double x)
{
    double tmp = x + 5.5;
    double ser = 1.000000000190015 +
        76.18009172947146 / (x + 1) -
        86.50532032941678 / (x + 2) +
        24.01409824083091 / (x + 3) -
        1.231739572450155 / (x + 4) +
        0.001208650973866179 / (x + 5) -
        5.395239384953e-06 / (x + 6);
    return x87_ln(2.5066282746310007 * ser / x) + (x + 0.5) * x87_ln(tmp) - tmp;
}

double arcsinh(double x)
{
    double a = std::fabs(x);
    double r = a >= big_arg ? x87_ln(a) + x87_ln2() : x87_ln(a + std::sqrt(a * a + 1));
    return x < 0 ? -r : r;
}

double arccosh(double x)
{
    return x >= big_arg ? x87_ln(x) + x87_ln2() : x87_ln(x + std::sqrt(x * x - 1));
}

double arctanh(double x)
{
    return (x87_ln(1 + x) - x87_ln(1 - x)) * 0.5;
}

} // namespace fpmath
