// Nodes with per-run state: construction, resolution, state records, graph and dataset lookups.
#include "pnode.h"

#include <cstdint>
#include <limits>
#include <new>

#include "arrays.h"
#include "bstate.h"
#include "engine/fpmath.h"
#include "engine/model.h"
#include "symref.h"
#include "engine/xerr.h"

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

// The state size is copied so that both nodes step through the records with the same stride. The
// shared node must outlive this one, which reads the array through it.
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
    // With three arguments and an nstep of 1, the first goes to step_args and the other two to
    // init_args. An nstep beyond the argument count just leaves init_args empty.
    const size_t n = nstep < 0 ? args.size() : static_cast<size_t>(nstep);
    for (size_t i = 0; i < args.size(); ++i)
        (i < n ? step_args : init_args).push_back(std::move(args[i]));
}

fpanode::~fpanode() { release_states(); }

// Run by the destructor and before each new allocation. Clearing the pointer and the count makes a
// repeated call harmless.
void fpanode::release_states()
{
    // A node that shares another's records never frees them; their owner does.
    if (!shared) {
        // The callback has to see every record before the array goes, since a record may hold
        // resources that deleting raw bytes would not release.
        if (free_cb)
            for (int i = 0; i < element_count; ++i)
                free_cb(states + static_cast<size_t>(i) * state_size);
        delete[] states;
    }
    states = nullptr;
    element_count = 0;
}

// An argument that the node does not own is a second use of a tree it holds elsewhere (delay's
// x and TIME): resolving it again would register the stateful nodes inside it twice.
void fpanode::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    // Without the persistent list the node would never be prepared, and without the model it could
    // not find the current element.
    if (!m || !pers)
        error(no_context);
    for (eholder& e : step_args)
        if (e.owned)
            e->resolve(m, deps, pers, defining);
    for (eholder& e : init_args)
        if (e.owned)
            e->resolve(m, deps, pers, defining);
    // The owned arguments are resolved first, so stateful nodes nested in them stand ahead of this
    // one in the list.
    pers->push_back(this);
    this->m = m;
}

bool fpanode::collect_deps(std::vector<symbol*>& deps)
{
    // Init arguments are left out because a step does not evaluate them. Borrowed step arguments
    // do count here, unlike in resolve, since the step reads their values too.
    for (eholder& e : step_args)
        e->collect_deps(deps);
    return true;
}

void fpanode::collect_refs(std::vector<inode*>& refs)
{
    // Borrowed trees are skipped, so their references are not gathered a second time through this
    // node.
    for (eholder& e : step_args)
        if (e.owned)
            e->collect_refs(refs);
    for (eholder& e : init_args)
        if (e.owned)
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
    // Records of the previous run are released while element_count still tells how many there are.
    release_states();
    // With no elements the array stays null, and current_state then raises an error instead of
    // handing out a record.
    if (n < 1)
        return;
    // Computed in 64 bits so that a 32-bit size cannot wrap: 70000 records of 65536 bytes need
    // 4587520000 bytes, which would otherwise become a far too small array.
    const uint64_t bytes = static_cast<uint64_t>(n) * static_cast<uint64_t>(state_size);
    if (bytes > SIZE_MAX)
        throw std::bad_alloc();
    // Zero-filled, so that a free callback meets a record the run never initialised (a run
    // that failed between preparation and initialisation) as an empty one.
    states = new char[static_cast<size_t>(bytes)]();
    // Set only once the allocation has succeeded, so a failed one leaves the node empty and
    // consistent.
    element_count = n;
}

