// The model's four functions as the run-time calls them, generated or interpreted.
#pragma once

#include "interp.h"
#include "engine/model.h"
#include "modelgen.h"

// With the fast-execution flag set the generated functions run, else the interpreter.

inline bool model_fast(const model& m, const code_ref& f) { return m.fast_execution && f.code; }

// Initialisation; returns the state size, which the model keeps.
inline int model_init_fn(model& m) { return model_fast(m, m.init_fn) ? call_init_code(m) : interp_init(m); }
// Derivatives at the committed state into out.
inline void model_derivs_fn(model& m, double* out)
{
    if (model_fast(m, m.deriv_fn))
        call_deriv_code(m, out);
    else
        interp_derivs(m, out);
}
// Derivatives at y + h * k into out; k is not out.
inline void model_trial_fn(model& m, double h, const double* k, double* out)
{
    if (model_fast(m, m.trial_fn))
        call_trial_code(m, h, k, out);
    else
        interp_trial_step(m, h, k, out);
}
// Commits the step; false for a rejected custom-DT step.
inline bool model_step_fn(model& m, double h, const double* slope, double* k)
{
    return model_fast(m, m.step_fn) ? call_step_code(m, h, slope, k) : interp_step(m, h, slope, k);
}
// The address of every state element, in derivative-vector order.
void model_state_table(model& m, double** table);
