// Nodes of step, squarepulse and pulse: values of TIME, read through a hidden reference to the system symbol.
#include "bnode.h"
#include "bstate.h"
#include "engine/model.h"
#include "symref.h"

namespace {

// Raised when a time pattern is resolved, or a pulse evaluated, without a model.
const char* const no_context = "builtin cannot be used in this context";

// By index, so that a renamed TIME is still the one read.
eholder time_reference() { return eholder(new isnode(model::SS_TIME)); }

} // namespace

// ---- step(h, t)

fnode_step::fnode_step(eholder h, eholder t, int start, int length)
    : f2node(std::move(h), std::move(t), start, length), time(time_reference())
{
}

// The base class resolves only h and t; the hidden TIME reference has to be resolved separately
// before eval can read it. The arguments come first, so an error in them is reported before a
// missing model.
void fnode_step::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    f2node::resolve(m, deps, pers, defining);
    if (!m)
        error(no_context);
    time->resolve(m, deps, pers, defining);
}

bool fnode_step::collect_deps(std::vector<symbol*>& deps)
{
    // Both results are stored before they are combined. Written as one || expression, a true
    // result from TIME would skip the second call and lose the symbols that h and t depend on.
    const bool t = time->collect_deps(deps);
    const bool args = f2node::collect_deps(deps);
    return t || args;
}

double fnode_step::eval()
{
    const double h = a->eval();
    const double t = b->eval();
    // h and t are already evaluated at this point, so TIME is read last. The helper takes TIME, t,
    // h, which is not the order of step(h, t).
    return tp_step(time->eval(), t, h);
}

// ---- squarepulse(t, d)

fnode_squarepulse::fnode_squarepulse(eholder t, eholder d, int start, int length)
    : f2node(std::move(t), std::move(d), start, length), time(time_reference())
{
}

void fnode_squarepulse::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    f2node::resolve(m, deps, pers, defining);
    if (!m)
        error(no_context);
    // TIME is not one of the two operands, so the base call above doesn't reach it.
    time->resolve(m, deps, pers, defining);
}

bool fnode_squarepulse::collect_deps(std::vector<symbol*>& deps)
{
    // Collects from TIME and from the operands without short-circuiting, as in step.
    const bool t = time->collect_deps(deps);
    const bool args = f2node::collect_deps(deps);
    return t || args;
}

double fnode_squarepulse::eval()
{
    const double t = a->eval();
    const double d = b->eval();
    // Operands are evaluated in the order t, d, then TIME.
    return tp_squarepulse(time->eval(), t, d);
}

// ---- pulse(v, f, r)

fnode_pulse::fnode_pulse(eholder v, eholder f, eholder r, int start, int length)
    : f3node(std::move(v), std::move(f), std::move(r), start, length), time(time_reference()), m(nullptr)
{
}

void fnode_pulse::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    f3node::resolve(m, deps, pers, defining);
    if (!m)
        error(no_context);
    time->resolve(m, deps, pers, defining);
    // Kept because eval also needs the nominal step data of the model, which the TIME reference
    // doesn't provide.
    this->m = m;
}

bool fnode_pulse::collect_deps(std::vector<symbol*>& deps)
{
    const bool t = time->collect_deps(deps);
    // Runs whatever the first call returned, so that v, f and r always register their symbols.
    const bool args = f3node::collect_deps(deps);
    return t || args;
}

double fnode_pulse::eval()
{
    // m is null until resolve has succeeded.
    if (!m)
        error(no_context);
    // r, TIME, f, then v.
    const double r = c->eval();
    const double T = time->eval();
    // Time relative to f: with f = 5 it is 2 at TIME 7 and -2 at TIME 3, so it is negative before
    // f is reached.
    const double tf = T - b->eval();
    const double v = a->eval();
    return tp_pulse_value(v, r, tf, m->data->nominal);
}

// ---- Create operations

enode* builtin_step::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_step(std::move(args[0]), std::move(args[1]), start, end - start);
}

enode* builtin_squarepulse::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_squarepulse(std::move(args[0]), std::move(args[1]), start, end - start);
}

enode* builtin_pulse::create(std::vector<eholder>& args, int start, int end) const
{
    // v, f and r become operands a, b and c, the names under which eval reads them.
    return new fnode_pulse(std::move(args[0]), std::move(args[1]), std::move(args[2]), start, end - start);
}
