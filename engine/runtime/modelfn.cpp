// The two tables of model functions: generated code and the interpreter.
#include "modelfn.h"

#include "interp.h"
#include "modelgen.h"

// Offers the model's functions through two tables with the same signatures, one running generated
// code and one the interpreter, so callers can switch by changing a pointer. Both tables share one
// function for listing the state addresses.
void model_state_table(model& m, double** table)
{
    for (symbol& s : m.symbols) {
        if (!s.has(SK_RESERVOIR))
            continue;
        // Addresses, not copies: a scalar reservoir followed by a three-element array fills entry
        // 0, then 1 to 3.
        double* v = s.values();
        for (int i = 0, n = s.element_count(); i < n; ++i)
            *table++ = v + i;
    }
}

namespace {

int gen_init(model* m) { return call_init_code(*m); }
void gen_derivs(model* m, double* out) { call_deriv_code(*m, out); }
void gen_trial(model* m, double h, const double* k, double* out) { call_trial_code(*m, through_x87(h), k, out); }
bool gen_step(model* m, double h, const double* slope, double* k)
{
    return call_step_code(*m, through_x87(h), slope, k);
}

int interp_init_op(model* m) { return interp_init(*m); }
void interp_derivs_op(model* m, double* out) { interp_derivs(*m, out); }
void interp_trial_op(model* m, double h, const double* k, double* out) { interp_trial_step(*m, h, k, out); }
bool interp_step_op(model* m, double h, const double* slope, double* k) { return interp_step(*m, h, slope, k); }

void state_table_op(model* m, double** table) { model_state_table(*m, table); }

}  // namespace

// The inline callers compare against this table's address to reach generated code directly; a copy
// would take the indirect call.
const model_ops generated_ops = {gen_init, gen_derivs, gen_trial, gen_step, state_table_op};
const model_ops interpreted_ops = {interp_init_op, interp_derivs_op, interp_trial_op, interp_step_op, state_table_op};
