// MulDiv's rounding and failures.
#include <gtest/gtest.h>

#include <limits>

#include "platform/core/muldiv.h"

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsWithMinusOne)
{
    struct Case {
        int a, b, c, result;
    };
    const int max = std::numeric_limits<int>::max();
    const Case cases[] = {
        {10, 3, 4, 8},        // 7.5
        {-10, 3, 4, -8},      // -7.5
        {10, -3, 4, -8},
        {-10, -3, -4, -8},
        {10, 3, -4, -8},      // a negative divisor rounds away from zero too
        {7, 1, 2, 4},         // 3.5
        {5, 1, 3, 2},         // 1.67
        {4, 1, 3, 1},         // 1.33
        {1, 1, 0, -1},        // zero divisor
        {max, 2, 1, -1},      // overflow
        {max, max, max, max}, // the product may exceed 32 bits
        {0, 5, 7, 0},
        {1440, 96, 1440, 96},
        {2540, 300, 2540, 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}
