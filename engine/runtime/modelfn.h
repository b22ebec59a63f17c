// The model's four functions as the run-time calls them, generated or interpreted.
#pragma once

#include "model.h"

// Until the code generator makes the generated functions, every call interprets, whatever
// the fast-execution flag says.

// Initialisation; returns the state size, which the model keeps.
int model_init_fn(model& m);
// Derivatives at the committed state into out.
void model_derivs_fn(model& m, double* out);
// Derivatives at y + h * k into out; k is not out.
void model_trial_fn(model& m, double h, const double* k, double* out);
// Commits the step; false for a rejected custom-DT step.
bool model_step_fn(model& m, double h, const double* slope, double* k);
// The address of every state element, in derivative-vector order.
void model_state_table(model& m, double** table);
