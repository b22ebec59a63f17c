// Amplitude spectrum of a one-dimensional dataset, itself a dataset (frequency, amplitude).
#pragma once

#include <vector>

#include "engine/xydataset.h"

class DSFFT : public XYDataset {
public:
    // runtime_error "Fast fourier transform requires two or more data points" below two points,
    // "Floating-point error occurred during FFT calculation" on overflow, zero divide or invalid
    // operation (a source whose first and last x are equal).
    explicit DSFFT(const RCPtr<XYDataset>& source);
    ~DSFFT() override;

    int32_t count() const override { return static_cast<int32_t>(amplitudes.size()); }
    double x(int32_t k) const override { return k * frequencyStep; }
    double y(int32_t k) const override { return amplitudes[k]; }

    // Index of the largest amplitude from 1 on (the first on ties); 0 when none is above 0.
    int peak() const { return peakIndex; }
    double step() const { return frequencyStep; }

private:
    std::vector<float> amplitudes;   // N/2 + 1
    int peakIndex = 0;
    double frequencyStep = 0;
};

// In-place radix-2 transform of n complex values (re, im pairs), n a power of two.
void FourierTransform(float* data, int n);
