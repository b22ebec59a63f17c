// Nodes with per-run state: construction, resolution, state records, graph and dataset lookups.
#include "pnode.h"

#include <cstdint>
#include <new>

#include "model.h"
#include "xerr.h"

namespace {
// Model side (see the end of this file).
ModelClient* client_of(model* m);
RCPtr<XYDataset> fetch_vector(ModelClient* client, const std::string& name);
RCPtr<XYZDataset> fetch_matrix(ModelClient* client, const std::string& name);

const char* const no_context = "builtin cannot be used in this context";
}

// ---- fpanode

fpanode::fpanode(int start, int length, int state_size, fp_callback init_cb, fp_callback step_cb, fp_free free_cb)
    : fnode(start, length), init_cb(init_cb), step_cb(step_cb), free_cb(free_cb), state_size(state_size),
      shared(nullptr), states(nullptr), element_count(0), m(nullptr), variadic(false)
{
}

fpanode::fpanode(int start, int length, fpanode* shared, fp_callback init_cb, fp_callback step_cb, fp_free free_cb)
    : fnode(start, length), init_cb(init_cb), step_cb(step_cb), free_cb(free_cb), state_size(shared->state_size),
      shared(shared), states(nullptr), element_count(0), m(nullptr), variadic(false)
{
}

fpanode::fpanode(int start, int length, std::vector<eholder>& args, int nstep, int state_size, fp_callback init_cb,
                 fp_callback step_cb, fp_free free_cb)
    : fnode(start, length), init_cb(init_cb), step_cb(step_cb), free_cb(free_cb), state_size(state_size),
      shared(nullptr), states(nullptr), element_count(0), m(nullptr), variadic(nstep < 0)
{
    const size_t n = nstep < 0 ? args.size() : static_cast<size_t>(nstep);
    for (size_t i = 0; i < args.size(); ++i)
        (i < n ? step_args : init_args).push_back(std::move(args[i]));
}

fpanode::~fpanode() { release_states(); }

void fpanode::release_states()
{
    // A node that shares another's records never frees them; their owner does.
    if (!shared) {
        if (free_cb)
            for (int i = 0; i < element_count; ++i)
                free_cb(states + static_cast<size_t>(i) * state_size);
        delete[] states;
    }
    states = nullptr;
    element_count = 0;
}

void fpanode::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    if (!m || !pers)
        error(no_context);
    for (eholder& e : step_args)
        e->resolve(m, deps, pers, defining);
    for (eholder& e : init_args)
        e->resolve(m, deps, pers, defining);
    pers->push_back(this);
    this->m = m;
}

bool fpanode::collect_deps(std::vector<symbol*>& deps)
{
    for (eholder& e : step_args)
        e->collect_deps(deps);
    return true;
}

void fpanode::collect_refs(std::vector<inode*>& refs)
{
    for (eholder& e : step_args)
        e->collect_refs(refs);
    for (eholder& e : init_args)
        e->collect_refs(refs);
}

void fpanode::prepare(int n)
{
    if (shared) {
        // The records are read through the shared node at every use, so the order in which
        // the two nodes are prepared does not matter.
        element_count = n;
        return;
    }
    release_states();
    if (n < 1)
        return;
    const uint64_t bytes = static_cast<uint64_t>(n) * static_cast<uint64_t>(state_size);
    if (bytes > SIZE_MAX)
        throw std::bad_alloc();
    // Zero-filled, so that a free callback meets a record the run never initialised (a run
    // that failed between preparation and initialisation) as an empty one.
    states = new char[static_cast<size_t>(bytes)]();
    element_count = n;
}

void* fpanode::current_state()
{
    const int e = current_element();
    const int count = shared ? shared->element_count : element_count;
    char* base = *state_cell();
    if (!base || e < 0 || e >= count)
        error("internal error");
    return base + static_cast<size_t>(e) * state_size;
}

double fpanode::eval() { return *static_cast<double*>(current_state()); }

void fpanode::init_element()
{
    if (init_cb) {
        if (init_args.size() > 3)
            error("internal error");
        double v[3];
        for (size_t i = 0; i < init_args.size(); ++i)
            v[i] = init_args[i]->eval();
        void* s = current_state();
        switch (init_args.size()) {
        case 0: reinterpret_cast<fp_call0>(init_cb)(s); break;
        case 1: reinterpret_cast<fp_call1>(init_cb)(s, v[0]); break;
        case 2: reinterpret_cast<fp_call2>(init_cb)(s, v[0], v[1]); break;
        default: reinterpret_cast<fp_call3>(init_cb)(s, v[0], v[1], v[2]); break;
        }
    }
    step();
}

