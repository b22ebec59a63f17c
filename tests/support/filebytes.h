// Reading written files back in tests: little-endian fields and a strict 8-bit RLE decoder.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

inline uint32_t LeU32(const QByteArray& b, int at)
{
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// Indices of 8-bit RLE bits, rows top-down; false on any overrun, position move or missing end.
inline bool DecodeRle8(const QByteArray& bits, int width, int height, std::vector<uint8_t>& out)
{
    out.assign(static_cast<size_t>(width) * height, 0xEE);
    int x = 0, row = 0, i = 0;   // row counts from the bottom
    while (i + 1 < bits.size()) {
        const uint8_t a = static_cast<uint8_t>(bits[i]), b = static_cast<uint8_t>(bits[i + 1]);
        i += 2;
        if (a > 0 || b >= 3) {   // a run of a copies of b, or b literal indices
            const int n = a > 0 ? a : b;
            if (x + n > width || row >= height || (a == 0 && i + n > bits.size()))
                return false;
            for (int k = 0; k < n; ++k)
                out[static_cast<size_t>(height - 1 - row) * width + x++] =
                    a > 0 ? b : static_cast<uint8_t>(bits[i + k]);
            if (a == 0)
                i += n + (n % 2);
        } else if (b == 0) {   // end of row
            if (x != width)
                return false;
            x = 0;
            ++row;
        } else if (b == 1) {   // end of bitmap
            return x == width && row == height - 1 && i == bits.size();
        } else {   // a position move, which the writer never emits
            return false;
        }
    }
    return false;
}
