// Position map of the equation-text translations.
#include "app/storage/offsetmap.h"

#include <stdexcept>

// Translates positions of one text into those of a changed copy through ranges keyed by their
// start, each with a length and a delta to add. insert() takes its position in source terms: a
// positive d shifts what follows, a negative one cuts a gap. The table starts as a single range
// without shift.
OffsetMap::OffsetMap() { table.emplace(0, Range{2147483647, 0}); }

void OffsetMap::insert(int p, int d)
{
    // Ranges after p move first; R's pieces below are made with their own deltas.
    auto after = table.upper_bound(p);
    for (auto it = after; it != table.end(); ++it)
        it->second.delta += d;
    if (d == 0 || after == table.begin()) {
        if (d <= -1 && after == table.begin())
            throw std::runtime_error("internal error in OffsetMap::insert");
        return;
    }
    auto r = std::prev(after);
    const int start = r->first;
    const int64_t end = static_cast<int64_t>(start) + r->second.length;
    const int delta = r->second.delta;
    if (d >= 1) {
        if (start == p) {
            r->second.delta += d;
        } else if (end - p > 0) {
            r->second.length = p - start;
            table.emplace(p, Range{static_cast<int>(end - p), delta + d});
        }
        return;
    }
    const int64_t t = end - p;
    const int64_t removed = -static_cast<int64_t>(d);
    // The cut must lie within the range that holds p. On a fresh table insert(4, -2) keeps 0 to 3
    // and starts the next range at 6 with delta -2.
    if (t - removed < 0)
        throw std::runtime_error("internal error in OffsetMap::insert");
    if (start >= p)
        table.erase(r);
    else
        r->second.length = p - start;
    if (t - removed > 0)
        table.emplace(static_cast<int>(p + removed), Range{static_cast<int>(t - removed), delta + d});
}

int OffsetMap::map(int x, bool roundToNext) const
{
    const auto n = table.upper_bound(x);
    int64_t end = 0;
    int delta = 0;
    if (n != table.begin()) {
        const auto r = std::prev(n);
        end = static_cast<int64_t>(r->first) + r->second.length;
        delta = r->second.delta;
    }
    if (x <= end)
        return x + delta;
    // Here x lies in a gap. If insert(4, 1) follows that cut, 5 maps to 4, or to 5 when rounding
    // to the next range.
    if (roundToNext && n != table.end())
        return n->first + n->second.delta;
    return static_cast<int>(end + delta);
}
