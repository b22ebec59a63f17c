// Piecewise-linear lookup with a cached bracket, and bilinear lookup through the matrix axes.
#include "engine/xydataset.h"

#include "engine/fpmath.h"

XYDataset::~XYDataset() = default;
XYZDataset::~XYZDataset() = default;

XYInterpolate::XYInterpolate(const RCPtr<XYDataset>& d) : data(d), last(-1), low(0), high(-1)
{
    if (data)
        reset();
}

void XYInterpolate::attach(const RCPtr<XYDataset>& d)
{
    data = d;
    reset();
}

void XYInterpolate::reset()
{
    int32_t n = data ? data->count() : 0;
    last = n > 0 ? n - 1 : -1;
    low = 0;
    high = last;
}

double XYInterpolate::operator()(double x)
{
    // Without points there is nothing to read.
    if (last < 0)
        return _nan();
    const XYDataset& d = *data;

    // The bracket of the last call first: each point is read once on that path.
    double xh = d.x(high);
    double xl;
    if (x >= xh) {
        // Hunt upwards with doubling steps.
        uint32_t step = 1;
        do {
            low = high;
            if (step > uint32_t(last - high)) {
                high = last;
                if (low == last)
                    return d.y(last);
            } else {
                high += step;
            }
            step *= 2;
        } while (x >= d.x(high));
        xl = d.x(low);
        xh = d.x(high);
    } else if (!(x >= (xl = d.x(low)))) {
        // Hunt downwards; a NaN ends here at the first point.
        uint32_t step = 1;
        do {
            high = low;
            if (step > uint32_t(low)) {
                low = 0;
                if (high == 0)
                    return d.y(0);
            } else {
                low -= step;
            }
            step *= 2;
        } while (!(x >= d.x(low)));
        xl = d.x(low);
        xh = d.x(high);
    }

    if (high - low > 1) {
        while (high - low > 1) {
            int32_t mid = low + (high - low) / 2;
            if (x >= d.x(mid))
                low = mid;
            else
                high = mid;
        }
        xl = d.x(low);
        xh = d.x(high);
    }

    if (x == xl)
        return d.y(low);
    return (d.y(low) * (xh - x) + d.y(high) * (x - xl)) / (xh - xl);
}

XYZInterpolate::XMap::XMap(const RCPtr<XYZDataset>& matrix) : matrix(matrix) {}
XYZInterpolate::XMap::~XMap() = default;
int32_t XYZInterpolate::XMap::count() const { return matrix->rows() - 1; }
double XYZInterpolate::XMap::x(int32_t i) const { return matrix->z(i + 1, 0); }
double XYZInterpolate::XMap::y(int32_t i) const { return i + 1; }

XYZInterpolate::YMap::YMap(const RCPtr<XYZDataset>& matrix) : matrix(matrix) {}
XYZInterpolate::YMap::~YMap() = default;
int32_t XYZInterpolate::YMap::count() const { return matrix->cols() - 1; }
double XYZInterpolate::YMap::x(int32_t i) const { return matrix->z(0, i + 1); }
double XYZInterpolate::YMap::y(int32_t i) const { return i + 1; }

void XYZInterpolate::attach(const RCPtr<XYZDataset>& m)
{
    matrix = m;
    if (matrix) {
        row_interp.attach(RCPtr<XYDataset>(new XMap(matrix)));
        col_interp.attach(RCPtr<XYDataset>(new YMap(matrix)));
    } else {
        row_interp.attach(RCPtr<XYDataset>());
        col_interp.attach(RCPtr<XYDataset>());
    }
}

namespace {

// Splits a fractional index r in [1, n] into its integer part and fraction. Rounding may
// carry r a hair outside: the ends are clamped, so a cell beyond index n is never read.
bool split_index(double r, int32_t n, int32_t& i, double& f)
{
    if (r != r)
        return false;
    if (r <= 1) {
        i = 1;
        f = 0;
    } else if (r >= n) {
        i = n;
        f = 0;
    } else {
        i = int32_t(r);
        f = r - i;
    }
    return true;
}

} // namespace

double XYZInterpolate::operator()(double x, double y)
{
    // A matrix needs one row and one column of values besides its axes.
    if (row_interp.last < 0 || col_interp.last < 0)
        return _nan();
    int32_t i, j;
    double fr, fc;
    // A NaN index comes only from NaN axis values.
    if (!split_index(row_interp(x), row_interp.last + 1, i, fr) ||
        !split_index(col_interp(y), col_interp.last + 1, j, fc))
        return _nan();

    const XYZDataset& m = *matrix;
    double v = m.z(i, j);
    if (fr > 0)
        v += fr * (m.z(i + 1, j) - v);
    if (!(fc > 0))
        return v;
    double w = m.z(i, j + 1);
    if (fr > 0)
        w += fr * (m.z(i + 1, j + 1) - w);
    return v + fc * (w - v);
}
