// Map between positions of two versions of a text, made of shifted ranges.
#pragma once

#include <cstdint>
#include <map>

class OffsetMap {
public:
    // The identity: one range {0, 2147483647, 0}.
    OffsetMap();

    // d >= 1: d more image positions from source position p on; d <= -1: source positions p to
    // p + |d| - 1 lose their image. Ranges starting after p move by d.
    void insert(int p, int d);
    // The image of x; between ranges, the image of the next mapped position when rounding,
    // else that of the last mapped one.
    int map(int x, bool roundToNext) const;

    struct Range {
        int length;
        int delta;
    };
    const std::map<int, Range>& ranges() const { return table; }

private:
    std::map<int, Range> table;   // by start; both ends of a range are mapped
};
