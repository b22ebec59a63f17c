// "%.9g" of float values with 64-bit integer arithmetic; std::to_chars where that does not reach.
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vrun {

namespace {

const uint64_t pow10[20] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull, 10000000000000000000ull,
};
const uint64_t pow5[18] = {
    1ull, 5ull, 25ull, 125ull, 625ull, 3125ull, 15625ull, 78125ull, 390625ull, 1953125ull,
    9765625ull, 48828125ull, 244140625ull, 1220703125ull, 6103515625ull, 30517578125ull,
    152587890625ull, 762939453125ull,
};

// 10^-45 to 10^38.
const struct powers {
    double p[84];
    powers()
    {
        for (int i = 0; i < 84; ++i)
            p[i] = std::pow(10.0, i - 45);
    }
    double operator[](int i) const { return p[i]; }
} decimal_powers;

const char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

enum class tail { zero, below_half, half, above_half };

// floor(m 2^e 10^k) and where the rest lies, for m < 2^24; false when 64 bits do not hold it.
bool scaled(uint32_t m, int e, int k, uint64_t& q, tail& rest)
{
    if (k >= 0) {
        if (k > 17)
            return false;
        const uint64_t p = m * pow5[k];  // below 2^64
        const int s = e + k;            // value 10^k = p 2^s
        if (s >= 0) {
            if (s > 30)
                return false;
            q = p << s;
            rest = tail::zero;
            return true;
        }
        const int t = -s;
        if (t >= 64) {
            q = 0;
            rest = p == 0 ? tail::zero : tail::below_half;  // p < 2^40 <= 2^(t-1)
            return true;
        }
        q = p >> t;
        const uint64_t r = p & ((uint64_t(1) << t) - 1);
        const uint64_t half = uint64_t(1) << (t - 1);
        rest = r == 0 ? tail::zero : r < half ? tail::below_half : r == half ? tail::half : tail::above_half;
        return true;
    }
    const int j = -k;
    if (j > 19 || e < 0 || e > 39)
        return false;
    const uint64_t n = uint64_t(m) << e;  // below 2^63
    const uint64_t d = pow10[j];
    q = n / d;
    const uint64_t r = n - q * d;
    const uint64_t other = d - r;  // r compared with d / 2 without overflow
    rest = r == 0 ? tail::zero : r < other ? tail::below_half : r == other ? tail::half : tail::above_half;
    return true;
}

size_t fallback(float v, char* out)
{
    const std::to_chars_result r = std::to_chars(out, out + 32, static_cast<double>(v), std::chars_format::general, 9);
    return static_cast<size_t>(r.ptr - out);
}

}  // namespace

size_t format_g9(float v, char* out)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const int field = static_cast<int>((bits >> 23) & 0xFF);
    uint32_t m = bits & 0x7FFFFF;
    if (field == 0xFF) {
        if (m) {
            std::memcpy(out, "nan", 3);
            return 3;
        }
        std::memcpy(out, negative ? "-inf" : "inf", negative ? 4 : 3);
        return negative ? 4 : 3;
    }
    char* p = out;
    if (negative)
        *p++ = '-';
    if (field == 0 && m == 0) {
        *p++ = '0';
        return static_cast<size_t>(p - out);
    }
    int e;
    if (field == 0) {
        e = -149;
    } else {
        m |= 0x800000;
        e = field - 150;
    }
    // Decimal exponent x with 10^x <= value < 10^(x+1): a guess from the binary exponent, put
    // right with the powers of ten as doubles; the scaled value below has the last word.
    int binary = e + 23;
    for (uint32_t top = m; top < 0x800000; top <<= 1)
        --binary;
    int x = binary >= 0 ? (binary * 78913) >> 18 : -((-binary * 78913 + (1 << 18) - 1) >> 18);
    if (x >= -45 && x < 38 && std::fabs(static_cast<double>(v)) >= decimal_powers[x + 1 + 45])
        ++x;
    uint64_t q = 0;
    tail rest = tail::zero;
    for (int tries = 0;; ++tries) {
        if (tries == 3 || !scaled(m, e, 8 - x, q, rest))
            return fallback(v, out);
        if (q < 100000000ull)
            --x;
        else if (q >= 1000000000ull)
            ++x;
        else
            break;
    }
    // Nearest, ties to even, as printf rounds the exact value.
    if (rest == tail::above_half || (rest == tail::half && (q & 1)))
        ++q;
    if (q == 1000000000ull) {
        q = 100000000ull;
        ++x;
    }
    // The nine digits two at a time, in 32 bits (q is below 10^9).
    char digits[10];
    uint32_t d = static_cast<uint32_t>(q);
    for (int i = 8; i > 0; i -= 2) {
        std::memcpy(digits + i - 1, digit_pairs + 2 * (d % 100), 2);
        d /= 100;
    }
    digits[0] = static_cast<char>('0' + d);
    int last = 8;  // the last digit kept: trailing zeros go
    while (last > 0 && digits[last] == '0')
        --last;
    if (x < -4 || x >= 9) {
        *p++ = digits[0];
        if (last > 0) {
            *p++ = '.';
            for (int i = 1; i <= last; ++i)
                *p++ = digits[i];
        }
        *p++ = 'e';
        *p++ = x < 0 ? '-' : '+';
        const int ax = x < 0 ? -x : x;
        if (ax >= 10)
            *p++ = static_cast<char>('0' + ax / 10);
        else
            *p++ = '0';
        *p++ = static_cast<char>('0' + ax % 10);
    } else if (x >= 0) {
        for (int i = 0; i <= x; ++i)
            *p++ = digits[i];
        if (last > x) {
            *p++ = '.';
            for (int i = x + 1; i <= last; ++i)
                *p++ = digits[i];
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int i = -1; i > x; --i)
            *p++ = '0';
        for (int i = 0; i <= last; ++i)
            *p++ = digits[i];
    }
    return static_cast<size_t>(p - out);
}

}  // namespace vrun
