// A stand-in model for method tests: a small autonomous ODE behind a model's ops table.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "compile_support.h"
#include "imc_internal.h"
#include "engine/plugin.h"

namespace testode {

struct ode;
inline std::map<const model*, ode*>& registry()
{
    static std::map<const model*, ode*> r;
    return r;
}

// y' = f(y), behind the ops table of an empty compiled model, which the methods and the
// integration record see as the model; trial calls are recorded.
struct ode {
    std::vector<double> y;
    std::function<void(const double* y, double* dy)> f;
    std::vector<double> trial_y;
    int trial_calls = 0;
    std::vector<double> trial_h;
    model_ops ops;

    ode();
    ~ode() { registry().erase(host.get()); }
    ode(const ode&) = delete;
    ode& operator=(const ode&) = delete;

    model* as_model()
    {
        host->state_size = size();
        return host.get();
    }
    static ode& of(const model* m) { return *registry().at(m); }
    int size() const { return static_cast<int>(y.size()); }

private:
    std::unique_ptr<model> host = compile_support::compile("");
};

inline void trial_op(model* m, double h, const double* k, double* out)
{
    ode& o = ode::of(m);
    ++o.trial_calls;
    o.trial_h.push_back(h);
    o.trial_y.resize(o.y.size());
    for (int i = 0; i < o.size(); ++i)
        o.trial_y[i] = o.y[i] + h * k[i];
    o.f(o.trial_y.data(), out);
}
inline void state_table_op(model* m, double** table)
{
    ode& o = ode::of(m);
    for (int i = 0; i < o.size(); ++i)
        table[i] = &o.y[i];
}
inline void derivs_op(model* m, double* out)
{
    ode& o = ode::of(m);
    o.f(o.y.data(), out);
}

inline ode::ode() : ops{nullptr, derivs_op, trial_op, nullptr, state_table_op}
{
    registry()[host.get()] = this;
    host->ops = &ops;
}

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
