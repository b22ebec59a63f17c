// Model interpreter: the four model functions by evaluating the expression trees, groups and net flow.
#include "interp.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "arrays.h"
#include "engine/fpmath.h"
#include "pnode.h"
#include "roots.h"
#include "engine/xerr.h"
#include "groups.h"

namespace {

scalar_slot* sslot(const symbol& s) { return reinterpret_cast<scalar_slot*>(s.slot()); }
array_header* aslot(const symbol& s) { return reinterpret_cast<array_header*>(s.slot()); }

// The floating-point unit's "equal to zero": a NaN counts as zero.
bool is_zero(double x) { return x == 0 || std::isnan(x); }

// Sets the trial-mode flag and puts the previous value back when it goes.
class trial_mode_as {
public:
    trial_mode_as(model& m, int32_t mode) : m(m), saved(m.trial_mode) { m.trial_mode = mode; }
    ~trial_mode_as() { m.trial_mode = saved; }
    trial_mode_as(const trial_mode_as&) = delete;
    trial_mode_as& operator=(const trial_mode_as&) = delete;

private:
    model& m;
    int32_t saved;
};

// A symbol's LIMIT values, evaluated once for all its values.
struct clamps {
    explicit clamps(const symbol& s)
        : has_upper(static_cast<bool>(s.upper)), has_lower(static_cast<bool>(s.lower))
    {
        // Upper first, as the generated code does.
        upper = has_upper ? s.upper->eval() : 0;
        lower = has_lower ? s.lower->eval() : 0;
    }
    double operator()(double v) const
    {
        if (has_lower && lower > v)
            v = lower;
        if (has_upper && !(upper >= v))
            v = upper;
        return v;
    }

    bool has_upper, has_lower;
    double upper, lower;
};

enum node_action { NODES_NONE, NODES_INIT, NODES_STEP };

void act_on(fpnode* n, node_action act)
{
    if (act == NODES_NONE)
        return;
    auto* a = dynamic_cast<fpanode*>(n);
    if (!a)
        return;
    if (act == NODES_INIT)
        a->init_element();
    else
        a->step();
}

void act_on_all(equation& e, node_action act)
{
    for (fpnode* n : e.pers)
        act_on(n, act);
}

// Leaves the element counter at 0 after a part, also when an evaluation throws.
class element_counter {
public:
    explicit element_counter(data_header* d) : d(d) { d->element = 0; }
    ~element_counter() { d->element = 0; }
    element_counter(const element_counter&) = delete;
    element_counter& operator=(const element_counter&) = delete;

private:
    data_header* d;
};

// Walks the elements of part p of an array: single-index dimensions hold their loop index at
// the part's value, ranged ones run from start towards end, outermost first. Each element
// gets the node action, then (with a destination) its value, clamped when limits are given.
class part_walk {
public:
    part_walk(model& m, symbol& s, int p, equation& e, double* dest, node_action act, const clamps* lim)
        : d(m.data), h(aslot(s)), dims(s.dimensions), pd(part_dims(array_part(h, dims, p))), e(e), dest(dest),
          act(act), lim(lim)
    {
    }

    void run()
    {
        element_counter counter(d);
        for (int k = 0; k < dims; ++k)
            if (pd[k].step == 0)
                d->index[k] = pd[k].start;
        visit(0);
    }

private:
    void visit(int k)
    {
        while (k < dims && pd[k].step == 0)
            ++k;
        if (k == dims) {
            element();
            return;
        }
        // 32-bit wrap-around, as the generated loop has it; end is one past the last index.
        uint32_t i = static_cast<uint32_t>(pd[k].start);
        const uint32_t end = static_cast<uint32_t>(pd[k].end);
        const uint32_t step = static_cast<uint32_t>(pd[k].step);
        do {
            d->index[k] = static_cast<int32_t>(i);
            visit(k + 1);
            i = static_cast<uint32_t>(d->index[k]) + step;
        } while (i != end);
    }

