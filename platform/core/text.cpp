// Windows-1252 conversions: Latin-1 except for the printable characters at 0x80-0x9F.
#include "platform/core/text.h"

namespace {

// ORDER CP1252: the characters of bytes 0x80 to 0x9F; 0 where the code page has none (the
// byte then stands for the control character of the same value).
const char16_t high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}

std::string ToWindows1252(const QString& s)
{
    std::string out;
    out.reserve(static_cast<size_t>(s.size()));
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        char b = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = static_cast<char>(c);
        } else {
            for (int i = 0; i < 32; ++i)
                if (high[i] == c || (high[i] == 0 && c == 0x80 + i)) {
                    b = static_cast<char>(0x80 + i);
                    break;
                }
        }
        out += b;
    }
    return out;
}

QString FromWindows1252(const std::string& s)
{
    QString out;
    out.reserve(static_cast<qsizetype>(s.size()));
    for (char ch : s) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0 && high[b - 0x80])
            out += QChar(high[b - 0x80]);
        else
            out += QChar(b);
    }
    return out;
}
