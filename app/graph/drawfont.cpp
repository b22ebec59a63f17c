// Logical fonts of the drawing interface made from font records.
#include "app/graph/drawfont.h"

DrawFont PointDrawFont(const FontSpec& font, int dpiY)
{
    DrawFont f = DrawFont::Point(font.face.substr(0, 31), font.height / 2, dpiY);
    f.weight = font.bold ? 700 : 400;
    f.italic = font.italic;
    f.underline = font.underline;
    f.charSet = font.charSet;
    f.pitchAndFamily = font.pitchAndFamily;
    return f;
}
