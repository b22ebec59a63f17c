// The rounding product and quotient that every scaling between units goes through.
#pragma once

#include <cstdint>
#include <limits>

// a * b / c rounded half away from zero; -1 when c is 0 or the result overflows 32 bits.
inline int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t p = static_cast<int64_t>(a) * b;
    int64_t q = p / c;
    const int64_t r = p % c;
    // Half away from zero: the remainder counts when it is at least half the divisor.
    const int64_t ar = r < 0 ? -r : r;
    const int64_t ac = c < 0 ? -static_cast<int64_t>(c) : c;
    if (2 * ar >= ac)
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(q);
}
