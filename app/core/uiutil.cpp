// The program's version strings, rich-text resources and the font sample.
#include "app/core/uiutil.h"

#include <QFile>
#include <QPainter>
#include <QRect>

#include "app/core/fontspec.h"
#include "platform/core/text.h"

namespace {

// The table is searched from the top by exact key.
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

// Case matters in the key; an unknown key gives an empty string.
std::string VerInfo::GetString(const std::string& key) const
{
    for (const VersionString& v : versionStrings)
        if (key == v.key)
            return v.value;
    return std::string();
}

// Id 12 opens ":/richtext/12". A resource that cannot be opened gives the same empty string as an
// empty one.
std::string LoadRichTextResource(int id)
{
    QFile f(QStringLiteral(":/richtext/%1").arg(id));
    if (!f.open(QIODevice::ReadOnly))
        return std::string();
    const QByteArray b = f.readAll();
    // The explicit size keeps zero bytes that would otherwise end the string.
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

std::string FontSampleText(const FontSpec& f)
{
    // Whole points only: a height of 210 reads as 10, though ToFont draws it at 10.5.
    std::string s = f.face + " " + std::to_string(f.height / 20);
    if (f.bold)
        s += " Bold";
    if (f.italic)
        s += " Italic";
    return s;
}

void DrawFontSample(QPainter& p, const QRect& rect, const FontSpec& f)
{
    // Saved and restored so that the caller's font and pen survive. The sample is black on white
    // whatever the font's own colour.
    p.save();
    p.fillRect(rect, Qt::white);
    p.setFont(f.ToFont());
    p.setPen(Qt::black);
    const std::string text = FontSampleText(f);
    p.drawText(rect, Qt::AlignCenter, FromWindows1252(text));
    p.restore();
}
