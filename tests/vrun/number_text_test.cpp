// vrun's row numbers: the text of printf's "%.9g" for every kind of float.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "number_text.h"

namespace {

// Compares vrun::format_g9 with fixed texts and with the C library's own "%.9g". Two small
// wrappers return both results as strings. The table pins rounding, exponents and special values,
// and the sweep then compares the two over powers, their neighbours and generated bit patterns.
std::string g9(float v)
{
    char buf[32];
    return std::string(buf, vrun::format_g9(v, buf));
}

std::string printf_g9(float v)
{
    // C libraries may print a NaN with a sign or other detail, while the expected text is always
    // plain nan.
    if (std::isnan(v))
        return "nan";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

float inf_float() { return std::numeric_limits<float>::infinity(); }

float from_bits(uint32_t b)
{
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

}  // namespace

TEST(NumberText, Table)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float v;
        const char* text;
    } cases[] = {
        {0.0f, "0"}, {-0.0f, "-0"}, {1.0f, "1"}, {-2.5f, "-2.5"}, {100.0f, "100"}, {0.01f, "0.00999999978"},
        {123456789.0f, "123456792"}, {1e9f, "1e+09"}, {0.0001f, "9.99999975e-05"}, {0.00048828125f, "0.00048828125"},
        {1e-5f, "9.99999975e-06"}, {3.0e38f, "3.00000001e+38"}, {1.0e-45f, "1.40129846e-45"},
        // 2^-13 = 0.0001220703125: a tie at nine digits, rounded to the even digit.
        {0.0001220703125f, "0.000122070312"},
        {inf, "inf"}, {-inf, "-inf"}, {std::nanf(""), "nan"}, {-std::nanf(""), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g9(c.v), c.text) << c.text;
}

TEST(NumberText, SameAsPrintfAcrossTheFloats)
{
    // Powers of two and of ten with their neighbours, then a spread of bit patterns.
    for (int e = -150; e < 128; ++e) {
        // At e = -150 the result rounds to 0, so the sweep begins with zero and the smallest
        // subnormal, 2^-149.
        const float p = std::ldexp(1.0f, e);
        for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, inf_float())})
            ASSERT_EQ(g9(v), printf_g9(v)) << e;
    }
    for (int k = -45; k < 39; ++k) {
        // 1e-45 rounds to the smallest subnormal float, and 1e38 is still finite.
        const float p = static_cast<float>(std::pow(10.0, k));
        for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, inf_float()), -p})
            ASSERT_EQ(g9(v), printf_g9(v)) << k;
    }
    uint32_t x = 1;
    for (int i = 0; i < 300000; ++i) {
        // Unsigned arithmetic wraps at 2^32. The fixed start makes a failure repeatable, and these
        // constants give a full period, so no pattern occurs twice.
        x = x * 1664525u + 1013904223u;
        const float v = from_bits(x);
        ASSERT_EQ(g9(v), printf_g9(v)) << std::hex << x;
    }
}