void fpanode::step()
{
    if (!step_cb)
        return;
    if (variadic) {
        std::vector<double> v;
        v.reserve(step_args.size());
        for (eholder& e : step_args)
            v.push_back(e->eval());
        reinterpret_cast<fp_callv>(step_cb)(current_state(), static_cast<int>(v.size()), v.data());
        return;
    }
    if (step_args.size() > 4)
        error("internal error");
    double v[4];
    for (size_t i = 0; i < step_args.size(); ++i)
        v[i] = step_args[i]->eval();
    void* s = current_state();
    switch (step_args.size()) {
    case 0: reinterpret_cast<fp_call0>(step_cb)(s); break;
    case 1: reinterpret_cast<fp_call1>(step_cb)(s, v[0]); break;
    case 2: reinterpret_cast<fp_call2>(step_cb)(s, v[0], v[1]); break;
    case 3: reinterpret_cast<fp_call3>(step_cb)(s, v[0], v[1], v[2]); break;
    default: reinterpret_cast<fp_call4>(step_cb)(s, v[0], v[1], v[2], v[3]); break;
    }
}

// ---- fpbnode

fpbnode::fpbnode(int start, int length, std::vector<eholder>& args, int state_size)
    : fpanode(start, length, args, static_cast<int>(args.size()), state_size, nullptr, nullptr, nullptr),
      target_sym(nullptr), target(nullptr), eval_fn(nullptr)
{
}

void fpbnode::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    fpanode::resolve(m, deps, pers, defining);
    bind_target();
    eval_fn = check_arg(target, step_args.empty() ? nullptr : step_args[0].get());
}

// ---- gnode

gnode::gdata::~gdata() = default;

gnode::gnode(eholder x, std::vector<std::pair<double, double>> points, int start, int length)
    : f1node(std::move(x), start, length), interp(RCPtr<XYDataset>(new gdata(std::move(points))))
{
}

void gnode::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    a->resolve(m, deps, pers, defining);
    if (!pers)
        error(no_context);
    pers->push_back(this);
}

double gnode::eval() { return interp(a->eval()); }

void gnode::prepare(int) { interp.reset(); }

// ---- dnode, d2node

dnode::dnode(eholder x, const std::string& name, int start, int length)
    : f1node(std::move(x), start, length), name(name), client(nullptr)
{
}

void dnode::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    a->resolve(m, deps, pers, defining);
    if (!m || !pers)
        error(no_context);
    pers->push_back(this);
    client = client_of(m);
}

double dnode::eval() { return interp(a->eval()); }

void dnode::prepare(int) { interp.attach(fetch_vector(client, name)); }

d2node::d2node(eholder x, eholder y, const std::string& name, int start, int length)
    : f2node(std::move(x), std::move(y), start, length), name(name), client(nullptr)
{
}

void d2node::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    a->resolve(m, deps, pers, defining);
    b->resolve(m, deps, pers, defining);
    if (!m || !pers)
        error(no_context);
    pers->push_back(this);
    client = client_of(m);
}

double d2node::eval()
{
    const double x = a->eval();
    return interp(x, b->eval());
}

void d2node::prepare(int) { interp.attach(fetch_matrix(client, name)); }

// ---- Model side
//
// The element counter of the run-time data block, the target symbol's definitions and
// extents, and the host's datasets belong to the model. The element queries are internal
// errors until their built-ins come.

// The element counter word of the model's run-time data block.
int fpanode::current_element() const { return m ? m->data->element : -1; }

// Target symbol of the first step argument (an inode), its first definition as the target
// node when it is an fpanode, and for an array target the reference's index expressions.
void fpbnode::bind_target() { throw xerr("internal error"); }

// Element index in the target by the rule of the array references (0 for a scalar); NaN
// when it is not below the target's element count; else eval_fn on the target's record
// with the one or two further step arguments, stored as this node's value.
void fpbnode::step() { throw xerr("internal error"); }

namespace {
ModelClient* client_of(model* m) { return m->client; }
// The host raises its own error for a missing dataset or one of the other kind.
RCPtr<XYDataset> fetch_vector(ModelClient* client, const std::string& name) { return client->getXYDataset(name); }
RCPtr<XYZDataset> fetch_matrix(ModelClient* client, const std::string& name) { return client->getXYZDataset(name); }
}
