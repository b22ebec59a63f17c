// Tabulated data across the library boundary and its piecewise-linear and bilinear lookup.
#pragma once

#include <cstdint>

#include "engine/rcobj.h"

// A series of points, x ascending. The main program implements it: keep the order of the
// virtual operations (destructor, count, x, y).
class XYDataset : public RCObj {
public:
    ~XYDataset() override;
    virtual int32_t count() const = 0;
    virtual double x(int32_t i) const = 0;
    virtual double y(int32_t i) const = 0;
};

// A matrix: x axis in column 0 from row 1 on, y axis in row 0 from column 1 on, both ascending;
// values z(r, c) for r, c >= 1. Keep the order of the virtual operations (destructor, rows, cols, z).
class XYZDataset : public RCObj {
public:
    ~XYZDataset() override;
    virtual int32_t rows() const = 0;
    virtual int32_t cols() const = 0;
    virtual double z(int32_t row, int32_t col) const = 0;
};

// Piecewise-linear lookup that keeps the bracket it found last. End values hold outside the
// data, a NaN argument gives the first value; no dataset or no points give the NaN of _nan.
class XYInterpolate {
public:
    explicit XYInterpolate(const RCPtr<XYDataset>& data = RCPtr<XYDataset>());
    void attach(const RCPtr<XYDataset>& data);
    void reset();
    double operator()(double x);

private:
    friend class XYZInterpolate;

    RCPtr<XYDataset> data;
    int32_t last;   // count - 1; -1 without points
    int32_t low;
    int32_t high;
};

// Bilinear lookup in a matrix through two interpolators over its axes. Fewer than two rows
// or columns give the NaN of _nan.
class XYZInterpolate {
public:
    // The x axis as a dataset: x(i) = z(i + 1, 0), y(i) = i + 1.
    class XMap : public XYDataset {
    public:
        explicit XMap(const RCPtr<XYZDataset>& matrix);
        ~XMap() override;
        int32_t count() const override;
        double x(int32_t i) const override;
        double y(int32_t i) const override;

    private:
        RCPtr<XYZDataset> matrix;
    };

    // The y axis as a dataset: x(i) = z(0, i + 1), y(i) = i + 1.
    class YMap : public XYDataset {
    public:
        explicit YMap(const RCPtr<XYZDataset>& matrix);
        ~YMap() override;
        int32_t count() const override;
        double x(int32_t i) const override;
        double y(int32_t i) const override;

    private:
        RCPtr<XYZDataset> matrix;
    };

    void attach(const RCPtr<XYZDataset>& matrix);
    double operator()(double x, double y);

private:
    RCPtr<XYZDataset> matrix;
    XYInterpolate row_interp;
    XYInterpolate col_interp;
};
