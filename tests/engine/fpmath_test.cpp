// Math run-time functions: x87 loads, rounding, status flags, error, gamma and inverse hyperbolic functions.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "engine/fpmath.h"

namespace {

// Comparing bit patterns separates what == cannot: a NaN is unequal even to itself, and +0 equals
// -0. memcpy reads the representation without breaking the aliasing rules.
uint64_t bits_of(double x)
{
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

uint16_t x87_control_word()
{
    uint16_t cw;
    // fnstcw is the form that does not first wait for pending x87 exceptions, so reading the word
    // disturbs nothing.
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

// Raise a flag on one unit only.
void x87_divide_by_zero()
{
    // Divides 1 by 0 on the x87 stack and pops the quotient, leaving the register stack as it was.
    // MXCSR is not involved.
    __asm__ volatile("fld1\n\tfldz\n\tfdivrp\n\tfstp %%st(0)" : : : "st", "st(1)");
}

// ORs into MXCSR, so rounding mode and exception masks keep their values. Loading a set flag bit
// does not itself trigger an exception.
void sse_set_flags(uint32_t flags)
{
    uint32_t csr;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    csr |= flags;
    __asm__ volatile("ldmxcsr %0" : : "m"(csr));
}

TEST(FpMath, InfAndNanHaveTheirBitsAndOnlyNanRaisesInvalid)
{
    // Status flags are sticky, so whatever an earlier test left has to go before a comparison with
    // 0 means anything.
    _clearfp();
    double inf = _inf();
    EXPECT_EQ(bits_of(inf), 0x7FF0000000000000ull);
    EXPECT_EQ(_statusfp(), 0u);

    double nan = _nan();
    // Bit 51 is the quiet bit. Bit 29 is where the lowest fraction bit of a float lands when it is
    // widened to double.
    EXPECT_EQ(bits_of(nan), 0x7FF8000020000000ull);   // quieted on the load
    EXPECT_EQ(_statusfp(), fp_status_invalid);
    // Keeps the invalid flag raised here from reaching later tests.
    _clearfp();
}

TEST(FpMath, PiIsTheDoubleNearestPi)
{
    // Compared by bits, so a value off by one unit in the last place fails.
    EXPECT_EQ(bits_of(fpmath::pi()), bits_of(3.141592653589793));
}

TEST(FpMath, RoundIntRoundsToEvenAndSaturatesBySign)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Out-of-range values stop at the
    // limit on their own side, and a NaN follows its sign bit, which is why copysign builds the
    // negative one. 2147483647.5 would round to 2147483648, one beyond the range, and so becomes
    // INT32_MAX.
    struct { double x; int32_t expect; } cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {-0.0, 0}, {2.4999, 2}, {-7.6, -8},
        {1e10, INT32_MAX}, {-1e10, INT32_MIN}, {inf, INT32_MAX}, {-inf, INT32_MIN},
        {nan, INT32_MAX}, {std::copysign(nan, -1.0), INT32_MIN},
        {2147483647.0, INT32_MAX}, {2147483647.4, INT32_MAX}, {2147483647.5, INT32_MAX},
        {2147483648.0, INT32_MAX}, {-2147483648.0, INT32_MIN}, {-2147483648.5, INT32_MIN},
        {-2147483647.0, -2147483647}, {-2147483649.0, INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(round_int(c.x), c.expect) << "x = " << c.x;
    // Drops any flags the NaN and out-of-range cases may have raised.
    _clearfp();
}

TEST(FpMath, RoundingFollowsTheCurrentMode)
{
    // The mode is global state of the thread, so it has to be put back to nearest before the test
    // ends.
    ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
    EXPECT_EQ(round_int(2.1), 3);
    EXPECT_EQ(_rint(2.1), 3.0);
    EXPECT_EQ(round_int(-2.9), -2);
    // -2.9 gives -2 in both directed modes, since upward and toward zero agree for negative
    // numbers. 2.9 giving 2 is what tells them apart.
    ASSERT_EQ(std::fesetround(FE_TOWARDZERO), 0);
    EXPECT_EQ(round_int(-2.9), -2);
    EXPECT_EQ(_rint(2.9), 2.0);
    ASSERT_EQ(std::fesetround(FE_TONEAREST), 0);
    EXPECT_EQ(_rint(2.5), 2.0);
    EXPECT_EQ(_rint(-3.5), -4.0);
    EXPECT_EQ(_rint(1e300), 1e300);
    // The control word with all exceptions masked, 53-bit precision and rounding to nearest: the
    // rounding functions and the mode changes left nothing behind.
    EXPECT_EQ(x87_control_word(), 0x027F);
}

TEST(FpMath, StatusReportsBothUnitsAndClearReturnsIt)
{
    _clearfp();
    EXPECT_EQ(_statusfp(), 0u);

    x87_divide_by_zero();
    EXPECT_EQ(_statusfp(), fp_status_zero_divide);
    // _clearfp returns the flags as they were before clearing, so the same call both checks and
    // resets.
    EXPECT_EQ(_clearfp(), fp_status_zero_divide);
    EXPECT_EQ(_statusfp(), 0u);

    // MXCSR flags: invalid 0x01, divide by zero 0x04, overflow 0x08.
    struct { uint32_t mxcsr; unsigned status; } sse[] = {
        {0x01, fp_status_invalid}, {0x04, fp_status_zero_divide}, {0x08, fp_status_overflow},
        {0x02 | 0x10 | 0x20, 0u},   // denormal, underflow, inexact are not reported
    };
    for (const auto& c : sse) {
        // Only the SSE unit is touched here, so the status must really come from MXCSR and not
        // from the x87 status word.
        sse_set_flags(c.mxcsr);
        EXPECT_EQ(_statusfp(), c.status) << "mxcsr " << c.mxcsr;
        EXPECT_EQ(_clearfp(), c.status);
        EXPECT_EQ(_statusfp(), 0u);
    }

    // volatile keeps the multiplication at run time. 1e600 still fits the exponent range of an x87
    // register, so in x87 code the overflow appears only when the product is stored in the double
    // r.
    volatile double big = 1e300;
    volatile double r = big * big;
    (void)r;
    // Only the overflow bit is looked at; other reported flags would not matter here.
    EXPECT_EQ(_clearfp() & fp_status_overflow, fp_status_overflow);
    EXPECT_EQ(x87_control_word(), 0x027F);
}

TEST(FpMath, FiniteTestsTheBitsWithoutRaisingInvalid)
{
    _clearfp();
    // Zero, the largest magnitude and the smallest denormal mark the edges of the finite range.
    EXPECT_TRUE(_finite(0.0));
    EXPECT_TRUE(_finite(-1.7976931348623157e308));
    EXPECT_TRUE(_finite(4.9e-324));
    EXPECT_FALSE(_finite(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(_finite(-std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(_finite(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(_statusfp(), 0u);
    // A signalling NaN in the argument slot, as generated code passes it, without an x87 load here.
    auto finite_slot = reinterpret_cast<int (*)(uint64_t)>(reinterpret_cast<void (*)()>(&_finite));
    // An eight-byte integer takes the same argument slot as a double in the 32-bit convention, so
    // the pattern arrives unchanged. This one has all exponent bits set, a nonzero fraction and a
    // clear quiet bit; 0x3FF0000000000000 is 1.0.
    EXPECT_FALSE(finite_slot(0x7FF0000000000001ull));
    EXPECT_FALSE(finite_slot(0xFFF4000000000000ull));
    EXPECT_TRUE(finite_slot(0x3FF0000000000000ull));
    EXPECT_EQ(_statusfp(), 0u);
}

TEST(FpMath, SavedEnvironmentComesBack)
{
    _clearfp();
    unsigned char env[fpu_env_size];
    save_fpu_env(env);
    // Raises invalid, and the fldcw below changes the precision field. The restore has to undo
    // both, the status and the control word.
    _nan();
    uint16_t cw = 0x037F;
    __asm__ volatile("fldcw %0" : : "m"(cw));
    restore_fpu_env(env);
    EXPECT_EQ(_statusfp(), 0u);
    EXPECT_EQ(x87_control_word(), 0x027F);

    // The other direction: the flag is set when saving and cleared afterwards, so restoring must
    // bring flags back and not merely clear them.
    _nan();
    save_fpu_env(env);
    _clearfp();
    restore_fpu_env(env);
    EXPECT_EQ(_statusfp(), fp_status_invalid);
    _clearfp();
}

TEST(FpMath, ErrorFunctionsWithinTheFitsError)
{
    EXPECT_NEAR(fpmath::erf(0), 0.0, 1.2e-7);
    EXPECT_NEAR(fpmath::erfc(0), 1.0, 1.2e-7);
    // Exact equality, because a negative argument is to be reflected from the positive one and not
    // fitted separately.
    EXPECT_EQ(fpmath::erfc(-1), 2 - fpmath::erfc(1));
    // At infinity the exact limits are required, not a NaN or a value merely within the fit's
    // error.
    EXPECT_EQ(fpmath::erf(std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ(fpmath::erfc(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(fpmath::erfc(-std::numeric_limits<double>::infinity()), 2.0);
    // The step is a power of two, so x takes exact values and really passes through 0, which the
    // test below relies on.
    for (double x = -6; x <= 6; x += 0.0625) {
        if (x != 0) {   // erf(0) is the fit's -3e-8 on both sides
            EXPECT_EQ(fpmath::erf(-x), -fpmath::erf(x)) << x;
        }
        EXPECT_NEAR(fpmath::erf(x), std::erf(x), 1.2e-7) << x;
    }
    // Fractional error of erfc, out into its tail.
    for (double x = -4; x <= 26; x += 0.125)
        EXPECT_NEAR(fpmath::erfc(x) / std::erfc(x), 1.0, 1.2e-7) << x;
    EXPECT_TRUE(std::isnan(fpmath::erf(std::numeric_limits<double>::quiet_NaN())));
}

TEST(FpMath, GammaLnMatchesTheLogGamma)
{
    EXPECT_NEAR(fpmath::gammaln(1), 0.0, 1e-10);
    EXPECT_NEAR(fpmath::gammaln(2), 0.0, 1e-10);
    // Known values: gamma(1/2) is the square root of pi, and gamma(11) is 10! = 3628800.
    EXPECT_NEAR(fpmath::gammaln(0.5), std::log(std::sqrt(3.141592653589793)), 1e-10);
    EXPECT_NEAR(fpmath::gammaln(11), std::log(3628800.0), 1e-9);
    // Arguments grow by a tenth each time, which covers small and large ones evenly. The tolerance
    // is relative but never below 2e-10, since the logarithm crosses zero at 1 and 2 and a purely
    // relative bound would shrink to nothing there.
    for (double x = 0.03125; x < 200; x *= 1.1)
        EXPECT_NEAR(fpmath::gammaln(x), std::lgamma(x), 2e-10 * std::fmax(1.0, std::fabs(std::lgamma(x)))) << x;
    // The logarithm is about 1.28e7 here, so 1e-6 is a relative error near 1e-13.
    EXPECT_NEAR(fpmath::gammaln(1e6 + 1), std::lgamma(1e6 + 1), 1e-6);
}

TEST(FpMath, InverseHyperbolics)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(fpmath::arcsinh(-1), -fpmath::arcsinh(1));
    EXPECT_EQ(fpmath::arccosh(1), 0.0);
    _clearfp();
    EXPECT_EQ(fpmath::arctanh(1), inf);
    EXPECT_EQ(fpmath::arctanh(-1), -inf);
    // The poles at 1 and -1 must report a division by zero and nothing else. Arguments outside the
    // domain, such as arccosh(0.5), report invalid instead. Each _clearfp also prepares the next
    // check.
    EXPECT_EQ(_clearfp(), fp_status_zero_divide);
    EXPECT_TRUE(std::isnan(fpmath::arccosh(0.5)));
    EXPECT_EQ(_clearfp(), fp_status_invalid);
    EXPECT_TRUE(std::isnan(fpmath::arctanh(2)));
    _clearfp();

    for (double x : {0.25, 0.5, 1.0, 2.0, 10.0, 1e3, 1e6, 1e8, 1e10, 1e15, 1e100, 1e200, 1e308}) {
        EXPECT_NEAR(fpmath::arcsinh(x), std::asinh(x), 1e-15 * std::asinh(x)) << x;
        EXPECT_NEAR(fpmath::arcsinh(-x), -std::asinh(x), 1e-15 * std::asinh(x)) << x;
        // acosh(1) is 0 and would make the relative tolerance 0; that case is checked exactly
        // above. Below 1 the function has no real value.
        if (x > 1) {
            EXPECT_NEAR(fpmath::arccosh(x), std::acosh(x), 1e-15 * std::acosh(x)) << x;
        }
    }
    // Large arguments do not overflow in the square.
    EXPECT_EQ(_statusfp(), 0u);
    EXPECT_EQ(fpmath::arcsinh(inf), inf);
    EXPECT_EQ(fpmath::arcsinh(-inf), -inf);
    EXPECT_EQ(fpmath::arccosh(inf), inf);
    // Arguments inside (-1, 1) only, with eight times the tolerance used for the other two
    // functions.
    for (double x : {-0.9, -0.5, 0.1, 0.5, 0.75, 0.99})
        EXPECT_NEAR(fpmath::arctanh(x), std::atanh(x), 1e-15 * std::fabs(std::atanh(x)) * 8) << x;
}

} // namespace
