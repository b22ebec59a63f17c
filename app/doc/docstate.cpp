// The model state a document carries across a recompile and into its file: the method and the
// changed parameter values.
#include <sstream>

#include "app/doc/velmoradoc.h"

namespace {

// ORDER MODELSTATE: root item ids of the model-state record.
enum {
    STATE_PARAMETERS = 1,
    STATE_BATCH_MODE = 3,
    STATE_SERIES = 5,
    STATE_METHOD = 12,
    STATE_SLIDERS = 16,
};

const char kStateMarker = 0x40;

}  // namespace

std::string CVelmoraDoc::WriteModelState(bool)
{
    std::ostringstream out;
    out.put(kStateMarker);
    TagWriter root(out);
    if (theModel) {
        // The method is stored by name, and ReadModelState looks its index up again.
        if (const PLUGIN_IMETH* m = model::iml.get(theModel->method))
            root.writeString(STATE_METHOD, m->name);
        TagWriter params(root, STATE_PARAMETERS);
        int k = 0;
        for (const ParamDefault& p : paramDefaults) {
            const double now = p.sym->param();
            if (now == p.value)
                continue;
            // Each changed parameter takes two ids, 0 and 1 for the first, 2 and 3 for the second.
            // k grows only when a pair is written, since a gap in the ids would end the reader's
            // loop early.
            params.writeString(2 * k, p.sym->name);
            params.writeDouble(2 * k + 1, now);
            ++k;
        }
        params.finish();
    } else {
        TagWriter(root, STATE_PARAMETERS).finish();
    }
    TagWriter(root, STATE_SLIDERS).finish();
    root.writeInt(STATE_BATCH_MODE, 0);
    TagWriter(root, STATE_SERIES).finish();
    root.finish();
    return out.str();
}

void CVelmoraDoc::ReadModelState(const std::string& state)
{
    if (!theModel || state.empty())
        return;
    std::istringstream in(state);
    TagReader root(in);
    const std::string method = root.readString(STATE_METHOD);
    if (!method.empty()) {
        const int index = model::iml.find(method);
        // An unknown method name leaves the model's current method in place.
        if (index >= 0)
            theModel->method = index;
    }
    const TagReader params(root, STATE_PARAMETERS);
    for (int k = 0;; ++k) {
        // No count is stored: the first empty name ends the list.
        const std::string name = params.readString(2 * k);
        if (name.empty())
            break;
        // A name that is no longer a parameter of the model is skipped together with its value,
        // and the loop goes on with the next pair.
        if (symbol* s = FindParameter(name))
            s->param() = params.readDouble(2 * k + 1, 0.0);
    }
}
