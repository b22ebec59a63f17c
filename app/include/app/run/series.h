// The values of a parameter series of batch runs and parameter plots.
#pragma once

#include <map>

#include "app/storage/modelstate.h"

enum { SERIES_ARITHMETIC = 0, SERIES_GEOMETRIC = 1 };

// Run i of the series' runs (0 <= i < runs): evenly spaced, or, geometric, evenly spaced
// logarithms of the magnitudes with the initial value's sign.
double SeriesValue(const SeriesSpec& s, int i);

// Batch runs whose parameters another side (the Java scripts) sets before each run.
class CustomBatchRecord {
public:
    virtual ~CustomBatchRecord() = default;
    // On the worker, before run i; throws with the reason the parameters could not be set.
    virtual void SetParameters(int i) = 0;

    int count = 0;   // at least 2
    int mode = 0;    // 0 separate runs, 1 mean, 2 mean and standard deviation
};

// A document's series, one a parameter (null: the entry without a parameter), and which of them
// is current.
class SeriesTable {
public:
    // False when param has no series; current tells whether it is the current one.
    bool Get(symbol* param, SeriesSpec& spec, bool& current) const;
    void Set(symbol* param, const SeriesSpec& spec, bool makeCurrent);
    void Clear();
    bool HasCurrent() const { return hasCurrent; }
    symbol* CurrentParameter() const { return hasCurrent ? current : nullptr; }
    const std::map<symbol*, SeriesSpec>& Map() const { return map; }

private:
    std::map<symbol*, SeriesSpec> map;
    symbol* current = nullptr;
    bool hasCurrent = false;
};
