// FontSpec ordering.
#include "app/fontspec.h"

#include "engine/xerr.h"

namespace {
int sign(long long d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }
}

int FontSpec::Compare(const FontSpec& a, const FontSpec& b)
{
    if (int c = cstring::cmp(a.face, b.face))
        return c < 0 ? -1 : 1;
    if (a.height != b.height)
        return sign(static_cast<long long>(a.height) - b.height);
    if (a.bold != b.bold)
        return a.bold ? 1 : -1;
    if (a.italic != b.italic)
        return a.italic ? 1 : -1;
    if (a.underline != b.underline)
        return a.underline ? 1 : -1;
    if (a.colour != b.colour)
        return a.colour < b.colour ? -1 : 1;
    if (a.charSet != b.charSet)
        return sign(static_cast<long long>(a.charSet) - b.charSet);
    return sign(static_cast<long long>(a.pitchAndFamily) - b.pitchAndFamily);
}