    void element()
    {
        act_on_all(e, act);
        if (dest) {
            double v = e.expr->eval();
            if (lim)
                v = (*lim)(v);
            dest[element_position(h, dims, d->index)] = v;
        }
        ++d->element;
    }

    data_header* d;
    array_header* h;
    int dims;
    part_dim* pd;
    equation& e;
    double* dest;
    node_action act;
    const clamps* lim;
};

void walk_part(model& m, symbol& s, int p, equation& e, double* dest, node_action act, const clamps* lim)
{
    // Without a value to compute, a part without stateful nodes has nothing to do.
    if (!dest && (act == NODES_NONE || e.pers.empty()))
        return;
    part_walk(m, s, p, e, dest, act, lim).run();
}

// The definition parts (the first parts of the array) into dest.
void walk_definitions(model& m, symbol& s, double* dest, node_action act, const clamps* lim)
{
    for (size_t p = 0; p < s.definitions.size(); ++p)
        walk_part(m, s, static_cast<int>(p), s.definitions[p], dest, act, lim);
}

// The rate parts, which follow the definition parts.
void walk_rates(model& m, symbol& s, double* dest, node_action act, const clamps* lim)
{
    const int first = static_cast<int>(s.definitions.size());
    for (size_t r = 0; r < s.rates.size(); ++r)
        walk_part(m, s, first + static_cast<int>(r), s.rates[r], dest, act, lim);
}

int element_count(const symbol& s) { return aslot(s)->size / 8; }

// Prepares the stateful nodes of a scalar equation and gives each its initial step.
void init_scalar_nodes(equation& e)
{
    for (fpnode* n : e.pers) {
        n->prepare(1);
        act_on(n, NODES_INIT);
    }
}

// Prepares the stateful nodes of the parts of a list for their element counts.
void prepare_part_nodes(symbol& s, std::vector<equation>& parts, int first_part)
{
    array_header* h = aslot(s);
    for (size_t r = 0; r < parts.size(); ++r) {
        const int count = array_part(h, s.dimensions, first_part + static_cast<int>(r))->count;
        for (fpnode* n : parts[r].pers)
            n->prepare(count);
    }
}

// A symbol's value at the start of a run.
void init_symbol(model& m, symbol& s)
{
    if (s.has(SK_PARAMETER)) {
        sslot(s)->value = sslot(s)->param;
        return;
    }
    if (s.is_array()) {
        layout_array(s);
        prepare_part_nodes(s, s.definitions, 0);
        const clamps lim(s);
        walk_definitions(m, s, aslot(s)->values, NODES_INIT, &lim);
        return;
    }
    init_scalar_nodes(s.definitions[0]);
    const clamps lim(s);
    sslot(s)->value = lim(s.definition()->eval());
}

// The stateful nodes of a symbol's rate, NEXT or root-finder equations, with their initial steps.
void prepare_rate_nodes(model& m, symbol& s)
{
    if (!s.is_array()) {
        for (equation& e : s.rates)
            init_scalar_nodes(e);
        return;
    }
    prepare_part_nodes(s, s.rates, static_cast<int>(s.definitions.size()));
    walk_rates(m, s, nullptr, NODES_INIT, nullptr);
}

void prepare_group(model& m, root_group& g)
{
    for (symbol* s : g.unknowns)
        init_symbol(m, *s);
    for (symbol* s : g.dependents)
        init_symbol(m, *s);
    for (symbol* s : g.unknowns)
        prepare_rate_nodes(m, *s);
}

// The group's unknowns from x, then its dependents, into the value or (in trial mode) trial slots.
void store_group(model& m, root_group& g, const double* x)
{
    const bool trial = m.trial_mode != 0;
    for (int32_t i = 0; i < g.count; ++i) {
        scalar_slot* slot = sslot(*g.unknowns[static_cast<size_t>(i)]);
        (trial ? slot->next : slot->value) = x[i];
    }
    for (symbol* s : g.dependents) {
        const clamps lim(*s);
        if (s->is_array()) {
            array_header* h = aslot(*s);
            walk_definitions(m, *s, trial ? h->trial : h->values, NODES_NONE, &lim);
        } else {
            scalar_slot* slot = sslot(*s);
            (trial ? slot->next : slot->value) = lim(s->definition()->eval());
        }
    }
}

void group_residual(const double* x, double* out, void* context)
{
    root_group& g = *static_cast<root_group*>(context);
    store_group(*g.owner, g, x);
    for (int32_t i = 0; i < g.count; ++i)
        out[i] = g.unknowns[static_cast<size_t>(i)]->rate()->eval();
}

// Reservoir values y + h * k into dest, clamped; an array from its last element to its first.
void advance_reservoir(const symbol& s, double h, const double* k, const double* y, double* dest)
{
    const clamps lim(s);
    if (!s.is_array()) {
        *dest = lim(k[sslot(s)->deriv_offset / 8] * h + *y);
        return;
    }
    const double* kk = k + aslot(s)->deriv_offset / 8;
    for (int i = element_count(s) - 1; i >= 0; --i)
        dest[i] = lim(kk[i] * h + y[i]);
}

fnode_cond* custom_dt_cond(model& m) { return m.symbols[model::SS_DT].rate()->as_cond(); }

}

