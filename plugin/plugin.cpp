// Sample plug-in: factorial and arraydotprod for the equation language, and the linearly implicit Euler method.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/plugin.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// The engine reads these records, and this library reads the integration record, at fixed
// offsets of the 32-bit interface.
static_assert(sizeof(PLUGIN_FUNC) == 16 && offsetof(PLUGIN_FUNC, func) == 4 &&
                  offsetof(PLUGIN_FUNC, nargs) == 8 && offsetof(PLUGIN_FUNC, array_mask) == 12,
              "PLUGIN_FUNC layout");
static_assert(sizeof(PLUGIN_IMETH) == 28 && offsetof(PLUGIN_IMETH, title) == 4 &&
                  offsetof(PLUGIN_IMETH, fixed_step) == 8 && offsetof(PLUGIN_IMETH, variable_step) == 12 &&
                  offsetof(PLUGIN_IMETH, work_vectors) == 16 && offsetof(PLUGIN_IMETH, lu_matrices) == 20 &&
                  offsetof(PLUGIN_IMETH, flags) == 24,
              "PLUGIN_IMETH layout");
static_assert(offsetof(IntegrationRecord, h) == 0 && offsetof(IntegrationRecord, state) == 32 &&
                  offsetof(IntegrationRecord, work) == 36 && offsetof(IntegrationRecord, lu) == 68 &&
                  offsetof(IntegrationRecord, k1) == 84 && offsetof(IntegrationRecord, slope) == 88 &&
                  offsetof(IntegrationRecord, n) == 92 && offsetof(IntegrationRecord, m) == 96,
              "IntegrationRecord layout");

namespace {

using plugin::array_arg;

// x (floored) times every integer from x - 1 down to 2; below 3 just the floored x.
double factorial(const double* slots)
{
    double x = std::floor(slots[0]);
    // Kept in memory, so that every product is a double: in an x87 register it would outgrow
    // the range of a double and be returned as a finite number beyond it.
    volatile double result = x;
    // Once the product is infinite it stays so; stopping there also ends the loop for an
    // infinite x or one so large that x - 1 rounds to x.
    for (double a = x - 1; a >= 2 && !std::isinf(result); a -= 1)
        result = result * a;
    return result;
}

// Sum of a[i] * b[i] in ascending i; NaN with the invalid-operation flag when the counts differ.
double arraydotprod(const double* slots)
{
    plugin::array a = array_arg(slots, 0);
    plugin::array b = array_arg(slots, 1);
    if (a.count != b.count) {
        volatile double minus_one = -1.0;  // computed at run time, so that the flag is raised
        return std::sqrt(minus_one);
    }
    volatile double sum = 0.0;  // a double at every step, as in factorial
    for (std::int32_t i = 0; i < a.count; ++i)
        sum = sum + a.values[i] * b.values[i];
    return sum;
}

// Linearly implicit Euler: slope := (I - hJ)^-1 k1, J the Jacobian at the current state.
void ieuler(IntegrationRecord* r)
{
    double** J = r->lu[0];
    const double h = r->h;
    const int n = r->n;
    imc_jacobian(r, J);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            J[i][j] = -(J[i][j] * h);
        J[i][i] += 1.0;
        r->slope[i] = r->k1[i];
    }
    imc_lu_decomp(J, r->work[0], n);
    imc_lu_solve(J, r->slope, n);
}

}  // namespace

// The program looks these up by name; a list is taken only together with its count.
PLUGIN_EXPORT const int plugin_func_count = 2;
PLUGIN_EXPORT const PLUGIN_FUNC plugin_func_list[2] = {
    {"factorial", factorial, 1, 0},
    {"arraydotprod", arraydotprod, 2, 3},  // both arguments are arrays
};

PLUGIN_EXPORT const int plugin_imeth_count = 1;
PLUGIN_EXPORT const PLUGIN_IMETH plugin_imeth_list[1] = {
    {"ieuler", "Inverse Euler", ieuler, nullptr, 1, 1, IMETH_STATE_TABLE},
};
