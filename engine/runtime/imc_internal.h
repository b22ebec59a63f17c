// What the method support and the integration record need from the model: its ops table.
#pragma once

#include "engine/model.h"
#include "modelfn.h"

// imc_trial_step for k equal to out (or null), or a model without its table: evaluates from
// a copy of k; "internal error" without a table.
void imc_trial_from_copy(model* m, const double* k, double* out, double h);
// imc_trial_step as the built-in methods call it: one call to the model when k is not out,
// straight into the generated function when the model runs its code.
inline void imc_trial(model* m, const double* k, double* out, double h)
{
    if (k != out && m && m->ops)
        model_trial(*m, h, k, out);
    else
        imc_trial_from_copy(m, k, out, h);
}
