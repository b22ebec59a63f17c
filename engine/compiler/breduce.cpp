// Stateless built-ins: the array functions in the plug-in calling form, min and max, round, mod and int; init.
#include "bstate.h"

#include <cmath>
#include <cstring>

#include "engine/fpmath.h"
#include "engine/plugin.h"

namespace {

using array_arg = plugin::array;

array_arg array_of(const double* slot) { return plugin::array_arg(slot, 0); }

// An empty array sums to 0, so its mean is 0/0, a NaN.
double sum(array_arg a)
{
    double s = 0.0;
    for (int32_t i = 0; i < a.count; ++i)
        s += a.values[i];
    return s;
}

} // namespace

double arraysum(const double* slots) { return sum(array_of(slots)); }

double arraymean(const double* slots)
{
    array_arg a = array_of(slots);
    return sum(a) / a.count;
}

double arraystddev(const double* slots)
{
    array_arg a = array_of(slots);
    double s = 0.0, q = 0.0;
    for (int32_t i = 0; i < a.count; ++i) {
        s += a.values[i];
        q += a.values[i] * a.values[i];
    }
    // One element gives 0/0.
    return std::sqrt(std::fabs((q - s * s / a.count) / (a.count - 1)));
}

double fold_min(double running, double x) { return x >= running ? running : x; }

double fold_max(double running, double x) { return x > running ? x : running; }

double min_of(int count, const double* v)
{
    // The first element is read before any test, so count must be at least 1. A NaN is itself
    // replaced by the next element: 3, NaN, 5 gives 5.
    double r = v[0];
    for (int i = 1; i < count; ++i)
        r = fold_min(r, v[i]);
    return r;
}

double max_of(int count, const double* v)
{
    // A NaN in first place stays, because no comparison with it succeeds.
    double r = v[0];
    for (int i = 1; i < count; ++i)
        r = fold_max(r, v[i]);
    return r;
}

double bf_round(double x) { return _rint(x); }

double bf_mod(double a, double b) { return std::fmod(a, b); }

// Rounds downwards, so -2.5 gives -3.
double bf_int(double x) { return std::floor(x); }

void init_store(void* state, double x) noexcept { *static_cast<double*>(state) = x; }
