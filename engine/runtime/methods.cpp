// Built-in integration methods: Euler, Runge-Kutta 2 and 4, Cash-Karp and Rosenbrock.
#include "methods.h"

#include "engine/imethods.h"
#include "imc_internal.h"

#include <cmath>

// Every method leaves the state alone: the model's step function applies y += taken * slope.

namespace {
// The derivatives at y + s * v into w; v and w may be the same vector.
inline void trial(IntegrationRecord* r, double s, const double* v, double* w)
{
    imc_trial(r->m, v, w, s);
}

// A step-size factor held to [lo, hi]; a NaN factor gives lo.
inline double bounded(double factor, double lo, double hi)
{
    if (!(factor >= lo))
        return lo;
    return factor > hi ? hi : factor;
}

// Below DTMIN (or NaN) gives DTMIN, then above DTMAX gives DTMAX.
inline double clamp_step(const IntegrationRecord* r, double h)
{
    if (!(h >= r->dtmin))
        h = r->dtmin;
    if (h > r->dtmax)
        h = r->dtmax;
    return h;
}

// Error of one element relative to the size of the state variable when that exceeds 1.
inline double scaled_error(const IntegrationRecord* r, int i, double e)
{
    double y = std::fabs(*r->state[i]);
    return y > 1.0 ? e / y : e;
}

// Accepted unless the error is ordered above TOLERANCE; at DTMIN always accepted.
inline bool accept(const IntegrationRecord* r, double err, double taken)
{
    return !(err > r->tolerance) || taken <= r->dtmin;
}
}

void euler_step(IntegrationRecord* r)
{
    for (int i = 0; i < r->n; ++i)
        r->slope[i] = r->k1[i];
}

void rk2_step(IntegrationRecord* r)
{
    trial(r, r->h / 2, r->k1, r->slope);
}

void rk4_step(IntegrationRecord* r)
{
    rk4_slope(r);
}

// Each stage builds a direction v and takes its trial at a fraction a of h, so that
// y + a h v = y + h (sum of b k).
double auto_step(IntegrationRecord* r, double* next_h)
{
    const int n = r->n;
    const double* k1 = r->k1;
    double* w0 = r->work[0];
    double* w1 = r->work[1];
    double* w2 = r->work[2];
    double* w3 = r->work[3];
    double h = r->h;
    double taken;
    for (;;) {
        taken = h;
        double errmax = 1e-100;
        for (int i = 0; i < n; ++i)
            w0[i] = (0.2 * k1[i]) * 5.0;
        trial(r, 0.2 * taken, w0, w0);  // k2
        for (int i = 0; i < n; ++i)
            w1[i] = (0.225 * w0[i] + 0.075 * k1[i]) * 3.3333333333333335;
        trial(r, 0.3 * taken, w1, w1);  // k3
        for (int i = 0; i < n; ++i)
            w2[i] = (1.2 * w1[i] - 0.9 * w0[i] + 0.3 * k1[i]) * 1.6666666666666667;
        trial(r, 0.6 * taken, w2, w2);  // k4
        for (int i = 0; i < n; ++i)
            w3[i] = 1.2962962962962963 * w2[i] - 0.2037037037037037 * k1[i] - 2.5925925925925926 * w1[i] +
                    2.5 * w0[i];
        trial(r, taken, w3, w3);  // k5
        for (int i = 0; i < n; ++i)
            w0[i] = (0.029495804398148147 * k1[i] + 0.40034541377314814 * w2[i] + 0.061767578125 * w3[i] +
                     0.041594328703703706 * w1[i] + 0.341796875 * w0[i]) *
                    1.1428571428571428;
        trial(r, 0.875 * taken, w0, w0);  // k6; k2 is no longer needed
        for (int i = 0; i < n; ++i) {
            double e = std::fabs(0.004293774801587311 * k1[i] + 0.019321986607142856 * w3[i] +
                                 0.034155026830808066 * w2[i] - 0.03910220214568039 * w0[i] -
                                 0.018668586093857853 * w1[i]);
            e = scaled_error(r, i, e);
            if (e > errmax)  // a NaN error is not taken
                errmax = e;
        }
        double err = errmax * taken;
        h = clamp_step(r, bounded(0.99 * std::pow(r->tolerance / err, 0.2), 0.1, 10.0) * taken);
        if (accept(r, err, taken))
            break;
    }
    // The fifth-order solution.
    for (int i = 0; i < n; ++i)
        r->slope[i] = 0.2891022021456804 * w0[i] + 0.09788359788359788 * k1[i] + 0.21043771043771045 * w2[i] +
                      0.4025764895330113 * w1[i];
    *next_h = h;
    return taken;
}

