// 8-bit run-length-encoded device-independent bitmaps: colour table, nearest colours, encoder.
#pragma once

#include <QByteArray>
#include <QImage>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/draw/draw_qt.h"

using DibColourTable = std::array<Colour, 256>;

// The 40-byte information header and the 256-entry colour table.
constexpr int DibHeaderSize = 40;
constexpr int DibInfoSize = DibHeaderSize + 256 * 4;
// The file header before them in a bitmap file.
constexpr int DibFileHeaderSize = 14;

// Index of the entry nearest to c (squared distance in RGB; the first of equals).
int NearestTableIndex(const DibColourTable& table, Colour c);
// The image's pixels as table indices, rows top-down.
std::vector<uint8_t> MapToTable(const QImage& image, const DibColourTable& table);
// 8-bit RLE bits of width x height indices given top-down; rows are written bottom-up, each
// ended by an end-of-line, the last by the end of the bitmap.
QByteArray EncodeRle8(const std::vector<uint8_t>& indices, int width, int height);
// Header (compression RLE8, its size of the bits), colour table and bits, as the clipboard
// takes them; nothing for a null image.
QByteArray MakeDib(const QImage& image, const DibColourTable& table);
// A bitmap file of a packed bitmap: the file header, then the bitmap.
QByteArray MakeBitmapFile(const QByteArray& dib);

// An image drawn through Qt whose result is the packed 8-bit RLE bitmap over a table;
// NearestColour answers with the table's colours, as an 8-bit device does.
class DibDrawContext : public ImageDrawContext {
public:
    DibDrawContext(int width, int height, const DibColourTable& table, int dpiX = 96, int dpiY = 96);
    Colour NearestColour(Colour c) const override;
    // Ends the drawing; header, table and bits, or nothing when the image could not be made.
    QByteArray Dib();

private:
    DibColourTable table;
};
