// Value ranges.
#include "app/data/valuerange.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Tracks the extremes of the values added, with flags for zeros and for infinities or NaN, which
// do not touch the extremes. Reset starts min above max, so the first finite value sets both and
// merging a freshly reset range changes nothing. Adding -3, 0 and 2 gives min -3, max 2 and
// minMagnitude 2.
void ValueRange::Reset()
{
    const double inf = std::numeric_limits<double>::infinity();
    min = inf;
    max = -inf;
    minMagnitude = inf;
    nonFinite = false;
    zero = false;
}

void ValueRange::Add(double v)
{
    if (!std::isfinite(v)) {
        nonFinite = true;
        return;
    }
    if (v < min)
        min = v;
    if (v > max)
        max = v;
    if (v == 0) {
        zero = true;
        return;
    }
    if (std::fabs(v) < minMagnitude)
        minMagnitude = std::fabs(v);
}

void ValueRange::Merge(const ValueRange& o)
{
    min = std::min(min, o.min);
    max = std::max(max, o.max);
    minMagnitude = std::min(minMagnitude, o.minMagnitude);
    nonFinite = nonFinite || o.nonFinite;
    zero = zero || o.zero;
}

void XYRange::AddDataset(const XYDataset& data)
{
    const int32_t n = data.count();
    for (int32_t i = 0; i < n; ++i) {
        x.Add(data.x(i));
        y.Add(data.y(i));
    }
}