// The parameter set with gamma = 1/2; every stage vector g is scaled by 1/h, so the
// stages solve with A = 2 I - h J.
double rosenbrock_step(IntegrationRecord* r, double* next_h)
{
    const int n = r->n;
    const double* k1 = r->k1;
    double* w0 = r->work[0];
    double* w1 = r->work[1];
    double* w2 = r->work[2];
    double* w3 = r->work[3];
    double** J = r->lu[0];
    double** A = r->lu[1];
    imc_jacobian(r, J);  // once per call, also for retries
    double h = r->h;
    double taken;
    for (;;) {
        taken = h;
        double errmax = 1e-100;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                A[i][j] = -taken * J[i][j];
            A[i][i] += 2.0;
        }
        imc_lu_decomp(A, w1, n);
        for (int i = 0; i < n; ++i)  // g1
            w0[i] = k1[i];
        imc_lu_solve(A, w0, n);
        for (int i = 0; i < n; ++i)  // g2
            w1[i] = 2 * w0[i];
        trial(r, taken, w1, w1);
        for (int i = 0; i < n; ++i)
            w1[i] = w1[i] - 8.0 * w0[i];
        imc_lu_solve(A, w1, n);
        for (int i = 0; i < n; ++i)  // f3
            w3[i] = (0.24 * w1[i] + 1.92 * w0[i]) * 1.6666666666666667;
        trial(r, 0.6 * taken, w3, w3);
        for (int i = 0; i < n; ++i)  // g3
            w2[i] = 14.88 * w0[i] + w3[i] + 2.4 * w1[i];
        imc_lu_solve(A, w2, n);
        for (int i = 0; i < n; ++i)  // g4
            w3[i] = w3[i] - (0.4 * w2[i] + 0.432 * w1[i] + 0.896 * w0[i]);
        imc_lu_solve(A, w3, n);
        for (int i = 0; i < n; ++i) {
            double e = std::fabs(0.19444444444444445 * w1[i] + 1.1574074074074074 * w3[i] +
                                 0.3148148148148148 * w0[i]);
            e = scaled_error(r, i, e);
            if (e > errmax)
                errmax = e;
        }
        double err = errmax * taken;
        h = clamp_step(r, bounded(0.99 * std::sqrt(std::sqrt(r->tolerance / err)), 0.5, 2.0) * taken);
        if (accept(r, err, taken))
            break;
    }
    for (int i = 0; i < n; ++i)
        r->slope[i] = 2.111111111111111 * w0[i] + 0.5 * w1[i] + 0.23148148148148148 * w2[i] +
                      1.1574074074074074 * w3[i];
    *next_h = h;
    return taken;
}

// The engine's method list, built when the library loads, starts with the built-ins.
// ORDER IMETH: positions fixed by the IMETH_ constants of engine/imethods.h; the model's default
// method is rk4.
extern const PLUGIN_IMETH builtin_imeth_list[] = {
    {"euler", "Euler's Method", euler_step, nullptr, 0, 0, 0},
    {"rk2", "Runge-Kutta 2", rk2_step, nullptr, 0, 0, 0},
    {"rk4", "Runge-Kutta 4", rk4_step, nullptr, 3, 0, 0},
    {"auto", "Auto-stepsize", nullptr, auto_step, 4, 0, IMETH_STATE_TABLE},
    {"stiff", "Rosenbrock (stiff)", nullptr, rosenbrock_step, 4, 2, IMETH_STATE_TABLE},
};
static_assert(sizeof(builtin_imeth_list) / sizeof(builtin_imeth_list[0]) == IMETH_BUILTIN_COUNT,
              "one record per built-in method");

model_IMethList model_iml(builtin_imeth_list, IMETH_BUILTIN_COUNT);
model_IMethList& model::iml = model_iml;
