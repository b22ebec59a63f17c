// Nodes of the stateless built-ins (math and array functions, min, max, sum, mean, mod, pi, stepsize) and of init.
#include <cstring>

#include "bnode.h"
#include "engine/plugin.h"
#include "bstate.h"
#include "engine/fpmath.h"
#include "engine/model.h"
#include "symref.h"
#include "engine/xerr.h"

namespace {
// Raised by stepsize when it is resolved or evaluated without a model.
const char* const no_context = "builtin cannot be used in this context";
}

// ---- Create operations

enode* builtin_1arg::create(std::vector<eholder>& args, int start, int end) const
{
    // Takes args[0] unchecked, relying on the entry's bounds of exactly one argument. The node
    // stores a length, hence end - start.
    return new fnode_1arg(std::move(args[0]), fn, start, end - start);
}

enode* builtin_inline1::create(std::vector<eholder>& args, int start, int end) const
{
    // Both pointers are needed: eval, inherited from fnode_1arg, calls fn, while emit serves
    // generated code.
    return new fnode_inline1(std::move(args[0]), fn, emit, start, end - start);
}

enode* builtin_plugin::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_plugin(std::move(args), fn, mask, start, end - start);
}

enode* builtin_min::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_min(std::move(args), start, end - start);
}

enode* builtin_max::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_max(std::move(args), start, end - start);
}

enode* builtin_sum::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_sum(std::move(args), start, end - start);
}

enode* builtin_mean::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_mean(std::move(args), start, end - start);
}

enode* builtin_mod::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_mod(std::move(args[0]), std::move(args[1]), start, end - start);
}

enode* builtin_pi::create(std::vector<eholder>&, int start, int end) const { return new fnode_pi(start, end - start); }

enode* builtin_stepsize::create(std::vector<eholder>&, int start, int end) const
{
    return new fnode_stepsize(start, end - start);
}

enode* builtin_init::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_init(args, start, end - start);
}

// ---- One-argument functions

double fnode_1arg::eval() { return fn(a->eval()); }

// ---- Functions of argument slots

fnode_plugin::fnode_plugin(std::vector<eholder> args, plugin_fn fn, uint32_t mask, int start, int length)
    : fvnode(std::move(args), start, length), fn(fn), mask(mask), arrays(this->args.size(), nullptr)
{
}

// Has to run before eval, which reads the array symbols stored here. For a scalar argument
// arrays[i] stays null and the argument resolves as usual.
void fnode_plugin::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    for (size_t i = 0; i < args.size(); ++i) {
        // Mask 5 (binary 101) makes arguments 0 and 2 whole arrays. Arguments from index 32 on
        // have no bit and are treated as scalars.
        if (is_array_arg(i))
            arrays[i] = args[i]->resolve_array(m, deps);
        else
            args[i]->resolve(m, deps, pers, defining);
    }
}

// Fills one slot per argument, left to right, then calls fn once. The slots live only for the
// duration of the call, so fn must not keep their address.
double fnode_plugin::eval()
{
    // At least one slot, so that a function without arguments gets a valid address.
    std::vector<double> slots(args.size() + 1);
    for (size_t i = 0; i < args.size(); ++i) {
        if (!is_array_arg(i)) {
            slots[i] = args[i]->eval();
            continue;
        }
        // Null until resolve has stored the symbol.
        const symbol* s = arrays[i];
        if (!s)
            args[i]->error("symbol not resolved");
        // The trial values while a trial step is evaluated, as every reference reads them.
        const auto* h = reinterpret_cast<const array_header*>(s->slot());
        // Constants and custom DT symbols are read from values even in trial mode.
        const bool trial = s->owner->trial_mode && !s->has(SK_CONSTANT | SK_CUSTOM_DT);
        // The header holds the size in bytes; 80 bytes make 10 elements.
        slots[i] = plugin::array_slot(trial ? h->trial : h->values, h->size / 8);
    }
    return fn(slots.data());
}

// ---- Reductions; each argument is evaluated once, left to right

double fnode_min::eval()
{
    // Seeds the fold with the first argument, so at least one is required. For min(3, 1, 2), r
    // goes 3, 1, 1.
    double r = args[0]->eval();
    for (size_t i = 1; i < args.size(); ++i)
        r = fold_min(r, args[i]->eval());
    return r;
}

double fnode_max::eval()
{
    // As in min, the first argument is read without a count check.
    double r = args[0]->eval();
    for (size_t i = 1; i < args.size(); ++i)
        r = fold_max(r, args[i]->eval());
    return r;
}

double fnode_sum::eval()
{
    // Starting from the first argument instead of 0 returns a single argument unchanged, even
    // -0.0. The order affects rounding: sum(1e16, 1, -1e16) gives 0, but with the last two swapped
    // it gives 1.
    double r = args[0]->eval();
    for (size_t i = 1; i < args.size(); ++i)
        r += args[i]->eval();
    return r;
}

double fnode_mean::eval()
{
    double r = args[0]->eval();
    for (size_t i = 1; i < args.size(); ++i)
        r += args[i]->eval();
    // Divides by the number of arguments, so mean(1, 2, 6) is 9 / 3 = 3.
    return r / static_cast<double>(args.size());
}

double fnode_mod::eval()
{
    // Held in a local because C++ leaves the evaluation order of call arguments open; this way a
    // is evaluated before b.
    const double x = a->eval();
    return bf_mod(x, b->eval());
}

// ---- pi, stepsize

double fnode_pi::eval() { return fpmath::pi(); }

// Adds nothing to deps, as the step size is read from the model and not through a symbol.
void fnode_stepsize::resolve(model* m, std::vector<symbol*>*, std::vector<fpnode*>*, symbol*)
{
    if (!m)
        error(no_context);
    this->m = m;
}

double fnode_stepsize::eval()
{
    if (!m)
        error(no_context);
    // Read afresh on each call, so a step size that changes during the run is followed.
    return m->data->h;
}

// ---- init

fnode_init::fnode_init(std::vector<eholder>& args, int start, int length)
    : fpanode(start, length, args, 0, sizeof(double), reinterpret_cast<fp_callback>(init_store), nullptr, nullptr)
{
}
