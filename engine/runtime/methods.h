// The five built-in integration methods (cdecl, as PLUGIN_IMETH records call them).
#pragma once

#include "engine/plugin.h"
#include "imc_internal.h"

void euler_step(IntegrationRecord* r);
void rk2_step(IntegrationRecord* r);
void rk4_step(IntegrationRecord* r);
double auto_step(IntegrationRecord* r, double* next_h);
double rosenbrock_step(IntegrationRecord* r, double* next_h);

// The body of rk4_step, which the fixed-step loop also runs in place of the call.
inline void rk4_slope(IntegrationRecord* r)
{
    const double h = r->h;
    const double* k1 = r->k1;
    double* w0 = r->work[0];
    double* w1 = r->work[1];
    double* w2 = r->work[2];
    imc_trial(r->m, k1, w0, h / 2);
    imc_trial(r->m, w0, w1, h / 2);
    imc_trial(r->m, w1, w2, h);
    for (int i = 0; i < r->n; ++i)
        r->slope[i] = (2 * (w1[i] + w0[i]) + k1[i] + w2[i]) * 0.16666666666666666;
}
