// The net-flow node: resolution to a reservoir and interpreted evaluation.
#include "netflow.h"

#include "bfentry.h"
#include "interp.h"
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

double fnode_netflow::eval()
{
    if (!sym)
        argument_error(a.get(), "argument not resolved");
    return netflow_value(*sym, index);
}