int interp_init(model& m)
{
    data_header* d = m.data;
    d->h = 0.0;
    d->deriv = nullptr;
    d->element = 0;
    m.trial_mode = 0;
    for (symbol* s : m.eval_order) {
        if (s->group) {
            prepare_group(m, *s->group);
            interp_solve_group(m, *s->group);
        } else {
            init_symbol(m, *s);
        }
    }
    for (symbol& s : m.symbols)
        if (s.has(SK_RESERVOIR | SK_DIFFERENCE))
            prepare_rate_nodes(m, s);

    // The derivative vector: every reservoir in table order.
    int32_t running = 0;
    for (symbol& s : m.symbols) {
        if (!s.has(SK_RESERVOIR))
            continue;
        if (s.is_array()) {
            aslot(s)->deriv_offset = running;
            running += aslot(s)->size;
        } else {
            sslot(s)->deriv_offset = running;
            running += 8;
        }
    }
    m.state_size = running / 8;
    return m.state_size;
}

void interp_derivs(model& m, double* out)
{
    for (symbol& s : m.symbols) {
        if (!s.has(SK_RESERVOIR))
            continue;
        if (!s.is_array()) {
            *out++ = s.rate()->eval();
            continue;
        }
        // Elements that no rate part names do not change.
        const int n = element_count(s);
        for (int i = 0; i < n; ++i)
            out[i] = 0.0;
        walk_rates(m, s, out, NODES_NONE, nullptr);
        out += n;
    }
}

void interp_trial_step(model& m, double h, const double* k, double* out)
{
    m.data->deriv = const_cast<double*>(k);
    m.data->h = h;
    trial_mode_as trial(m, 1);
    for (symbol* s : m.trial_order) {
        if (s->group) {
            interp_solve_group(m, *s->group);
            continue;
        }
        if (s->has(SK_CONVERTER)) {
            const clamps lim(*s);
            if (s->is_array())
                walk_definitions(m, *s, aslot(*s)->trial, NODES_NONE, &lim);
            else
                sslot(*s)->next = lim(s->definition()->eval());
        } else if (s->has(SK_DIFFERENCE)) {
            // The limits read trial values; the NEXT expression reads the committed ones.
            const clamps lim(*s);
            trial_mode_as committed(m, 0);
            if (s->is_array())
                walk_rates(m, *s, aslot(*s)->trial, NODES_NONE, &lim);
            else
                sslot(*s)->next = lim(s->rate()->eval());
        } else if (s->has(SK_RESERVOIR)) {
            if (s->is_array())
                advance_reservoir(*s, h, k, aslot(*s)->values, aslot(*s)->trial);
            else
                advance_reservoir(*s, h, k, &sslot(*s)->value, &sslot(*s)->next);
        } else {
            throw xerr("internal error");
        }
    }
    interp_derivs(m, out);
}

