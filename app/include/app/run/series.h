// A parameter series of batch runs and parameter plots.
#pragma once

struct SeriesSpec {
    enum { ARITHMETIC = 0, GEOMETRIC = 1 };
    int kind = ARITHMETIC;   // 1 geometric, otherwise arithmetic
    int n = 3;               // 2 to 1000 runs
    double initial = 0;
    double final = 0;

    // Run i of n (0 <= i < n): evenly spaced, or evenly spaced logarithms with initial's sign.
    double value(int i) const;
};
