// Root finder: undamped Newton with a forward-difference Jacobian, LU solves and random restarts.
#include "roots.h"

#include <cmath>
#include <limits>
#include <vector>

#include "engine/plugin.h"

// Solves n simultaneous equations by Newton steps, taking a new random start inside the bounds
// whenever an attempt fails. solve_roots allocates the matrix and both residual vectors once and
// lends them to newton for each attempt, with x carrying the point between them. The generator is
// seeded with 0 on every call, so equal inputs see the same restarts.
root_random::root_random(uint32_t seed) : first(0), second(147)
{
    uint32_t s = seed;
    for (uint32_t& w : words) {
        s = s * 1664525u + 1013904223u;
        // The low bit is forced on because even factors would pile up zero low bits in the
        // products until words became 0.
        w = s | 1u;
    }
}

uint32_t root_random::draw()
{
    const uint32_t r = words[first] * words[second];
    words[first] = r;
    // Both indices advance together, so the factors stay 147 places apart around the ring.
    first = (first + 1) % 250;
    second = (second + 1) % 250;
    return r;
}

double root_random::unit() { return static_cast<double>(draw()) * (1.0 / 4294967296.0); }

fp_env_guard::fp_env_guard()
{
    save_fpu_env(x87);
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
}

fp_env_guard::~fp_env_guard()
{
    __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
    restore_fpu_env(x87);
}

namespace {

const int max_attempts = 1000;
const int max_iterations = 100;

// How one Newton attempt ended.
enum attempt_end { ATTEMPT_ROOT, ATTEMPT_FAILED };

attempt_end newton(int32_t n, double* x, double (*bounds)[2], double tol, residual_fn f, void* context,
                   LUMatrix& jac, double* fx, double* f2)
{
    double best = std::numeric_limits<double>::infinity();
    for (int it = 0; it < max_iterations; ++it) {
        f(x, fx, context);
        double ss = 0;
        for (int i = 0; i < n; ++i)
            ss += fx[i] * fx[i];
        // The sum of squares must fall strictly at every pass; best starts at infinity, so any
        // finite first value is accepted.
        if (!std::isfinite(ss) || !(ss < best))
            return ATTEMPT_FAILED;
        best = ss;
        if (ss == 0)
            return ATTEMPT_ROOT;

        double** J = jac.table;
        for (int j = 0; j < n; ++j) {
            const double xj = x[j];
            // The increment scales with the unknown: 200 is moved by 0.0002, while 0 needs the
            // fixed 1e-6.
            double d = xj * 1e-6;
            if (d == 0)
                d = 1e-6;
            x[j] = xj + d;
            f(x, f2, context);
            // The difference actually stored, after rounding.
            const double inv = 1.0 / (x[j] - xj);
            for (int i = 0; i < n; ++i)
                J[i][j] = (f2[i] - fx[i]) * inv;
            x[j] = xj;
        }
        // f2 can be handed over because its values are already in J and the next residual call
        // refills it.
        imc_lu_decomp(J, f2, n);
        // From here fx holds the Newton step, no longer the residuals.
        imc_lu_solve(J, fx, n);

        // The convergence test is made on the step, before it is applied.
        int converged = 0;
        for (int i = 0; i < n; ++i) {
            if (!std::isfinite(fx[i]))
                return ATTEMPT_FAILED;
            // The step is judged relative to x, so 0.005 at x = 50 counts as 0.0001; at x = 0 it
            // is taken as it is.
            const double r = x[i] == 0 ? fx[i] : fx[i] / x[i];
            if (std::fabs(r) <= tol)
                ++converged;
            x[i] -= fx[i];
            // The negated test also rejects a NaN x. Leaving midway is harmless to the search,
            // since solve_roots overwrites all of x.
            if (!(x[i] >= bounds[i][0]) || x[i] > bounds[i][1])
                return ATTEMPT_FAILED;
        }
        if (converged == n)
            return ATTEMPT_ROOT;
    }
    return ATTEMPT_FAILED;
}

}

extern "C" bool solve_roots(int32_t n, double* x, double (*bounds)[2], double tol, residual_fn f, void* context)
{
    LUMatrix jac;
    jac.alloc(n);
    std::vector<double> fx(static_cast<size_t>(n > 0 ? n : 0));
    std::vector<double> f2(fx.size());
    root_random rnd(0);
    for (int attempt = 0; attempt < max_attempts; ++attempt) {
        if (newton(n, x, bounds, tol, f, context, jac, fx.data(), f2.data()) == ATTEMPT_ROOT)
            return true;
        for (int i = 0; i < n; ++i)
            x[i] = bounds[i][0] + rnd.unit() * (bounds[i][1] - bounds[i][0]);
    }
    return false;
}
