// Plug-in registration: a library's method and function records join the engine's lists.
#include "engine/builtin.h"
#include "engine/imethods.h"
#include "engine/model.h"
#include "engine/plugin.h"

namespace plugin {

// Looks up a library's exported method and function tables through find and passes each to the
// engine's global lists. A table is taken only when it and its count are both present, so a
// library may export either kind or neither.
std::string register_library(const lookup& find)
{
    std::string refused;
    const auto* methods = static_cast<const PLUGIN_IMETH*>(find(imeth_list_export));
    const auto* method_count = static_cast<const int*>(find(imeth_count_export));
    if (methods && method_count)
        refused = model::iml.add(methods, *method_count);
    const auto* functions = static_cast<const PLUGIN_FUNC*>(find(func_list_export));
    const auto* function_count = static_cast<const int*>(find(func_count_export));
    if (functions && function_count)
        model::bfunc_add(functions, *function_count);
    // Only the method table can fill this text; refused stays empty when no methods are exported.
    return refused;
}

void finish_registration()
{
    bftable.sort();
}

}  // namespace plugin
