// The font sample of the font choosers.
#include "app/core/uiutil.h"

#include <QPainter>
#include <QRect>

#include "app/core/fontspec.h"
#include "platform/core/text.h"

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
