// Logical fonts of the drawing interface made from font records.
#include "app/drawfont.h"

DrawFont PointDrawFont(const FontSpec& spec, int dpiY)
{
    DrawFont f = DrawFont::Point(spec.face.substr(0, 31), spec.height / 2, dpiY);
    f.weight = spec.bold ? 700 : 400;
    f.italic = spec.italic;
    f.underline = spec.underline;
    f.charSet = spec.charSet;
    f.pitchAndFamily = spec.pitchAndFamily;
    return f;
}
