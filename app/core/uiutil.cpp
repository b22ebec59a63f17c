// Small shared pieces of the user interface.
#include "app/core/uiutil.h"

#include <QFile>
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <cstring>
#include <limits>

#include "app/core/fontspec.h"
#include "platform/core/text.h"

void ScaleRect(QRect& r, int mul, int div)
{
    const int left = MulDiv(r.left(), mul, div);
    const int top = MulDiv(r.top(), mul, div);
    const int right = MulDiv(r.left() + r.width(), mul, div);
    const int bottom = MulDiv(r.top() + r.height(), mul, div);
    r = QRect(left, top, right - left, bottom - top);
}

namespace {

struct VersionString {
    const char* key;
    const char* value;
};

// The program's version block.
const VersionString versionStrings[] = {
    {"CompanyName", "Ruvane & Kellum"},
    {"FileDescription", "Velmora"},
    {"FileVersion", "1.0.0.1"},
    {"InternalName", "Velmora"},
    {"LegalCopyright", "Copyright Ruvane & Kellum"},
    {"OriginalFilename", "velmora"},
    {"ProductName", "Velmora"},
    {"ProductVersion", "1.0.0.1"},
};

}

VerInfo::VerInfo() = default;

std::string VerInfo::GetString(const std::string& key) const
{
    for (const VersionString& v : versionStrings)
        if (key == v.key)
            return v.value;
    return std::string();
}

std::string LoadRichTextResource(int id)
{
    QFile f(QStringLiteral(":/richtext/%1").arg(id));
    if (!f.open(QIODevice::ReadOnly))
        return std::string();
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

hstreambuf::hstreambuf() = default;
hstreambuf::~hstreambuf() = default;

hstreambuf::int_type hstreambuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const qsizetype written = pptr() ? static_cast<qsizetype>(pptr() - pbase()) : 0;
    if (!pptr() || pptr() == epptr()) {
        const qsizetype size = block.isEmpty() ? 4096 : 2 * written;
        try {
            block.resize(size);
        } catch (...) {
            return traits_type::eof();
        }
        if (block.size() != size)
            return traits_type::eof();
        setp(block.data(), block.data() + block.size());
        pbump(static_cast<int>(written));
    }
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

QByteArray hstreambuf::detach()
{
    const qsizetype written = pptr() ? static_cast<qsizetype>(pptr() - pbase()) : 0;
    QByteArray out = block.left(written);
    block = QByteArray();
    setp(nullptr, nullptr);
    return out;
}

std::string FontSampleText(const FontSpec& f)
{
    std::string s = f.face + " " + std::to_string(f.height / 20);
    if (f.bold)
        s += " Bold";
    if (f.italic)
        s += " Italic";
    return s;
}

void DrawFontSample(QPainter& p, const QRect& rect, const FontSpec& f)
{
    p.save();
    p.fillRect(rect, Qt::white);
    p.setFont(f.ToFont());
    p.setPen(Qt::black);
    const std::string text = FontSampleText(f);
    p.drawText(rect, Qt::AlignCenter, FromWindows1252(text));
    p.restore();
}
