// Fourier transform dataset: lengths, amplitudes, peak and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "app/data/dsfft.h"

namespace {

// Feeds small computed datasets to DSFFT and checks the length, amplitudes, frequencies, peak and
// errors of the spectrum. Points computes x from the index and y from that x; Make wraps it with x
// = 0, 1, 2 and so on, and ErrorOf returns the text of a failed construction.
class Points : public XYDataset {
public:
    Points(int n, const std::function<double(int)>& x, const std::function<double(double)>& y)
    {
        for (int i = 0; i < n; ++i) {
            xs.push_back(x(i));
            ys.push_back(y(xs.back()));
        }
    }
    int32_t count() const override { return static_cast<int32_t>(xs.size()); }
    double x(int32_t i) const override { return xs[i]; }
    double y(int32_t i) const override { return ys[i]; }

    std::vector<double> xs, ys;
};

RCPtr<XYDataset> Make(int n, const std::function<double(double)>& y = [](double) { return 1.0; })
{
    return RCPtr<XYDataset>(new Points(n, [](int i) { return i; }, y));
}

std::string ErrorOf(const RCPtr<XYDataset>& d)
{
    try {
        DSFFT f(d);
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(DSFFT, SpectrumLengths)
{
    // Each pair is points and spectrum length. The length is n / 2 + 1 with n the next power of
    // two: 1024 gives 513, but 1025 goes up to 2048 and gives 1025.
    const int cases[][2] = {{2, 2}, {3, 3}, {1024, 513}, {1025, 1025}};
    for (const auto& c : cases) {
        DSFFT f(Make(c[0]));
        EXPECT_EQ(f.count(), c[1]) << c[0];
    }
}

TEST(DSFFT, ConstantHasItsValueAtZeroAndPeakZero)
{
    DSFFT f(Make(64, [](double) { return -3.0; }));
    // The spectrum holds magnitudes, so a constant of -3 shows as 3.
    EXPECT_NEAR(f.y(0), 3.0, 1e-5);
    for (int k = 1; k < f.count(); ++k)
        EXPECT_NEAR(f.y(k), 0.0, 1e-5) << k;
    EXPECT_EQ(f.peak(), 0);
    // The product is 1/64: 64 samples one apart make a period of 64, although x spans only 63.
    EXPECT_DOUBLE_EQ(f.step(), 1.0 / 63 * 63 / 64);
}

TEST(DSFFT, SineGivesItsFrequencyAndAmplitude)
{
    // 64 samples from x = 0 to 63 over 8 whole periods of a 64-long transform: resampling is exact.
    const double A = 2.5;
    DSFFT f(Make(64, [&](double x) { return A * std::sin(2 * M_PI * 8 * x / 64); }));
    EXPECT_EQ(f.peak(), 8);
    EXPECT_NEAR(f.y(8), A, 0.2);
    EXPECT_NEAR(f.x(8), 8.0 / 64, 1e-12);
}

TEST(DSFFT, PeakIsTheFirstOfEqualAmplitudes)
{
    // Two cosines of equal amplitude at bins 2 and 5.
    DSFFT f(Make(32, [](double x) { return std::cos(2 * M_PI * 2 * x / 32) + std::cos(2 * M_PI * 5 * x / 32); }));
    EXPECT_NEAR(f.y(2), f.y(5), 1e-3);
    // Rounding may leave either bin slightly larger. Bin 5 is expected only if it is strictly
    // greater; a tie goes to bin 2.
    EXPECT_EQ(f.peak(), f.y(5) > f.y(2) ? 5 : 2);
}

TEST(DSFFT, Failures)
{
    EXPECT_EQ(ErrorOf(Make(1)), "Fast fourier transform requires two or more data points");
    // A null dataset is reported just like one with too few points.
    EXPECT_EQ(ErrorOf(RCPtr<XYDataset>()), "Fast fourier transform requires two or more data points");
    // All x are equal, so the span is zero and gives no usable sample spacing.
    RCPtr<XYDataset> flat(new Points(5, [](int) { return 2.0; }, [](double) { return 1.0; }));
    EXPECT_EQ(ErrorOf(flat), "Floating-point error occurred during FFT calculation");
}

}
