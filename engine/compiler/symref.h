// Symbol-reference nodes (x, x[e, ...], x[*]) and the loop indices i, j and k.
#pragma once

#include <string>
#include <vector>

#include "engine/enode.h"

class token;

// Base of every reference to a symbol, by name or (without a name) by symbol index.
class inode : public enode {
public:
    inode(const std::string& name, int start, int length);
    explicit inode(int symbol_index);

    // Prefixes the message with the name and ": ".
    [[noreturn]] void error(const std::string& message) override;

    symbol* sym;           // bound symbol; null until resolved
    std::string name;      // as written; empty for a reference by index
    int symbol_index;      // used only when the name is empty

protected:
    // Binds sym: refused without a model, else looked up by name or index.
    void bind(model* m);
    // Appends this node to refs unless it names a system symbol or has no name.
    void add_ref(std::vector<inode*>& refs);

private:
    symbol* find_symbol(model* m);
};

// A scalar reference: x.
class isnode : public inode {
public:
    explicit isnode(const token& name);
    explicit isnode(const std::string& name);  // no place
    explicit isnode(int symbol_index);         // no name, no place

    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    bool collect_deps(std::vector<symbol*>& deps) override;
    void collect_refs(std::vector<inode*>& refs) override;
    double eval() override;
    void gen_code(codegen& cg) override;
};

// An array element: x[e1, e2, e3].
class ixnode : public inode {
public:
    ixnode(const token& name, const token& close, std::vector<eholder> index);
    ixnode(const std::string& name, std::vector<eholder> index);  // no place

    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    bool collect_deps(std::vector<symbol*>& deps) override;
    void collect_refs(std::vector<inode*>& refs) override;
    double eval() override;
    void gen_code(codegen& cg) override;

    std::vector<eholder> index;
};

// A whole array as an argument: x[*].
class ivnode : public inode {
public:
    ivnode(const token& name, const token& close);
    explicit ivnode(const std::string& name);  // no place

    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    symbol* resolve_array(model* m, std::vector<symbol*>* deps) override;
    bool collect_deps(std::vector<symbol*>& deps) override;
    void collect_refs(std::vector<inode*>& refs) override;
    double eval() override;
    void gen_code(codegen& cg) override;
};

// The loop index of dimension 0, 1 or 2 (i, j, k) of the array equation being evaluated.
class fnode_index : public fnode {
public:
    fnode_index(int dimension, int start = -1, int length = 0) : fnode(start, length), m(nullptr), dimension(dimension) {}

    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    bool collect_deps(std::vector<symbol*>&) override { return false; }
    void collect_refs(std::vector<inode*>&) override {}
    double eval() override;
    void gen_code(codegen& cg) override;
    bool gen_index_code(codegen& cg, index_desc& out) override;

    model* m;
    int dimension;
};
