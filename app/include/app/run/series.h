// The values of a parameter series of batch runs and parameter plots.
#pragma once

#include "app/modelstate.h"

enum { SERIES_ARITHMETIC = 0, SERIES_GEOMETRIC = 1 };

// Run i of the series' runs (0 <= i < runs): evenly spaced, or, geometric, evenly spaced
// logarithms of the magnitudes with the initial value's sign.
double SeriesValue(const SeriesSpec& s, int i);
