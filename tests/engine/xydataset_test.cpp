// Dataset interpolation: end values, NaN, empty data, the cached bracket against fresh lookups, bilinear lookup.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/fpmath.h"
#include "engine/xydataset.h"

namespace {

// Each ordered comparison with NaN is false, so a search written as x >= xs[i] finds no point for
// it. That is why the tests expect the first value for a NaN argument.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Compares doubles by representation: 0.0 and -0.0 differ, and so do two results one rounding step
// apart, while a NaN equals a NaN with the same bits. memcpy avoids the undefined behaviour of
// reading the double through an integer pointer.
uint64_t bits_of(double x)
{
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Points that count their reads and record any read outside them.
class points : public XYDataset {
public:
    // destroyed is borrowed and may be null. When given, the flag must outlive the object, because
    // the destructor writes to it.
    points(std::vector<double> xs, std::vector<double> ys, bool* destroyed = nullptr)
        : xs(std::move(xs)), ys(std::move(ys)), destroyed(destroyed) {}
    ~points() override { if (destroyed) *destroyed = true; }
    int32_t count() const override { return int32_t(xs.size()); }
    // The read is counted before the index is checked, so a read outside the points counts here as
    // well as in bad_reads.
    double x(int32_t i) const override { ++x_reads; return xs.at(check(i)); }
    double y(int32_t i) const override { return ys.at(check(i)); }

    std::vector<double> xs, ys;
    mutable int x_reads = 0;
    mutable int bad_reads = 0;
    bool* destroyed;

private:
    // A bad index is counted and redirected to point 0, so a stray read doesn't end the test and
    // shows up in bad_reads afterwards. With no points at all, index 0 is outside too and at()
    // throws.
    int32_t check(int32_t i) const
    {
        if (i < 0 || i >= count()) {
            ++bad_reads;
            return 0;
        }
        return i;
    }
};

// A matrix that records any read outside it.
class grid : public XYZDataset {
public:
    // The cells start at zero. One factor is widened before the product, so the size is computed
    // in size_t, and a shape with no rows or no columns gives an empty vector.
    grid(int32_t r, int32_t c, bool* destroyed = nullptr) : r(r), c(c), v(size_t(r) * c), destroyed(destroyed) {}
    ~grid() override { if (destroyed) *destroyed = true; }
    int32_t rows() const override { return r; }
    int32_t cols() const override { return c; }
    double z(int32_t row, int32_t col) const override
    {
        // A stray read is counted and also returns NaN, which spreads through the interpolation,
        // so the result goes wrong along with the count.
        if (row < 0 || row >= r || col < 0 || col >= c) {
            ++bad_reads;
            return nan;
        }
        return v[size_t(row) * c + col];
    }
    // Unchecked and uncounted access for filling the matrix and for computing expected values.
    // bad_reads therefore tells only about reads made through z().
    double& at(int32_t row, int32_t col) { return v[size_t(row) * c + col]; }

    int32_t r, c;
    std::vector<double> v;
    mutable int bad_reads = 0;
    bool* destroyed;
};

// The lookup done the long way: the last point at or below x.
double brute_lookup(const std::vector<double>& xs, const std::vector<double>& ys, double x)
{
    // Needs at least one point. For xs = 0, 1, 2, ys = 0, 10, 20 and x = 1.25, the scan leaves k =
    // 1 and the result is (10 * 0.75 + 20 * 0.25) / 1 = 12.5.
    int32_t n = int32_t(xs.size());
    int32_t k = -1;
    // The scan has no early exit, so among repeated abscissas the last one wins. The next abscissa
    // is then above x, which keeps the divisor below from being zero. NaN passes no comparison,
    // leaves k at -1 and gets the first value.
    for (int32_t i = 0; i < n; ++i)
        if (x >= xs[i])
            k = i;
    if (k < 0)
        return ys[0];
    if (k == n - 1)
        return ys[n - 1];
    if (x == xs[k])
        return ys[k];
    // The sweep compares results bit for bit, so the form of this expression matters: an
    // algebraically equal one may round differently and fail there.
    return (ys[k] * (xs[k + 1] - x) + ys[k + 1] * (x - xs[k])) / (xs[k + 1] - xs[k]);
}

TEST(XYInterpolate, LinearInsideEndValuesOutsideFirstValueForNaN)
{
    RCPtr<XYDataset> d(new points({0, 1, 2}, {0, 10, 20}));
    XYInterpolate f(d);
    // One interpolator runs through the whole table, so the order counts. The arguments jump
    // forward and back with NaN in between, and each lookup starts from whatever bracket the
    // previous one left.
    struct { double x, y; } cases[] = {
        {0.5, 5}, {2, 20}, {5, 20}, {-1, 0}, {1, 10}, {1.5, 15}, {0, 0},
        {inf, 20}, {-inf, 0}, {nan, 0}, {1.25, 12.5}, {nan, 0}, {1.75, 17.5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f(c.x), c.y) << "x = " << c.x;
}

TEST(XYInterpolate, OnePointGivesItsValueEverywhere)
{
    // With a single point there is no second end to a bracket. The raw pointer stays usable
    // because d holds the object until the test ends.
    auto* p = new points({3}, {7});
    RCPtr<XYDataset> d(p);
    XYInterpolate f(d);
    for (double x : {3.0, 2.0, 4.0, -inf, inf, nan, 3.0})
        EXPECT_EQ(f(x), 7.0) << "x = " << x;
    EXPECT_EQ(p->bad_reads, 0);
}

TEST(XYInterpolate, NoPointsOrNoDatasetGiveNaNWithoutReading)
{
    auto* p = new points({}, {});
    RCPtr<XYDataset> d(p);
    XYInterpolate f(d);
    // Floating-point status flags are sticky. Clearing them first ties the status read after the
    // loop to these three lookups.
    _clearfp();
    for (double x : {0.0, 1.0, nan})
        EXPECT_TRUE(std::isnan(f(x)));
    // Equality also rules out other flags, such as inexact or divide by zero, being raised on the
    // way.
    EXPECT_EQ(_statusfp(), fp_status_invalid);   // a run that stops on exceptions stops
    _clearfp();
    EXPECT_EQ(p->x_reads, 0);
    EXPECT_EQ(p->bad_reads, 0);

    XYInterpolate none;
    EXPECT_TRUE(std::isnan(none(1.0)));
    // Resetting the bracket must work with no dataset attached.
    none.reset();
    EXPECT_TRUE(std::isnan(none(1.0)));

    // Detaching a dataset leaves nothing to read.
    XYInterpolate g(RCPtr<XYDataset>(new points({0, 1}, {5, 6})));
    // This lookup leaves a bracket from the two points behind, so the one after the detach also
    // shows that nothing of it is used.
    EXPECT_EQ(g(0.5), 5.5);
    g.attach(RCPtr<XYDataset>());
    EXPECT_TRUE(std::isnan(g(0.5)));
    // The NaN results above may have raised flags again; they are cleared so that they don't carry
    // over into later tests.
    _clearfp();
}

TEST(XYInterpolate, TabulatedXGivesItsYWithoutArithmetic)
{
    // Arithmetic at x = 0 would give inf * 0 = NaN.
    RCPtr<XYDataset> d(new points({0, 1, 2}, {1, inf, 3}));
    XYInterpolate f(d);
    EXPECT_EQ(f(0), 1.0);
    EXPECT_EQ(f(1), inf);
    EXPECT_EQ(f(2), 3.0);
    // A value that a product and quotient would not give back exactly.
    RCPtr<XYDataset> e(new points({0, 3, 6.1}, {0.1, 0.7, 0.3}));
    f.attach(e);
    // Going through the formula, 0.7 would be multiplied by the width 3.1 and divided by it again,
    // which may change the last bit. The bit comparison would notice.
    EXPECT_EQ(bits_of(f(3)), bits_of(0.7));
    EXPECT_EQ(bits_of(f(0)), bits_of(0.1));
}

TEST(XYInterpolate, CachedBracketGivesTheFreshLookups)
{
    // The fixed seed makes a failure repeatable with the same points and lookups.
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int n : {1, 2, 3, 5, 17, 100, 1000}) {
        std::vector<double> xs, ys;
        double x = -10 * unit(rng);
        for (int i = 0; i < n; ++i) {
            // Some abscissas repeat.
            if (i == 0 || unit(rng) > 0.1)
                x += 0.01 + unit(rng);
            xs.push_back(x);
            ys.push_back(100 * unit(rng) - 50);
        }
        auto* p = new points(xs, ys);
        RCPtr<XYDataset> d(p);
        XYInterpolate kept(d);
        // The range reaches 2 past both ends, so the lookups also land before the first point and
        // after the last.
        double lo = xs.front() - 2, hi = xs.back() + 2;
        double t = lo;
        for (int k = 0; k < 4000; ++k) {
            // Each mode lasts 500 lookups and the 4000 lookups go through the four modes twice; k
            // = 1700 gives 3, a tabulated point. There the index is taken modulo n in case the
            // random factor rounds up to 1 and the product reaches n.
            int mode = k / 500 % 4;
            if (mode == 0)
                t = lo + (hi - lo) * unit(rng);             // jumps
            else if (mode == 1)
                t += (hi - lo) / 700;                       // slowly forward
            else if (mode == 2)
                t -= (hi - lo) / 300 * unit(rng);           // slowly back
            else
                t = xs[size_t(unit(rng) * n) % n];          // tabulated points
            // NaN goes into the argument and not into t. The modes that add to or subtract from t
            // would otherwise stay at NaN until the next jump.
            double arg = k % 97 == 0 ? nan : t;
            // The fresh interpolator has no earlier lookup to start from. If only the kept one
            // differs from the long way, the carried bracket is at fault; if both do, the search
            // or the arithmetic is.
            XYInterpolate fresh(d);
            double a = kept(arg), b = fresh(arg), c = brute_lookup(xs, ys, arg);
            ASSERT_EQ(bits_of(a), bits_of(c)) << "n " << n << " lookup " << k << " at " << arg;
            ASSERT_EQ(bits_of(b), bits_of(c)) << "n " << n << " lookup " << k << " at " << arg;
        }
        EXPECT_EQ(p->bad_reads, 0);
    }
}

TEST(XYInterpolate, NearbyLookupsReadFewPoints)
{
    std::vector<double> xs, ys;
    for (int i = 0; i < 4096; ++i) {
        xs.push_back(i);
        ys.push_back(2.0 * i);
    }
    auto* p = new points(xs, ys);
    RCPtr<XYDataset> d(p);
    XYInterpolate f(d);
    EXPECT_EQ(f(1000.5), 2001.0);
    // The steps of 0.1 cross into the next bracket about every tenth lookup, so both staying and
    // moving on by one are covered. x gathers rounding error, hence the comparison with a
    // tolerance.
    for (double x = 1000.6; x < 1010; x += 0.1) {
        p->x_reads = 0;
        EXPECT_DOUBLE_EQ(f(x), 2 * x);
        // A plain bisection of 4096 points takes about 12 halvings, so a limit of 6 reads is met
        // only by starting near the last bracket.
        EXPECT_LE(p->x_reads, 6) << "x = " << x;
    }
    p->x_reads = 0;
    f(3.5);   // a jump: a doubling hunt and a bisection
    // The jump covers about 1000 points: some 10 doublings to pass the target and about as many
    // halvings to close in.
    EXPECT_LE(p->x_reads, 30);
}

TEST(XYInterpolate, AttachDropsTheOldDatasetAndResetsTheBracket)
{
    bool first_gone = false;
    // Eight points let the next lookup leave its bracket at index 6, which doesn't exist in the
    // two-point dataset attached afterwards. A bracket kept across attach would show in bad_reads.
    XYInterpolate f(RCPtr<XYDataset>(new points({0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, &first_gone)));
    EXPECT_EQ(f(6.5), 6.5);
    auto* p = new points({0, 1}, {10, 20});
    f.attach(RCPtr<XYDataset>(p));
    EXPECT_TRUE(first_gone);
    EXPECT_EQ(f(6.5), 20.0);
    EXPECT_EQ(f(0.25), 12.5);
    EXPECT_EQ(p->bad_reads, 0);

    // Attaching the held dataset again keeps it alive.
    RCPtr<XYDataset> same(p);
    f.attach(same);
    // One reference is held by same and one by f. The count belongs to the object, so an RCPtr
    // made from the raw pointer joins the existing holders.
    EXPECT_EQ(p->ref_count(), 2);
    EXPECT_EQ(f(0.5), 15.0);
}

// Axes x = (1, 2) and y = (10, 20), values 1 2 / 3 4.
RCPtr<XYZDataset> small_matrix(grid** out = nullptr, bool* destroyed = nullptr)
{
    // Column 0 carries the x axis and row 0 the y axis; the corner cell belongs to neither and
    // stays zero. The pointer given out is borrowed and lasts only as long as some RCPtr holds the
    // matrix.
    auto* g = new grid(3, 3, destroyed);
    g->at(1, 0) = 1;
    g->at(2, 0) = 2;
    g->at(0, 1) = 10;
    g->at(0, 2) = 20;
    g->at(1, 1) = 1;
    g->at(1, 2) = 2;
    g->at(2, 1) = 3;
    g->at(2, 2) = 4;
    if (out)
        *out = g;
    return RCPtr<XYZDataset>(g);
}

TEST(XYZInterpolate, AxisViewsGiveFractionalIndices)
{
    RCPtr<XYZDataset> m = small_matrix();
    // Each view skips the corner: point i has the axis value of matrix row or column i + 1 as its
    // x, and i + 1 as its y. Interpolating the x view at 1.5 thus gives row 1.5, ready to split
    // into a row and a fraction.
    XYZInterpolate::XMap xm(m);
    XYZInterpolate::YMap ym(m);
    EXPECT_EQ(xm.count(), 2);
    EXPECT_EQ(xm.x(0), 1.0);
    EXPECT_EQ(xm.x(1), 2.0);
    EXPECT_EQ(xm.y(1), 2.0);
    EXPECT_EQ(ym.count(), 2);
    EXPECT_EQ(ym.x(0), 10.0);
    EXPECT_EQ(ym.x(1), 20.0);
    EXPECT_EQ(ym.y(0), 1.0);
}

TEST(XYZInterpolate, BilinearInsideEndValuesOutside)
{
    grid* g;
    RCPtr<XYZDataset> m = small_matrix(&g);
    XYZInterpolate f;
    f.attach(m);
    // For (1.25, 17.5) the row index is 1.25 and the column index 1.75. Column 1 gives 1 + 0.25 *
    // 2 = 1.5, column 2 gives 2.5, and three quarters of the way between them is 2.25. NaN takes
    // the first value of its own axis only.
    struct { double x, y, z; } cases[] = {
        {1.5, 15, 2.5}, {2, 20, 4}, {0, 0, 1}, {1, 10, 1}, {2, 10, 3}, {1, 20, 2},
        {1.5, 10, 2}, {1, 15, 1.5}, {1.25, 17.5, 2.25},
        {5, 5, 3}, {5, 50, 4}, {-5, 50, 2}, {nan, 20, 2}, {2, nan, 3}, {inf, -inf, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f(c.x, c.y), c.z) << "at (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(g->bad_reads, 0);
}

TEST(XYZInterpolate, TooSmallOrNoMatrixGivesNaNWithoutReadingOutside)
{
    // Each shape lacks a row or a column of values next to its axes. The cells are filled with 1,
    // so a lookup that used them would give a number instead of NaN.
    struct { int32_t rows, cols; } shapes[] = {{0, 0}, {1, 1}, {1, 3}, {3, 1}, {0, 3}, {3, 0}, {1, 5}};
    for (const auto& s : shapes) {
        auto* g = new grid(s.rows, s.cols);
        for (double& v : g->v)
            v = 1;
        RCPtr<XYZDataset> m(g);
        XYZInterpolate f;
        f.attach(m);
        for (double x : {0.0, 1.0, nan})
            EXPECT_TRUE(std::isnan(f(x, x))) << s.rows << " x " << s.cols;
        EXPECT_EQ(g->bad_reads, 0) << s.rows << " x " << s.cols;
    }
    XYZInterpolate none;
    EXPECT_TRUE(std::isnan(none(1, 1)));
    XYZInterpolate detached;
    detached.attach(small_matrix());
    detached.attach(RCPtr<XYZDataset>());
    EXPECT_TRUE(std::isnan(detached(1, 1)));
    _clearfp();
}

TEST(XYZInterpolate, OneRowOrColumnOfValuesIsOneDimensional)
{
    auto* g = new grid(2, 4);   // one x, three y
    g->at(1, 0) = 5;
    g->at(0, 1) = 0;
    g->at(0, 2) = 1;
    g->at(0, 3) = 2;
    g->at(1, 1) = 10;
    g->at(1, 2) = 20;
    g->at(1, 3) = 40;
    RCPtr<XYZDataset> m(g);
    XYZInterpolate f;
    f.attach(m);
    // With a single x the row index is 1 whatever x is, and only y interpolates: 0.5 lies halfway
    // between the values 10 and 20.
    EXPECT_EQ(f(-3, 0.5), 15.0);
    EXPECT_EQ(f(9, 1.5), 30.0);
    EXPECT_EQ(f(5, 7), 40.0);

    auto* one = new grid(2, 2);
    one->at(1, 1) = 42;
    // f lets go of the first matrix here, but m still holds it, so its counter can be read at the
    // end.
    f.attach(RCPtr<XYZDataset>(one));
    for (double x : {-1.0, 0.0, 3.0, nan})
        EXPECT_EQ(f(x, -x), 42.0);
    EXPECT_EQ(g->bad_reads + one->bad_reads, 0);
}

TEST(XYZInterpolate, SweepStaysInsideTheMatrixAndMatchesBilinear)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto* g = new grid(7, 12);
    std::vector<double> xs, ys;
    double a = 0.1;
    // Each step is at least 0.3, so the axis rises strictly, and the chained assignment puts the
    // same value in the matrix and in the reference vector.
    for (int r = 1; r < 7; ++r)
        xs.push_back(g->at(r, 0) = a += 0.3 + unit(rng) / 3);
    a = -1e5;
    for (int c = 1; c < 12; ++c)
        ys.push_back(g->at(0, c) = a += 1e3 * (0.1 + unit(rng)));
    for (int r = 1; r < 7; ++r)
        for (int c = 1; c < 12; ++c)
            g->at(r, c) = 10 * unit(rng);
    RCPtr<XYZDataset> m(g);
    XYZInterpolate f;
    f.attach(m);

    // Gives the fractional matrix index by the long lookup: the points are numbered from 1, as the
    // axis views number them, so a value midway between the third and fourth gives 3.5.
    auto frac_index = [](const std::vector<double>& axis, double v) {
        std::vector<double> idx;
        for (size_t i = 0; i < axis.size(); ++i)
            idx.push_back(double(i + 1));
        return brute_lookup(axis, idx, v);
    };
    for (int k = 0; k < 20000; ++k) {
        double x = xs.front() - 1 + (xs.back() - xs.front() + 2) * unit(rng);
        double y = ys.front() - 500 + (ys.back() - ys.front() + 1000) * unit(rng);
        // Two lookups in ten sit one representable step below an axis value, where the fractional
        // index can round up to the next whole number.
        if (k % 10 == 0)
            x = std::nextafter(xs[size_t(unit(rng) * xs.size())], -inf);
        if (k % 10 == 1)
            y = std::nextafter(ys[size_t(unit(rng) * ys.size())], -inf);
        double r = frac_index(xs, x), s = frac_index(ys, y);
        int i = int(r), j = int(s);
        double fr = r - i, fc = s - j;
        // At the last row or column the neighbour i + 1 or j + 1 would lie outside, and at() has
        // no check. Clamping repeats the edge cell, so the difference is zero and the fraction has
        // no effect.
        auto z = [&](int rr, int cc) { return g->at(std::min(rr, 6), std::min(cc, 11)); };
        double v = z(i, j) + fr * (z(i + 1, j) - z(i, j));
        double w = z(i, j + 1) + fr * (z(i + 1, j + 1) - z(i, j + 1));
        double expect = v + fc * (w - v);
        // The tolerance allows for a different order of the row and column steps, which rounds
        // differently.
        ASSERT_NEAR(f(x, y), expect, 1e-12) << "at (" << x << ", " << y << ")";
    }
    EXPECT_EQ(g->bad_reads, 0);
}

TEST(XYZInterpolate, RoundingPastTheLastAxisValueReadsNoFurtherRow)
{
    // Just below the last x, the row index rounds to 3.0000000000000004.
    auto* g = new grid(4, 2);
    g->at(1, 0) = 4.3441390721765059;
    g->at(2, 0) = 5.3441390721765059;
    g->at(3, 0) = 14.483759297751483;
    g->at(0, 1) = 0;
    g->at(1, 1) = 1;
    g->at(2, 1) = 2;
    g->at(3, 1) = 3;
    RCPtr<XYZDataset> m(g);
    XYInterpolate rows(RCPtr<XYDataset>(new XYZInterpolate::XMap(m)));
    // Confirms that the rounding really happens for these numbers. Without it the test could pass
    // without reaching the case it is about.
    ASSERT_GT(rows(14.483759297751481), 3.0);
    XYZInterpolate f;
    f.attach(m);
    EXPECT_EQ(f(14.483759297751481, 0), 3.0);
    EXPECT_EQ(g->bad_reads, 0);
}

TEST(XYZInterpolate, HoldsItsMatrixUntilReplaced)
{
    // Declared outside the block because the matrix writes to it when it is destroyed.
    bool gone = false;
    {
        XYZInterpolate f;
        f.attach(small_matrix(nullptr, &gone));
        EXPECT_EQ(f(1.5, 15), 2.5);
        // The copy shares the matrix and adds its own reference, so replacing the one in f leaves
        // the matrix alive until the copy goes at the end of the block.
        XYZInterpolate copy = f;
        f.attach(small_matrix());
        EXPECT_FALSE(gone);
        EXPECT_EQ(copy(2, 20), 4.0);
    }
    EXPECT_TRUE(gone);
}

} // namespace
