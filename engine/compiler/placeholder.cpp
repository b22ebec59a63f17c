// Element-call placeholders: refused everywhere but as a definition's whole right side.
#include "placeholder.h"

fnode_placeholder::fnode_placeholder(int element, eholder init, eholder flow, int start, int length)
    : fnode(start, length), element(element), init_part(std::move(init)), flow_part(std::move(flow))
{
}

void fnode_placeholder::resolve(model*, std::vector<symbol*>*, std::vector<fpnode*>*, symbol*)
{
    // Neither part is resolved first: a placeholder still in the tree at this stage is refused
    // whatever it holds.
    error("builtin cannot be used in this context");
}

bool fnode_placeholder::collect_deps(std::vector<symbol*>&) { return false; }

void fnode_placeholder::collect_refs(std::vector<inode*>& refs)
{
    // Each holder is tested before use because it can be empty, as the flow is for a queue.
    if (init_part)
        init_part->collect_refs(refs);
    if (flow_part)
        flow_part->collect_refs(refs);
}

double fnode_placeholder::eval() { return 0; }

void fnode_placeholder::gen_code(codegen&) { error("builtin cannot be used in this context"); }
