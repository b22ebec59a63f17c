// Plug-in functions: the records of a plug-in library become entries of the built-in table.
#include "bfentry.h"
#include "engine/builtin.h"
#include "engine/model.h"
#include "engine/plugin.h"

void model::bfunc_add(const PLUGIN_FUNC* records, int count)
{
    if (!records)
        return;
    for (int i = 0; i < count; ++i) {
        const PLUGIN_FUNC& f = records[i];
        // A record without a name or a function could only crash a later call.
        if (!f.name || !f.func)
            continue;
        bftable.append(new builtin_plugin(f.name, f.nargs, f.nargs, f.func, f.array_mask));
    }
}
