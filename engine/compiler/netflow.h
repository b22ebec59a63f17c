// The net-flow node: netflow(r), the amount by which a reservoir changes over the current step.
#pragma once

#include <vector>

#include "engine/enode.h"

class fnode_netflow : public f1node {
public:
    fnode_netflow(eholder a, int start = -1, int length = 0) : f1node(std::move(a), start, length), sym(nullptr), index(nullptr) {}

    // The argument must be a reference to a reservoir (an element reference for an array).
    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    double eval() override;
    void gen_code(codegen& cg) override;

    symbol* sym;                      // the reservoir; null until resolved
    std::vector<eholder>* index;      // the element reference's subscripts, for an array
};
