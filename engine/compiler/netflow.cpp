// The net-flow node: resolution to a reservoir and interpreted evaluation.
#include "netflow.h"

#include "bfentry.h"
#include "arrays.h"
#include "engine/fpmath.h"
#include "engine/symbol.h"
#include "symref.h"
#include "engine/xerr.h"

enode* builtin_netflow::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_netflow(std::move(args[0]), start, end - start);
}

namespace {
// Reported at the argument, without a name in front.
[[noreturn]] void argument_error(const enode* arg, const char* message)
{
    if (arg->start >= 0)
        throw xerr_parse(message, arg->start, arg->length);
    throw xerr(message);
}
}

void fnode_netflow::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    a->resolve(m, deps, pers, defining);
    // A whole array has already been refused by its reference ("must use indexing").
    auto* ref = dynamic_cast<inode*>(a.get());
    if (!ref || !ref->sym || !ref->sym->has(SK_RESERVOIR))
        argument_error(a.get(), "argument must be a reservoir");
    auto* element = dynamic_cast<ixnode*>(ref);
    sym = ref->sym;
    index = element ? &element->index : nullptr;
}

// The net flow of a reservoir over the current step: its derivative times h; 0 without a
// derivative vector. For an array the element is selected by the index expressions (rounded
// like any subscript); outside the array the NaN of outside_array.
double netflow_value(const symbol& r, const std::vector<eholder>* index)
{
    const data_header* d = r.owner->data;
    if (!d->deriv)
        return 0.0;
    if (!r.is_array())
        return d->deriv[reinterpret_cast<const scalar_slot*>(r.slot())->deriv_offset / 8] * d->h;
    int32_t rounded[3] = {0, 0, 0};
    const size_t n = index->size() < 3 ? index->size() : 3;
    for (size_t k = 0; k < n; ++k)
        rounded[k] = round_int((*index)[k]->eval());
    const auto* h = reinterpret_cast<const array_header*>(r.slot());
    // The position against the element count: comparing it times 8 with the size in bytes
    // would wrap for positions from 2^29 on.
    const uint32_t pos = element_position(h, static_cast<int>(n), rounded);
    if (pos >= static_cast<uint32_t>(h->size) / 8u)
        return outside_array();
    return d->deriv[h->deriv_offset / 8 + static_cast<int32_t>(pos)] * d->h;
}

double fnode_netflow::eval()
{
    if (!sym)
        argument_error(a.get(), "argument not resolved");
    return netflow_value(*sym, index);
}
