// GUIDs: ordering, the braced text form and the 16-byte stored form.
#include <cstdio>
#include <cstring>

#include "platform/com/com.h"

// Converts GUIDs between the struct, the braced text and 16 stored bytes, and orders them by those
// bytes. The byte form is little-endian for the first three fields whatever the host's byte order.
// Text is written with upper-case digits and read in either case.
bool operator<(const GUID& a, const GUID& b)
{
    unsigned char x[16], y[16];
    GuidToBytes(a, x);
    GuidToBytes(b, y);
    // The order is that of the stored bytes, not of the numbers: Data1 0x100 begins 00 01 and so
    // sorts before Data1 1, which begins 01 00. It serves as a map key order, not for display.
    return std::memcmp(x, y, 16) < 0;
}

std::string GuidToString(const GUID& g)
{
    // The text takes 38 characters and a terminator, 39 bytes in all.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads n hex digits at text[pos].
bool ReadHex(std::string_view text, size_t pos, int n, uint32_t* v)
{
    // The caller must know that pos + n lies inside text, as nothing here checks it. Eight digits
    // just fill the 32 bits; "1F" gives 1, then 1 * 16 + 15 = 31.
    uint32_t r = 0;
    for (int i = 0; i < n; ++i) {
        int d = HexDigit(text[pos + i]);
        if (d < 0)
            return false;
        r = r << 4 | static_cast<uint32_t>(d);
    }
    *v = r;
    return true;
}

}  // namespace

bool GuidFromString(std::string_view text, GUID* g)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-')
        return false;
    // Filled locally, so a bad digit late in the text leaves *g untouched.
    GUID r{};
    uint32_t v;
    if (!ReadHex(text, 1, 8, &v))
        return false;
    r.Data1 = v;
    if (!ReadHex(text, 10, 4, &v))
        return false;
    r.Data2 = static_cast<uint16_t>(v);
    if (!ReadHex(text, 15, 4, &v))
        return false;
    r.Data3 = static_cast<uint16_t>(v);
    // Offsets of the last eight bytes' digit pairs; the step from 22 to 25 passes the hyphen at
    // 24.
    static const size_t kPos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kPos[i], 2, &v))
            return false;
        r.Data4[i] = static_cast<uint8_t>(v);
    }
    *g = r;
    return true;
}

// Data1 0x12345678 is stored as 78 56 34 12, while Data4 is copied in order. GuidFromBytes is the
// exact inverse.
void GuidToBytes(const GUID& g, unsigned char out[16])
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(g.Data1 >> (8 * i));
    out[4] = static_cast<unsigned char>(g.Data2);
    out[5] = static_cast<unsigned char>(g.Data2 >> 8);
    out[6] = static_cast<unsigned char>(g.Data3);
    out[7] = static_cast<unsigned char>(g.Data3 >> 8);
    std::memcpy(out + 8, g.Data4, 8);
}

GUID GuidFromBytes(const unsigned char in[16])
{
    GUID g{};
    // Each byte is widened to unsigned before the shift; as an int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    g.Data1 = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
    g.Data2 = static_cast<uint16_t>(in[4] | in[5] << 8);
    g.Data3 = static_cast<uint16_t>(in[6] | in[7] << 8);
    std::memcpy(g.Data4, in + 8, 8);
    return g;
}
