// Test datasets for graph tests: points held in vectors.
#pragma once

#include <vector>

#include "engine/xydataset.h"

// The length of xs alone sets the count, so ys must be at least as long. Indexes are not checked.
class VectorDataset : public XYDataset {
public:
    VectorDataset(std::vector<double> xs, std::vector<double> ys) : xs(std::move(xs)), ys(std::move(ys)) {}
    int32_t count() const override { return static_cast<int32_t>(xs.size()); }
    double x(int32_t i) const override { return xs[static_cast<size_t>(i)]; }
    double y(int32_t i) const override { return ys[static_cast<size_t>(i)]; }

    std::vector<double> xs;
    std::vector<double> ys;
};

#include <QByteArray>
#include <QString>
#include <string>

#include "filebytes.h"

// The texts of a metafile's wide text records; false when a record size or count is off.
inline bool MetafileTexts(const QByteArray& emf, std::vector<std::string>& texts)
{
    int at = 0;
    uint32_t records = 0;
    uint32_t lastType = 0;
    // Each record starts with its type and its size in bytes. Fewer than 8 bytes left over end the
    // loop and then fail the final length check.
    while (at + 8 <= emf.size()) {
        const uint32_t type = LeU32(emf, at), size = LeU32(emf, at + 4);
        // A size of zero would never move at forward, so anything smaller than the record's own
        // start is refused.
        if (size < 8 || size % 4 || at + static_cast<int>(size) > emf.size())
            return false;
        if (records == 0 && type != 1)
            return false;
        if (type == 84) {
            // The length counts 16-bit units, and the offset is measured from the start of the
            // record.
            const int n = static_cast<int>(LeU32(emf, at + 44)), off = static_cast<int>(LeU32(emf, at + 48));
            if (off + 2 * n > static_cast<int>(size))
                return false;
            QString s;
            // LeU32 reads four bytes; the mask keeps the two that belong to this unit.
            for (int i = 0; i < n; ++i)
                s.append(QChar(static_cast<char16_t>(LeU32(emf, at + off + 2 * i) & 0xFFFF)));
            texts.push_back(s.toStdString());
        }
        ++records;
        lastType = type;
        at += static_cast<int>(size);
    }
    // The header's own file size and record count must agree with what was walked. The check of
    // the last type comes before them, so an empty array fails before its header is read.
    return at == emf.size() && lastType == 14 && LeU32(emf, 48) == static_cast<uint32_t>(emf.size()) &&
           LeU32(emf, 52) == records;
}
