// What the method support and the integration record need from the model (set by the model side).
#pragma once

class model;

// Derivatives at y + h * k into out (generated trial function or interpreted trial step).
// Called with k distinct from out.
extern void (*imc_trial_hook)(model* m, const double* k, double* out, double h);
// The model's state size: elements of the derivative vector.
extern int (*imc_state_size_hook)(const model* m);
// Address of every state element, in derivative-vector order, into table.
extern void (*imc_state_table_hook)(model* m, double** table);
// Derivatives at the committed state into out (generated or interpreted).
extern void (*imc_derivs_hook)(model* m, double* out);

// imc_trial_step for k equal to out (or null): evaluates from a copy of k.
void imc_trial_from_copy(model* m, const double* k, double* out, double h);
// imc_trial_step as the built-in methods call it: straight to the model when k is not out.
inline void imc_trial(model* m, const double* k, double* out, double h)
{
    if (k != out && imc_trial_hook && imc_state_size_hook)
        imc_trial_hook(m, k, out, h);
    else
        imc_trial_from_copy(m, k, out, h);
}
