// Method support: trial steps, the finite-difference Jacobian and the LU pair on LUMatrix blocks.
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "imc_internal.h"
#include "engine/plugin.h"
#include "engine/xerr.h"

LUMatrix::~LUMatrix() { ::operator delete(table); }

void LUMatrix::alloc(int n)
{
    ::operator delete(table);
    table = nullptr;
    if (n < 1)
        return;
    // n row pointers and n pivot words (8n bytes), then n rows of n doubles.
    std::uint64_t bytes = (static_cast<std::uint64_t>(n) + 1) * static_cast<std::uint64_t>(n) * 8;
    if (bytes > SIZE_MAX)
        throw std::bad_alloc();
    char* block = static_cast<char*>(::operator new(static_cast<std::size_t>(bytes)));
    table = reinterpret_cast<double**>(block);
    char* rows = block + 8 * static_cast<std::size_t>(n);
    for (int i = 0; i < n; ++i)
        table[i] = reinterpret_cast<double*>(rows + 8 * static_cast<std::size_t>(n) * i);
}

void imc_trial_from_copy(model* m, const double* k, double* out, double h)
{
    if (!m || !m->ops)
        throw xerr("internal error");
    if (k == out && k) {
        // The trial evaluation reads k (net flows too) while it writes out.
        thread_local std::vector<double> scratch;
        const int n = m->state_size;
        scratch.assign(k, k + (n > 0 ? n : 0));
        m->ops->trial(m, h, scratch.data(), out);
        return;
    }
    m->ops->trial(m, h, k, out);
}

extern "C" __attribute__((stdcall)) void imc_trial_step(model* m, const double* k, double* out, double h)
{
    imc_trial(m, k, out, h);
}

namespace {
// Puts a perturbed state element back even when the trial evaluation throws.
struct restore_value {
    double* slot;
    double value;
    ~restore_value() { *slot = value; }
};
}

extern "C" __attribute__((stdcall)) void imc_jacobian(IntegrationRecord* r, double** J)
{
    const int n = r->n;
    const double* k1 = r->k1;
    double* w0 = r->work[0];
    for (int j = 0; j < n; ++j) {
        double* yj = r->state[j];
        double d = std::fabs(*yj) * 9.313225746154785e-10;  // 2^-30
        if (!(d >= 8.673617379884035e-19))                   // 2^-60, also for NaN
            d = 8.673617379884035e-19;
        {
            // The old value is stored back as it was: y + d - d need not give y (and gives
            // NaN for an infinite y).
            restore_value keep{yj, *yj};
            *yj += d;
            imc_trial(r->m, k1, w0, 0.0);
        }
        for (int i = 0; i < n; ++i)
            J[i][j] = (w0[i] - k1[i]) / d;
    }
}

extern "C" __attribute__((stdcall)) void imc_lu_decomp(double** a, double* scale, int n)
{
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) {
            double t = std::fabs(a[i][j]);
            if (t > big)
                big = t;
        }
        scale[i] = 1.0 / big;  // a zero row gives infinity
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < i; ++k)
                sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        double big = 0.0;
        int imax = 0;
        for (int i = j; i < n; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < j; ++k)
                sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            double t = scale[i] * std::fabs(sum);
            if (t >= big) {  // ties go to the later row
                big = t;
                imax = i;
            }
        }
        if (imax != j) {
            double* t = a[imax];
            a[imax] = a[j];
            a[j] = t;
        }
        LUMatrix::pivot(a, n, j) = imax;
        double inv = 1.0 / a[j][j];
        for (int i = j + 1; i < n; ++i)
            a[i][j] *= inv;
    }
}

extern "C" __attribute__((stdcall)) void imc_lu_solve(double** a, double* b, int n)
{
    for (int i = 0; i < n; ++i) {
        int p = LUMatrix::pivot(a, n, i);
        double sum = b[p];
        b[p] = b[i];
        for (int j = 0; j < i; ++j)
            sum -= a[i][j] * b[j];
        b[i] = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < n; ++j)
            sum -= a[i][j] * b[j];
        b[i] = sum / a[i][i];
    }
}
