// The rounding product and quotient that every scaling between units goes through.
#pragma once

#include <cstdint>
#include <limits>

// a * b / c rounded half away from zero, over a 64-bit product; -1 when c is 0 or the result
// does not fit 32 bits. Every conversion between device units (screen, metafile, printer) uses it.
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
