// The task allocator and wide-string helpers of the component layer.
#include <QString>
#include <cstdlib>
#include <cstring>

#include "platform/com/com.h"

// Allocates, resizes and frees blocks on the C runtime heap, and converts and measures UTF-16
// text. A size of 0 becomes 1 byte, which keeps realloc from acting as a free. CoTaskStrDup gets
// its block from CoTaskMemAlloc, so its caller owns it and releases it with CoTaskMemFree.
void* CoTaskMemAlloc(size_t size)
{
    return std::malloc(size ? size : 1);
}

void* CoTaskMemRealloc(void* p, size_t size)
{
    return std::realloc(p, size ? size : 1);
}

void CoTaskMemFree(void* p)
{
    std::free(p);
}

LPOLESTR CoTaskStrDup(std::u16string_view s)
{
    // Keeps (size + 1) * sizeof(OLECHAR) from wrapping round to a small allocation.
    if (s.size() >= (SIZE_MAX / sizeof(OLECHAR)) - 1)
        return nullptr;
    auto* r = static_cast<LPOLESTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(OLECHAR)));
    if (!r)
        return nullptr;
    if (!s.empty())
        std::memcpy(r, s.data(), s.size() * sizeof(OLECHAR));
    r[s.size()] = 0;
    return r;
}

size_t WideLength(LPCOLESTR s)
{
    size_t n = 0;
    if (s)
        while (s[n])
            ++n;
    return n;
}

std::u16string WideFromUtf8(std::string_view s)
{
    QString q = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    return q.toStdU16String();
}

std::string Utf8FromWide(std::u16string_view s)
{
    QString q = QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
    return q.toStdString();
}

std::string Utf8FromWide(LPCOLESTR s)
{
    // A null pointer is read as an empty string, matching the length 0 that WideLength returns for
    // it.
    return Utf8FromWide(std::u16string_view(s ? s : u"", WideLength(s)));
}
