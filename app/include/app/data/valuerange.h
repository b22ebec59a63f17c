// The values seen on an axis or in a result: bounds, the smallest nonzero magnitude, and whether
// a zero or a non-finite value was among them. Datasets, runs and plots keep them.
#pragma once

#include "engine/xydataset.h"

struct ValueRange {
    double min;
    double max;
    double minMagnitude;   // the smallest nonzero |v|
    bool nonFinite;
    bool zero;

    ValueRange() { Reset(); }
    void Reset();
    // A non-finite v only sets its flag; a zero sets its flag and leaves the magnitude.
    void Add(double v);
    void Merge(const ValueRange& o);
    // No finite value seen.
    bool Empty() const { return !(min <= max); }
};

struct XYRange {
    ValueRange x;
    ValueRange y;
    void AddDataset(const XYDataset& data);
};
