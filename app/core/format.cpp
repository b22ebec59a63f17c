// FormatNumber: digits as the Windows _ecvt made them, laid out in fixed or exponent form.
#include "app/core/format.h"

#include <charconv>
#include <cmath>

#include "app/core/applocale.h"

namespace {

// n significant digits of |v| (n <= 20) and the decimal exponent e (digits before the point):
// 17 correctly rounded digits, then rounded half away from zero to n, padded with zeros.
std::string ecvt(double v, int n, int& e)
{
    char buf[64];
    // Precision 16 means one digit before the point and 16 after, which makes the 17.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 16);
    std::string text(buf, r.ptr);                       // d.dddddddddddddddde[+-]xx
    const size_t epos = text.find('e');
    std::string digits = text.substr(0, 1) + text.substr(2, epos - 2);   // 17 digits
    // Scientific form has one digit before the point, hence the 1: 12.5 prints with exponent +01,
    // so e is 2.
    e = std::stoi(text.substr(epos + 1)) + 1;
    if (v == 0) {
        e = 0;
        return std::string(static_cast<size_t>(n), '0');
    }
    if (n < 17) {
        const bool up = digits[static_cast<size_t>(n)] >= '5';
        digits.resize(static_cast<size_t>(n));
        if (up) {
            // Carries the rounding leftwards through the nines. For 9.96 and n = 2, "99" becomes
            // "00".
            int i = n - 1;
            for (; i >= 0; --i) {
                if (digits[static_cast<size_t>(i)] == '9') {
                    digits[static_cast<size_t>(i)] = '0';
                } else {
                    ++digits[static_cast<size_t>(i)];
                    break;
                }
            }
            // The carry ran off the front, so "00" becomes "10" and e goes from 1 to 2, which
            // reads as 10.
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++e;
            }
        }
    } else {
        digits.resize(static_cast<size_t>(n), '0');
    }
    return digits;
}

}

std::string FormatNumber(double v, int n, bool blankForPlus)
{
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v < 0 ? "-inf" : "inf";
    // A digit count outside 1 to 20 is taken as 20.
    if (n < 1 || n > 20)
        n = 20;
    int e = 0;
    std::string digits = ecvt(v, n, e);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const char point = AppLocale().decimal_point;

    std::string out;
    // Negative zero gets no minus sign.
    if (std::signbit(v) && v != 0)
        out = "-";
    else if (blankForPlus)
        out = " ";

    // Only zero trims down to "0"; e = 1 sends it to the plain integer layout.
    if (digits == "0")
        e = 1;
    const int count = static_cast<int>(digits.size());
    // With n = 5, 1234567 has e = 7 and becomes 1.2346e+6. At the small end 0.001 has e = -2 and
    // stays fixed, while 0.0001 has e = -3 and becomes 1e-4.
    if (e <= -3 || e > n) {
        out += digits[0];
        if (count > 1) {
            out += point;
            out.append(digits, 1, std::string::npos);
        }
        out += 'e';
        if (e > 0)
            out += '+';
        out += std::to_string(e - 1);
    } else if (e >= count) {
        // Digits "12" with e = 4 become 1200.
        out += digits;
        out.append(static_cast<size_t>(e - count), '0');
    } else if (e >= 1) {
        out.append(digits, 0, static_cast<size_t>(e));
        out += point;
        out.append(digits, static_cast<size_t>(e), std::string::npos);
    } else {
        out += '0';
        out += point;
        // Digits "5" with e = -1 become 0.05.
        out.append(static_cast<size_t>(-e), '0');
        out += digits;
    }
    return out;
}
