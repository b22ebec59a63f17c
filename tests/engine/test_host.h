// The host of models under test: named vector and matrix datasets, request counts, failures.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/model.h"
#include "engine/tokenizer.h"
#include "engine/xydataset.h"
#include "engine/xerr.h"

namespace test_host {

// A vector dataset of (x, y) points.
class points : public XYDataset {
public:
    explicit points(std::vector<std::pair<double, double>> p) : p(std::move(p)) {}
    int32_t count() const override { return static_cast<int32_t>(p.size()); }
    double x(int32_t i) const override { return p[static_cast<size_t>(i)].first; }
    double y(int32_t i) const override { return p[static_cast<size_t>(i)].second; }
    std::vector<std::pair<double, double>> p;
};

// A matrix dataset: row 0 holds the column values, column 0 the row values.
class grid : public XYZDataset {
public:
    explicit grid(std::vector<std::vector<double>> cells) : cells(std::move(cells)) {}
    int32_t rows() const override { return static_cast<int32_t>(cells.size()); }
    int32_t cols() const override { return cells.empty() ? 0 : static_cast<int32_t>(cells[0].size()); }
    double z(int32_t r, int32_t c) const override { return cells[static_cast<size_t>(r)][static_cast<size_t>(c)]; }
    std::vector<std::vector<double>> cells;
};

// Datasets by name (ignoring case). A name it does not hold, or any name while present is
// false, fails through fail_vector or fail_matrix: by default an xerr "NAME: no such dataset".
class host : public ModelClient {
public:
    host& vector(const std::string& name, std::vector<std::pair<double, double>> p)
    {
        vectors[name] = std::move(p);
        return *this;
    }
    host& matrix(const std::string& name, std::vector<std::vector<double>> cells)
    {
        matrices[name] = std::move(cells);
        return *this;
    }

    RCPtr<XYDataset> getXYDataset(const std::string& name) override
    {
        ++vector_calls;
        names.push_back(name);
        auto it = vectors.find(name);
        if (!present || it == vectors.end()) {
            fail_vector(name);
            no_such(name);
        }
        return RCPtr<XYDataset>(new points(it->second));
    }
    RCPtr<XYZDataset> getXYZDataset(const std::string& name) override
    {
        ++matrix_calls;
        names.push_back(name);
        auto it = matrices.find(name);
        if (!present || it == matrices.end()) {
            fail_matrix(name);
            no_such(name);
        }
        return RCPtr<XYZDataset>(new grid(it->second));
    }

    static void no_such(const std::string& name) { throw xerr(name + ": no such dataset"); }
    std::function<void(const std::string&)> fail_vector = no_such;
    std::function<void(const std::string&)> fail_matrix = no_such;
    bool present = true;
    int vector_calls = 0;
    int matrix_calls = 0;
    std::vector<std::string> names;  // every name asked for, in order

private:
    std::map<std::string, std::vector<std::pair<double, double>>, name_less> vectors;
    std::map<std::string, std::vector<std::vector<double>>, name_less> matrices;
};

}  // namespace test_host
