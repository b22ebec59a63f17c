// Amplitude spectrum by resampling and a radix-2 transform.
#include "app/data/dsfft.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/fpmath.h"

// Turns a dataset into amplitudes over frequency. The constructor picks a power-of-two length N,
// interpolates N evenly spaced points from the source and stores them as complex pairs with zero
// imaginary parts. FourierTransform then works in place on that array, so nn must be a power of
// two and data must hold 2 * nn floats. Bins 0 to N / 2 are kept, as the upper half mirrors them
// for real input.
void FourierTransform(float* data, int nn)
{
    const int n = 2 * nn;
    // Bit-reversal reordering of the complex values.
    for (int i = 1, j = 1; i < n; i += 2) {
        if (j > i) {
            std::swap(data[j - 1], data[i - 1]);
            std::swap(data[j], data[i]);
        }
        // Counts j up in bit-reversed order: with nn = 4, j runs 1, 5, 3, 7, so complex values 1
        // and 2 change places.
        int m = nn;
        while (m >= 2 && j > m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
    // Butterflies; the twiddle factor advances by a recurrence.
    for (int mmax = 2; n > mmax;) {
        const int istep = 2 * mmax;
        const double theta = 2 * M_PI / mmax;
        double wtemp = std::sin(0.5 * theta);
        // This equals cos(theta) - 1, written with the half-angle sine so that small angles keep
        // their precision.
        const double wpr = -2.0 * wtemp * wtemp;
        const double wpi = std::sin(theta);
        double wr = 1.0, wi = 0.0;
        for (int m = 1; m < mmax; m += 2) {
            for (int i = m; i <= n; i += istep) {
                const int j = i + mmax;
                const float tempr = static_cast<float>(wr * data[j - 1] - wi * data[j]);
                const float tempi = static_cast<float>(wr * data[j] + wi * data[j - 1]);
                data[j - 1] = data[i - 1] - tempr;
                data[j] = data[i] - tempi;
                data[i - 1] += tempr;
                data[i] += tempi;
            }
            // Both updates below need the old wr.
            wtemp = wr;
            wr = wtemp * wpr - wi * wpi + wr;
            wi = wi * wpr + wtemp * wpi + wi;
        }
        mmax = istep;
    }
}

DSFFT::DSFFT(const RCPtr<XYDataset>& source)
{
    const int32_t n = source ? source->count() : 0;
    if (n < 2)
        throw std::runtime_error("Fast fourier transform requires two or more data points");
    // Five points give N = 8; with x from 0 to 4, dx is 4/7 and frequencyStep 7/32.
    int N = 2;
    while (N < n)
        N *= 2;
    // Flags left from earlier work would otherwise fail the check at the end.
    _clearfp();

    std::vector<float> samples(2 * static_cast<size_t>(N));
    XYInterpolate lookup(source);
    const double x0 = source->x(0);
    const double dx = (source->x(n - 1) - x0) / (N - 1);
    for (int i = 0; i < N; ++i) {
        samples[2 * i] = static_cast<float>(lookup(x0 + i * dx));
        samples[2 * i + 1] = 0;
    }
    FourierTransform(samples.data(), N);

    amplitudes.resize(N / 2 + 1);
    for (int k = 0; k <= N / 2; ++k) {
        const double re = samples[2 * k], im = samples[2 * k + 1];
        amplitudes[k] = static_cast<float>(std::sqrt(re * re + im * im) * 2 / N);
    }
    // The mean has no mirrored partner, so the factor 2 above is taken back.
    amplitudes[0] /= 2;

    double best = 0.0;
    // Starting at 1 keeps a constant offset from being taken for the peak.
    for (int k = 1; k <= N / 2; ++k) {
        if (amplitudes[k] > best) {
            best = amplitudes[k];
            peakIndex = k;
        }
    }
    frequencyStep = 1 / (N * dx);
    if (_statusfp() & (fp_status_overflow | fp_status_zero_divide | fp_status_invalid))
        throw std::runtime_error("Floating-point error occurred during FFT calculation");
}

DSFFT::~DSFFT() = default;