bool interp_step(model& m, double h, const double* slope, double* k_out)
{
    m.data->deriv = const_cast<double*>(slope);
    m.data->h = h;
    trial_mode_as committed(m, 0);
    fnode_cond* dt = m.custom_dt ? custom_dt_cond(m) : nullptr;
    if (dt && is_zero(dt->a->eval())) {
        // Rejected: only DT changes.
        sslot(m.symbols[model::SS_DT])->value = dt->c->eval();
        return false;
    }

    // Every next value from the old state before any is committed.
    for (size_t i = model::SS_COUNT; i < m.symbols.size(); ++i) {
        symbol& s = m.symbols[i];
        if (!s.has(SK_DIFFERENCE))
            continue;
        if (s.is_array())
            walk_rates(m, s, aslot(s)->trial, NODES_NONE, nullptr);
        else
            sslot(s)->next = s.rate()->eval();
    }

    for (symbol* s : m.step_order) {
        if (s->group) {
            interp_solve_group(m, *s->group);
            continue;
        }
        if (s->has(SK_CONVERTER)) {
            if (s->is_array()) {
                const clamps lim(*s);
                walk_definitions(m, *s, aslot(*s)->values, NODES_STEP, &lim);
            } else {
                act_on_all(s->definitions[0], NODES_STEP);
                const clamps lim(*s);
                sslot(*s)->value = lim(s->definition()->eval());
            }
        } else if (s->has(SK_DIFFERENCE)) {
            const clamps lim(*s);
            if (s->is_array()) {
                array_header* a = aslot(*s);
                for (int i = element_count(*s) - 1; i >= 0; --i)
                    a->values[i] = lim(a->trial[i]);
            } else {
                sslot(*s)->value = lim(sslot(*s)->next);
            }
        } else if (s->has(SK_RESERVOIR)) {
            if (s->is_array())
                advance_reservoir(*s, h, slope, aslot(*s)->values, aslot(*s)->values);
            else
                advance_reservoir(*s, h, slope, &sslot(*s)->value, &sslot(*s)->value);
        } else {
            throw xerr("internal error");
        }
    }

    // The stateful nodes of the rate, NEXT and root-finder equations advance once per step.
    for (size_t i = model::SS_COUNT; i < m.symbols.size(); ++i) {
        symbol& s = m.symbols[i];
        if (s.rates.empty())
            continue;
        if (s.is_array())
            walk_rates(m, s, nullptr, NODES_STEP, nullptr);
        else
            for (equation& e : s.rates)
                act_on_all(e, NODES_STEP);
    }

    interp_derivs(m, k_out);
    if (dt)
        sslot(m.symbols[model::SS_DT])->value = dt->b->eval();
    return true;
}

void interp_solve_group(model& m, root_group& g)
{
    for (int32_t i = 0; i < g.count; ++i) {
        const symbol& s = *g.unknowns[static_cast<size_t>(i)];
        // The committed value starts the search, in trial steps too.
        g.x[i] = sslot(s)->value;
        g.bounds[i][0] = s.lower->eval();
        g.bounds[i][1] = s.upper->eval();
    }
    bool solved;
    {
        fp_env_guard env;
        solved = solve_roots(g.count, g.x, g.bounds, m.symbols[model::SS_ROOTTOL].param(), group_residual, &g);
    }
    if (!solved)
        for (int32_t i = 0; i < g.count; ++i)
            g.x[i] = _nan();   // raises invalid operation, after the saved status is back
    store_group(m, g, g.x);
}

void interp_converters(model& m)
{
    for (symbol* s : m.trial_order) {
        if (s->group || !s->has(SK_CONVERTER))
            continue;
        const clamps lim(*s);
        if (s->is_array())
            walk_definitions(m, *s, aslot(*s)->values, NODES_NONE, &lim);
        else
            sslot(*s)->value = lim(s->definition()->eval());
    }
}

