// Element calls (conveyor, oven, queue) that only the whole right side of a definition may hold.
#pragma once

#include <vector>

#include "engine/enode.h"

// Stands for an element call until the definition takes its parts out (symbol::add_equation).
class fnode_placeholder : public fnode {
public:
    // element: ELEMENT_CONVEYOR, ELEMENT_OVEN or ELEMENT_QUEUE (symbol.h).
    fnode_placeholder(int element, eholder init, eholder flow, int start, int length);

    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    bool collect_deps(std::vector<symbol*>& deps) override;
    void collect_refs(std::vector<inode*>& refs) override;
    double eval() override;
    void gen_code(codegen& cg) override;

    int element;
    eholder init_part;   // a conveyor's or oven's initial content; a queue's expression
    eholder flow_part;   // a conveyor's or oven's flow; empty for a queue
};