void* fpanode::current_state()
{
    // A sharing node checks the element against the owner's count, because that is the size of the
    // array it indexes. The array is looked up at each call, as every prepare replaces it.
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
        // The limit keeps the arguments within v and within the callback forms handled below.
        if (init_args.size() > 3)
            error("internal error");
        double v[3];
        for (size_t i = 0; i < init_args.size(); ++i)
            v[i] = init_args[i]->eval();
        void* s = current_state();
        // The stored pointer has a generic type, and calling it is defined only after a cast back
        // to the callback's real signature. The argument count selects that signature, so it must
        // match the callback given at construction.
        switch (init_args.size()) {
        case 0: reinterpret_cast<fp_call0>(init_cb)(s); break;
        case 1: reinterpret_cast<fp_call1>(init_cb)(s, v[0]); break;
        case 2: reinterpret_cast<fp_call2>(init_cb)(s, v[0], v[1]); break;
        default: reinterpret_cast<fp_call3>(init_cb)(s, v[0], v[1], v[2]); break;
        }
        // Checked before the step, which must not work on a record whose initialisation failed.
        rethrow_callback_failure();
    }
    // Gives the node a value for the first step already. The call is virtual, so a query, which
    // has no init callback, computes its value through its own override.
    step();
}

void fpanode::step()
{
    // Without a step callback the record keeps what the init callback wrote.
    if (!step_cb)
        return;
    // The array form has no limit on the number of arguments, unlike the fixed forms below, which
    // end at four.
    if (variadic) {
        std::vector<double> v;
        v.reserve(step_args.size());
        for (eholder& e : step_args)
            v.push_back(e->eval());
        reinterpret_cast<fp_callv>(step_cb)(current_state(), static_cast<int>(v.size()), v.data());
        rethrow_callback_failure();
        return;
    }
    if (step_args.size() > 4)
        error("internal error");
    double v[4];
    // All arguments are evaluated, in order, before the callback changes the record.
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
    rethrow_callback_failure();
}

// ---- fpbnode

fpbnode::fpbnode(int start, int length, std::vector<eholder>& args, int state_size)
    : fpanode(start, length, args, static_cast<int>(args.size()), state_size, nullptr, nullptr, nullptr),
      target_sym(nullptr), target(nullptr), eval_fn(nullptr)
{
}

void fpbnode::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    // The order matters: binding reads the symbol of the resolved reference, and check_arg needs
    // the bound target. The target is null when the first argument is no reference or its
    // definition is not a stateful node, so check_arg has to handle that.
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
    // Registered although it has no record per element: the list is also how prepare gets called
    // at the start of a run.
    pers->push_back(this);
}

double gnode::eval() { return interp(a->eval()); }

// The points belong to the node, so nothing is fetched. The element count is unused, as one
// interpolator serves all elements.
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

// Fetching here rather than in resolve lets a run use the dataset the host holds at that time. The
// name is passed with its leading "#".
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
    // Evaluated in a statement of its own so that x comes before y; C++ leaves the order of call
    // arguments open.
    const double x = a->eval();
    return interp(x, b->eval());
}

void d2node::prepare(int) { interp.attach(fetch_matrix(client, name)); }

// ---- Model side

// The element counter word of the model's run-time data block.
int fpanode::current_element() const
{
    // The model is set by resolve, so a node that was never resolved ends here.
    if (!m)
        throw xerr("internal error");
    return m->data->element;
}

void fpbnode::bind_target()
{
    // An earlier binding is dropped first; otherwise resolving again would append the index
    // expressions a second time.
    target_sym = nullptr;
    target = nullptr;
    target_index.clear();
    auto* ref = step_args.empty() ? nullptr : dynamic_cast<inode*>(step_args[0].get());
    if (!ref || !ref->sym)
        return;
    // Set even if the definition turns out not to be stateful. In that case target stays null and
    // step refuses to run.
    target_sym = ref->sym;
    target = dynamic_cast<fpanode*>(target_sym->definition());
    // Only pointers are kept; the reference in step_args owns the index trees and must stay in
    // place as long as they are used.
    if (auto* element = dynamic_cast<ixnode*>(ref))
        for (eholder& e : element->index)
            target_index.push_back(e.get());
}

