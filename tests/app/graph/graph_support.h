// Test datasets for graph tests: points held in vectors.
#pragma once

#include <vector>

#include "engine/xydataset.h"

class VectorDataset : public XYDataset {
public:
    VectorDataset(std::vector<double> xs, std::vector<double> ys) : xs(std::move(xs)), ys(std::move(ys)) {}
    int32_t count() const override { return static_cast<int32_t>(xs.size()); }
    double x(int32_t i) const override { return xs[static_cast<size_t>(i)]; }
    double y(int32_t i) const override { return ys[static_cast<size_t>(i)]; }

    std::vector<double> xs;
    std::vector<double> ys;
};
