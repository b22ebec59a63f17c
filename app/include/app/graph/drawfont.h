// Logical fonts of the drawing interface made from font records.
#pragma once

#include "app/core/fontspec.h"
#include "platform/draw/draw.h"

// The point font of a record for a device of dpiY: tenths of a point = height / 2, weight
// 700 when bold, italic, underline, character set, pitch and family from the record.
DrawFont PointDrawFont(const FontSpec& font, int dpiY);