int32_t part_ordinal(const array_header* h, int32_t dims, int32_t part, uint32_t position) noexcept
{
    // The size is in bytes and an element takes eight. The position is unsigned, so this one test
    // bounds it on both sides.
    if (position >= static_cast<uint32_t>(h->size) / 8u)
        return -1;
    const array_dim* dim = array_dims(const_cast<array_header*>(h));
    const part_dim* pd = part_dims(array_part(const_cast<array_header*>(h), dims, part));
    // The offsets of the position along each dimension, the last varying fastest.
    int64_t offset[3] = {0, 0, 0};
    uint32_t rest = position;
    // With extents 3 and 4, position 6 gives offset 6 % 4 = 2 in the last dimension and 6 / 4 = 1
    // in the first.
    for (int d = dims - 1; d >= 0; --d) {
        const uint32_t extent = static_cast<uint32_t>(dim[d].extent);
        offset[d] = rest % extent;
        rest /= extent;
    }
    // The walk runs each ranged dimension from its start in its direction, outermost first.
    int64_t ordinal = 0;
    for (int d = 0; d < dims; ++d) {
        const int64_t index = static_cast<int64_t>(dim[d].low) + offset[d];
        // A step of 0 marks a dimension fixed at one index. It must match exactly and adds no
        // factor to the ordinal.
        if (pd[d].step == 0) {
            if (index != pd[d].start)
                return -1;
            continue;
        }
        // The end is exclusive, and a step of -1 turns a descending range into a rising count.
        // From 5 to 2 by -1 the count is 3, for the indexes 5, 4 and 3, and index 4 lies at 1.
        const int64_t along = (index - pd[d].start) * pd[d].step;
        const int64_t count = (static_cast<int64_t>(pd[d].end) - pd[d].start) * pd[d].step;
        if (along < 0 || along >= count)
            return -1;
        // Each further dimension scales what came before: with counts 3 and 4, distances 1 and 2
        // give 1 * 4 + 2 = 6.
        ordinal = ordinal * count + along;
    }
    return static_cast<int32_t>(ordinal);
}

void fpbnode::step()
{
    if (!target_sym || !target)
        error("internal error");
    // The target's records are numbered in the walk order of its definition, the first part.
    int32_t ordinal = 0;
    // A scalar target has a single record, so ordinal 0 stands. For an array the indexes are
    // evaluated at every step, so the element asked for may change during a run.
    if (target_sym->is_array()) {
        int32_t rounded[3] = {0, 0, 0};
        const size_t n = target_index.size() < 3 ? target_index.size() : 3;
        for (size_t d = 0; d < n; ++d)
            rounded[d] = round_int(target_index[d]->eval());
        const auto* h = reinterpret_cast<const array_header*>(target_sym->slot());
        ordinal = part_ordinal(h, target_sym->dimensions, 0, element_position(h, static_cast<int>(n), rounded));
    }
    double value;
    // Covers both an element the first part does not define (-1) and a target with too few
    // records. The query's other arguments are not evaluated then.
    if (ordinal < 0 || ordinal >= target->element_count) {
        value = outside_array();
    } else {
        // The first argument is the reference itself and is not counted; the evaluation functions
        // take one or two values after the record.
        const size_t further = step_args.size() - 1;
        if (further < 1 || further > 2)
            error("internal error");
        double v[2] = {0, 0};
        for (size_t i = 0; i < further; ++i)
            v[i] = step_args[i + 1]->eval();
        // The stride is the target's state size, not this node's, and state_cell finds the right
        // array even if the target shares another node's records.
        void* record = *target->state_cell() + static_cast<size_t>(ordinal) * target->state_size;
        auto* fn = reinterpret_cast<void (*)()>(eval_fn);
        value = further == 1 ? reinterpret_cast<fp_query1>(fn)(record, v[0])
                             : reinterpret_cast<fp_query2>(fn)(record, v[0], v[1]);
        rethrow_callback_failure();
    }
    *static_cast<double*>(current_state()) = value;
}

namespace {
ModelClient* client_of(model* m) { return m->client; }
// The host raises its own error for a missing dataset or one of the other kind.
RCPtr<XYDataset> fetch_vector(ModelClient* client, const std::string& name) { return client->getXYDataset(name); }
RCPtr<XYZDataset> fetch_matrix(ModelClient* client, const std::string& name) { return client->getXYZDataset(name); }
}
