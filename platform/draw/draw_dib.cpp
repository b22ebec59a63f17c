// The 8-bit RLE bitmap writer: pixels mapped to a 256-colour table, then run-length encoded.
#include "platform/draw/draw_dib.h"

#include <unordered_map>

#include "draw/lebytes.h"

namespace {

// Packs one row into count-and-value pairs for repeats and literal stretches for the rest. The row
// 5 5 5 1 2 7 7 becomes 3 5, 1 1, 1 2, 2 7. The mark that ends the row is left to EncodeRle8.
void EncodeRow(QByteArray& out, const uint8_t* row, int width)
{
    int i = 0;
    while (i < width) {
        int run = 1;
        // The count has to fit into a byte; a longer repeat goes on as a new pair.
        while (i + run < width && run < 255 && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            out.append(static_cast<char>(run));
            out.append(static_cast<char>(row[i]));
            i += run;
            continue;
        }
        // A stretch of differing bytes, up to where a run starts.
        int j = i;
        while (j < width && j - i < 255) {
            // Stopping before two equal bytes lets the next turn write them as a run. The first
            // byte differs from the one after it, so j moves on at least once and the outer loop
            // always advances.
            if (j + 1 < width && row[j + 1] == row[j])
                break;
            ++j;
        }
        const int n = j - i;
        if (n < 3) {
            // Absolute mode needs at least three bytes.
            for (int k = 0; k < n; ++k) {
                out.append(static_cast<char>(1));
                out.append(static_cast<char>(row[i + k]));
            }
        } else {
            // A count of zero announces a literal stretch of n bytes. Lengths 1 and 2 cannot be
            // written this way, because those values after a zero are escape codes.
            out.append(static_cast<char>(0));
            out.append(static_cast<char>(n));
            out.append(reinterpret_cast<const char*>(row + i), n);
            // Literal stretches are padded to an even length: 3 bytes are followed by one zero.
            if (n % 2)
                out.append(static_cast<char>(0));
        }
        i = j;
    }
}

}

// The smallest squared RGB distance wins. Among equal distances the lowest index is kept, since
// only a strictly smaller one replaces it.
int NearestTableIndex(const DibColourTable& table, Colour c)
{
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const long dr = RedOf(c) - RedOf(table[i]);
        const long dg = GreenOf(c) - GreenOf(table[i]);
        const long db = BlueOf(c) - BlueOf(table[i]);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            if (d == 0)
                break;
        }
    }
    return best;
}

// Gives one index per pixel, top row first and without padding between rows, which is the layout
// EncodeRle8 reads.
std::vector<uint8_t> MapToTable(const QImage& image, const DibColourTable& table)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width(), h = rgb.height();
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Remembers the index found for a colour, so the table is searched once per distinct colour
    // and not once per pixel.
    std::unordered_map<QRgb, uint8_t> seen;
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x] & 0xFFFFFF;
            auto it = seen.find(p);
            if (it == seen.end()) {
                const int index = NearestTableIndex(table, MakeColour(qRed(p), qGreen(p), qBlue(p)));
                it = seen.emplace(p, static_cast<uint8_t>(index)).first;
            }
            out[static_cast<size_t>(y) * w + x] = it->second;
        }
    }
    return out;
}

QByteArray EncodeRle8(const std::vector<uint8_t>& indices, int width, int height)
{
    QByteArray out;
    // Sizes that are not positive, or too few indices for them, give an empty array.
    if (width <= 0 || height <= 0 || indices.size() < static_cast<size_t>(width) * height)
        return out;
    // Rows go out bottom first, to match the positive height in MakeDib. A row ends with 0 0, but
    // the last one with 0 1, which ends the bitmap.
    for (int y = height - 1; y >= 0; --y) {
        EncodeRow(out, indices.data() + static_cast<size_t>(y) * width, width);
        out.append(static_cast<char>(0));
        out.append(static_cast<char>(y == 0 ? 1 : 0));
    }
    return out;
}

QByteArray MakeDib(const QImage& image, const DibColourTable& table)
{
    if (image.isNull())
        return QByteArray();
    const int w = image.width(), h = image.height();
    // Encoded before the header is written, because the header holds the byte count.
    const QByteArray bits = EncodeRle8(MapToTable(image, table), w, h);
    QByteArray out;
    out.reserve(DibInfoSize + bits.size());
    Put32(out, DibHeaderSize);
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h));   // positive: rows bottom-up
    Put16(out, 1);                           // planes
    Put16(out, 8);                           // bits per pixel
    Put32(out, 1);                           // 8-bit run-length encoding
    Put32(out, static_cast<uint32_t>(bits.size()));
    Put32(out, 0);                           // pixels per metre, x and y
    Put32(out, 0);
    Put32(out, 0);                           // every table entry used
    Put32(out, 0);
    for (Colour c : table) {
        out.append(static_cast<char>(BlueOf(c)));
        out.append(static_cast<char>(GreenOf(c)));
        out.append(static_cast<char>(RedOf(c)));
        out.append(static_cast<char>(0));
    }
    out.append(bits);
    return out;
}

QByteArray MakeBitmapFile(const QByteArray& dib)
{
    QByteArray out;
    out.reserve(DibFileHeaderSize + dib.size());
    Put16(out, 0x4D42);
    Put32(out, static_cast<uint32_t>(DibFileHeaderSize + dib.size()));
    Put16(out, 0);
    Put16(out, 0);
    // The pixel data starts after the file header, the info header and the colour table.
    Put32(out, DibFileHeaderSize + DibInfoSize);
    out.append(dib);
    return out;
}

// The image starts out filled with the first colour of the table.
DibDrawContext::DibDrawContext(int width, int height, const DibColourTable& table, int dpiX, int dpiY)
    : ImageDrawContext(width, height, dpiX, dpiY, table[0]), table(table)
{
    // An 8-bit device draws text without blending.
    if (Painter()->isActive())
        Painter()->setRenderHint(QPainter::TextAntialiasing, false);
}

Colour DibDrawContext::NearestColour(Colour c) const { return table[NearestTableIndex(table, c)]; }

// Finish ends the painter, so this comes after the last drawing call. Without a valid image the
// result is empty.
QByteArray DibDrawContext::Dib()
{
    if (!IsValid())
        return QByteArray();
    return MakeDib(Finish(), table);
}
