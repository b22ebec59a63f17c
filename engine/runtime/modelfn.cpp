// Dispatch of the model functions, and the model side of the method support (imc_ hooks).
#include "modelfn.h"

#include "imc_internal.h"
#include "interp.h"
#include "modelgen.h"

void model_state_table(model& m, double** table)
{
    for (symbol& s : m.symbols) {
        if (!s.has(SK_RESERVOIR))
            continue;
        double* v = s.values();
        for (int i = 0, n = s.element_count(); i < n; ++i)
            *table++ = v + i;
    }
}

namespace {

void trial_hook(model* m, const double* k, double* out, double h) { model_trial_fn(*m, h, k, out); }
int state_size_hook(const model* m) { return m->state_size; }
void state_table_hook(model* m, double** table) { model_state_table(*m, table); }
void derivs_hook(model* m, double* out) { model_derivs_fn(*m, out); }

// The method support reaches the model through these from the moment the library is loaded.
struct install_hooks {
    install_hooks()
    {
        imc_trial_hook = trial_hook;
        imc_state_size_hook = state_size_hook;
        imc_state_table_hook = state_table_hook;
        imc_derivs_hook = derivs_hook;
    }
} installed;

}
