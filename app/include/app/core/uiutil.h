// The font sample of the font choosers: a font record's face, size and styles drawn in itself.
#pragma once

#include <string>

class QPainter;
class QRect;
struct FontSpec;

// "FACE N" with the height in whole points, then " Bold" and " Italic" as they apply, in the
// font, centred in rect, on white.
std::string FontSampleText(const FontSpec& f);
void DrawFontSample(QPainter& p, const QRect& rect, const FontSpec& f);
