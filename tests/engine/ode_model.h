// A stand-in model for method tests: a small autonomous ODE behind the model-side hooks.
#pragma once

#include <functional>
#include <vector>

#include "imc_internal.h"
#include "engine/plugin.h"

namespace testode {

// y' = f(y). The hooks see it as the model; trial calls are recorded.
struct ode {
    std::vector<double> y;
    std::function<void(const double* y, double* dy)> f;
    std::vector<double> trial_y;
    int trial_calls = 0;
    std::vector<double> trial_h;

    model* as_model() { return reinterpret_cast<model*>(this); }
    static ode& of(model* m) { return *reinterpret_cast<ode*>(m); }
    static const ode& of(const model* m) { return *reinterpret_cast<const ode*>(m); }
    int size() const { return static_cast<int>(y.size()); }
};

inline void trial_hook(model* m, const double* k, double* out, double h)
{
    ode& o = ode::of(m);
    ++o.trial_calls;
    o.trial_h.push_back(h);
    o.trial_y.resize(o.y.size());
    for (int i = 0; i < o.size(); ++i)
        o.trial_y[i] = o.y[i] + h * k[i];
    o.f(o.trial_y.data(), out);
}
inline int state_size_hook(const model* m) { return ode::of(m).size(); }
inline void state_table_hook(model* m, double** table)
{
    ode& o = ode::of(m);
    for (int i = 0; i < o.size(); ++i)
        table[i] = &o.y[i];
}
inline void derivs_hook(model* m, double* out)
{
    ode& o = ode::of(m);
    o.f(o.y.data(), out);
}

// Installs the hooks for one test and puts back the model's own afterwards.
struct hooks {
    hooks()
        : trial(imc_trial_hook), state_size(imc_state_size_hook), state_table(imc_state_table_hook),
          derivs(imc_derivs_hook)
    {
        imc_trial_hook = trial_hook;
        imc_state_size_hook = state_size_hook;
        imc_state_table_hook = state_table_hook;
        imc_derivs_hook = derivs_hook;
    }
    ~hooks()
    {
        imc_trial_hook = trial;
        imc_state_size_hook = state_size;
        imc_state_table_hook = state_table;
        imc_derivs_hook = derivs;
    }
    hooks(const hooks&) = delete;
    hooks& operator=(const hooks&) = delete;

    decltype(imc_trial_hook) trial;
    decltype(imc_state_size_hook) state_size;
    decltype(imc_state_table_hook) state_table;
    decltype(imc_derivs_hook) derivs;
};

// What the model's step function does after a method: y += taken * slope, new k1.
inline void commit(ode& o, IntegrationRecord& r, double taken)
{
    for (int i = 0; i < o.size(); ++i)
        o.y[i] += taken * r.slope[i];
    o.f(o.y.data(), r.k1);
}

// Fixed steps of h from the current state.
inline void run_fixed(ode& o, const PLUGIN_IMETH& meth, double h, int steps)
{
    IntegrationRecord r(o.as_model(), &meth);
    r.h = h;
    for (int s = 0; s < steps; ++s) {
        meth.fixed_step(&r);
        commit(o, r, h);
    }
}

struct var_settings {
    double dtmin = 1e-6;
    double dtmax = 1.0;
    double tolerance = 0.01;
};

// The variable-step loop over a time span: first step proposed at DTMIN, the last one
// shortened to end at the span; returns the steps taken.
inline std::vector<double> run_variable(ode& o, const PLUGIN_IMETH& meth, double span, const var_settings& s)
{
    std::vector<double> taken_steps;
    IntegrationRecord r(o.as_model(), &meth);
    r.h = s.dtmin;
    r.dtmin = s.dtmin;
    r.dtmax = s.dtmax;
    r.tolerance = s.tolerance;
    double remaining = span;
    while (remaining > 0) {
        if (r.h > remaining)
            r.h = remaining;
        double taken = meth.variable_step(&r, &r.h);
        commit(o, r, taken);
        taken_steps.push_back(taken);
        remaining -= taken;
    }
    return taken_steps;
}

}  // namespace testode
