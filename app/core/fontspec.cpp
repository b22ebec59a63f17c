// FontSpec ordering.
#include "app/core/fontspec.h"

#include "engine/xerr.h"

namespace {
// Callers widen to long long before subtracting, so the difference of two far-apart ints cannot
// overflow.
int sign(long long d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }
}

// Orders by the first field that differs and returns -1, 0 or 1. Without an attribute sorts before
// with it, so regular comes before bold.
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

// ---- conversions ----

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextFormat>
#include <cmath>

#include "platform/core/text.h"

// Qt leaves ids from UserProperty upwards to the application; a lower id could clash with one of
// Qt's own.
static_assert(kPitchAndFamilyProperty == QTextFormat::UserProperty + 1, "custom property ids");

namespace {

// Red goes in the low byte: red 0x12, green 0x34, blue 0x56 gives 0x563412. FromColorRef undoes
// this; alpha is dropped.
uint32_t ToColorRef(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

QColor FromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The face is in Windows-1252, one byte per character, so the cut cannot split a character.
std::string Face31(const std::string& face) { return face.substr(0, 31); }

// Without an application object there is no palette to ask, and 0, black in this packing, is used.
uint32_t WindowTextColour()
{
    if (QGuiApplication::instance())
        return ToColorRef(QGuiApplication::palette().color(QPalette::WindowText));
    return 0;
}

}

// Properties missing from the format leave the face, height, colour and character set at
// FontSpec's defaults, while bold, italic and underline become false.
FontSpec FontSpec::FromCharFormat(const QTextCharFormat& f)
{
    FontSpec s;
    if (f.hasProperty(QTextFormat::FontFamilies) || f.hasProperty(QTextFormat::FontFamily)) {
        const QStringList families = f.fontFamilies().toStringList();
        s.face = ToWindows1252(families.isEmpty() ? QString() : families.first());
        s.pitchAndFamily = f.intProperty(kPitchAndFamilyProperty);
    }
    // Points to twentieths, rounded: 10.5 points gives 210.
    if (f.hasProperty(QTextFormat::FontPointSize))
        s.height = static_cast<int>(std::lround(f.fontPointSize() * 20));
    s.bold = f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::Bold;
    s.italic = f.hasProperty(QTextFormat::FontItalic) && f.fontItalic();
    s.underline = (f.hasProperty(QTextFormat::FontUnderline) || f.hasProperty(QTextFormat::TextUnderlineStyle)) &&
                  f.fontUnderline();
    if (f.hasProperty(QTextFormat::ForegroundBrush)) {
        const QBrush b = f.foreground();
        s.colour = b.style() == Qt::NoBrush ? WindowTextColour() : ToColorRef(b.color());
    }
    if (f.hasProperty(kCharSetProperty))
        s.charSet = f.intProperty(kCharSetProperty);
    return s;
}

// Sets each property outright, even the ones that are off, so merging the result over other text
// also clears its strikeout or superscript. The two custom properties carry values Qt has no field
// for, and FromCharFormat reads them back.
QTextCharFormat FontSpec::ToCharFormat() const
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{FromWindows1252(Face31(face))});
    f.setFontPointSize(height / 20.0);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(italic);
    f.setFontUnderline(underline);
    f.setFontStrikeOut(false);
    f.setForeground(QBrush(FromColorRef(colour)));
    f.setVerticalAlignment(QTextCharFormat::AlignNormal);
    f.setProperty(kPitchAndFamilyProperty, pitchAndFamily);
    f.setProperty(kCharSetProperty, charSet);
    return f;
}

QFont FontSpec::ToFont() const
{
    QFont f(FromWindows1252(Face31(face)));
    // The integer division drops half a tenth: 215 gives 107, so 10.7 points, where ToCharFormat
    // gives 10.75. A height below 2 leaves Qt's default size, since a point size must be above
    // zero.
    const int tenths = height / 2;   // tenths of a point
    if (tenths > 0)
        f.setPointSizeF(tenths / 10.0);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(false);
    QFont::StyleHint hint = QFont::AnyStyle;
    // The high four bits choose the style hint and the low two the pitch. The default 34 is 0x22,
    // which gives SansSerif and no fixed pitch.
    switch (pitchAndFamily & 0xF0) {
    case 0x10: hint = QFont::Serif; break;
    case 0x20: hint = QFont::SansSerif; break;
    case 0x30: hint = QFont::TypeWriter; break;
    case 0x40: hint = QFont::Cursive; break;
    case 0x50: hint = QFont::Decorative; break;
    default: break;
    }
    f.setStyleHint(hint, QFont::PreferQuality);
    if ((pitchAndFamily & 3) == 1)
        f.setFixedPitch(true);
    return f;
}
