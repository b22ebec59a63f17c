// FormatNumber's digits, forms and decimal point.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "app/core/applocale.h"
#include "app/core/format.h"

namespace {

// Checks the text FormatNumber gives for a value, a count of significant digits and an optional
// leading blank, first from a table and then with another decimal point.
struct FormatCase {
    double value;
    int digits;
    bool blank;
    const char* text;
};

TEST(FormatNumber, TableOfValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Exact halves round away from zero: 2.5 gives 3 and 0.125 gives 0.13, where printf would
    // usually give 2 and 0.12. The exponent form is chosen after rounding, so 999999.7 becomes
    // 1e+6. Small values stay plain down to 0.001. Digit counts of 0 and 25 both give 17 digits,
    // and negative zero loses its sign.
    const FormatCase cases[] = {
        {0, 6, false, "0"},           {1, 6, false, "1"},
        {1200, 6, false, "1200"},     {3.14159265, 6, false, "3.14159"},
        {0.00123, 6, false, "0.00123"}, {0.000123, 6, false, "1.23e-4"},
        {1234567, 6, false, "1.23457e+6"}, {1e6, 6, false, "1e+6"},
        {123456, 6, false, "123456"}, {1.5e300, 6, false, "1.5e+300"},
        {-0.5, 6, false, "-0.5"},     {0.5, 6, true, " 0.5"},
        {2.5, 1, false, "3"},         {0.125, 2, false, "0.13"},
        {0.1, 25, false, "0.10000000000000001"}, {0.1, 0, false, "0.10000000000000001"},
        {9.9999999, 6, false, "10"},  {999999.7, 6, false, "1e+6"},
        {-0.0, 6, false, "0"},        {0.001, 6, false, "0.001"},
        {inf, 6, false, "inf"},       {-inf, 6, false, "-inf"},
        {std::nan(""), 6, false, "nan"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.digits, c.blank), c.text) << c.value << " " << c.digits;
}

TEST(FormatNumber, UsesTheApplicationsDecimalPoint)
{
    // The exponent form takes the comma too. The setting is global, so it is put back below.
    SetAppLocale({',', ';'});
    EXPECT_EQ(FormatNumber(3.14159265, 6), "3,14159");
    EXPECT_EQ(FormatNumber(1.5e-7, 6), "1,5e-7");
    SetAppLocale({'.', ','});
    EXPECT_EQ(FormatNumber(3.14159265, 6), "3.14159");
}

}
