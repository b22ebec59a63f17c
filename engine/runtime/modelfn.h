// The model's functions as the run-time calls them: one constant table per way of evaluating.
#pragma once

#include "engine/model.h"
#include "modelgen.h"

// ORDER FUNCTIONS: initialisation, derivatives, trial step, step (as the generator makes them).
struct model_ops {
    // Initialisation; returns the state size, which the model keeps.
    int (*init)(model* m);
    // Derivatives at the committed state into out.
    void (*derivs)(model* m, double* out);
    // Derivatives at y + h * k into out; k is not out. The committed state stays.
    void (*trial)(model* m, double h, const double* k, double* out);
    // Commits the step; false for a rejected custom-DT step.
    bool (*step)(model* m, double h, const double* slope, double* k);
    // The address of every state element, in derivative-vector order.
    void (*state_table)(model* m, double** table);
};

// A double passed on through the x87, so that the compiler writes the argument slot with one
// 64-bit store. Copied as two 32-bit halves, the slot would stall the 64-bit load of it that
// the callee (generated code first of all) makes at once.
inline double through_x87(double v)
{
    __asm__("" : "+t"(v));
    return v;
}

// The generated functions (each rethrows what a run-time function called by the code
// recorded) and the interpreter.
extern const model_ops generated_ops;
extern const model_ops interpreted_ops;

// The table a run of the model uses: the generated one when fast execution is set and the
// model has its code.
inline const model_ops* model_ops_for(const model& m)
{
    return m.fast_execution && m.trial_fn.code ? &generated_ops : &interpreted_ops;
}

// The trial step and the step as the methods and the run loops call them: one call, straight
// into the generated function when the model runs its code. k is not out.
inline void model_trial(model& m, double h, const double* k, double* out)
{
    if (m.ops == &generated_ops)
        call_trial_code(m, through_x87(h), k, out);
    else
        m.ops->trial(&m, h, k, out);
}
inline bool model_step(model& m, double h, const double* slope, double* k)
{
    if (m.ops == &generated_ops)
        return call_step_code(m, through_x87(h), slope, k);
    return m.ops->step(&m, h, slope, k);
}

// The address of every state element, in derivative-vector order.
void model_state_table(model& m, double** table);
