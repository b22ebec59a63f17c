// Little-endian fields appended to a file image, for the bitmap and metafile writers.
#pragma once

#include <QByteArray>
#include <cstdint>

inline void Put16(QByteArray& out, uint32_t v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

inline void Put32(QByteArray& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
