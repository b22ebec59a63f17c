// Expression trees: the node interface, the structural bases, constants and operators.
#pragma once

#include <string>
#include <utility>
#include <vector>

class model;
class symbol;
class fpnode;
class inode;
class fnode_cond;
class codegen;
struct index_desc;

// Base of every expression-tree node.
// Virtual operations, in this order: resolve, collect_deps, collect_refs, resolve_array, as_cond, eval, gen_code,
// gen_index_code, destructor, error. Keep node classes in this order when adding operations.
class enode {
public:
    enode(int start = -1, int length = 0) : start(start), length(length) {}
    enode(const enode&) = delete;
    enode& operator=(const enode&) = delete;

    // Binds references, appends dependencies (when deps is given) and registers per-run
    // state (when pers is given). A null model means that no symbols exist.
    virtual void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) = 0;
    // Appends every symbol read; true when the expression has state of its own.
    virtual bool collect_deps(std::vector<symbol*>& deps) = 0;
    virtual void collect_refs(std::vector<inode*>& refs) = 0;
    virtual symbol* resolve_array(model* m, std::vector<symbol*>* deps);
    virtual fnode_cond* as_cond();
    virtual double eval() = 0;
    virtual void gen_code(codegen& cg) = 0;
    virtual bool gen_index_code(codegen& cg, index_desc& out);
    virtual ~enode();
    // Throws xerr_parse at the node's place, or a plain xerr for a node without a place.
    [[noreturn]] virtual void error(const std::string& message);

    int end() const { return start + length; }

    int start;   // -1: no place in the text
    int length;
};

// A pointer to a node with an ownership flag; moving transfers ownership.
class eholder {
public:
    eholder() : node(nullptr), owned(false) {}
    explicit eholder(enode* n, bool owns = true) : node(n), owned(owns && n) {}
    eholder(eholder&& o) noexcept : node(o.node), owned(o.owned) { o.owned = false; }
    eholder& operator=(eholder&& o) noexcept;
    eholder(const eholder&) = delete;
    eholder& operator=(const eholder&) = delete;
    ~eholder();

    enode* get() const { return node; }
    enode* operator->() const { return node; }
    explicit operator bool() const { return node != nullptr; }
    // Gives up ownership and returns the node.
    enode* release();
    void reset(enode* n = nullptr, bool owns = true);

    enode* node;
    bool owned;
};

class fnode : public enode {
public:
    using enode::enode;
};

class f1node : public fnode {
public:
    f1node(eholder a, int start = -1, int length = 0);
    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    bool collect_deps(std::vector<symbol*>& deps) override;
    void collect_refs(std::vector<inode*>& refs) override;

    eholder a;
};

class f2node : public fnode {
public:
    f2node(eholder a, eholder b, int start = -1, int length = 0);
    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    bool collect_deps(std::vector<symbol*>& deps) override;
    void collect_refs(std::vector<inode*>& refs) override;

    eholder a, b;
};

class f3node : public fnode {
public:
    f3node(eholder a, eholder b, eholder c, int start = -1, int length = 0);
    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    bool collect_deps(std::vector<symbol*>& deps) override;
    void collect_refs(std::vector<inode*>& refs) override;

    eholder a, b, c;
};

class fvnode : public fnode {
public:
    fvnode(std::vector<eholder> args, int start = -1, int length = 0);
    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    bool collect_deps(std::vector<symbol*>& deps) override;
    void collect_refs(std::vector<inode*>& refs) override;

    std::vector<eholder> args;
};

// A constant.
class cnode : public enode {
public:
    cnode(double value, int start = -1, int length = 0) : enode(start, length), value(value) {}
    void resolve(model*, std::vector<symbol*>*, std::vector<fpnode*>*, symbol*) override {}
    bool collect_deps(std::vector<symbol*>&) override { return false; }
    void collect_refs(std::vector<inode*>&) override {}
    double eval() override { return value; }
    void gen_code(codegen& cg) override;
    bool gen_index_code(codegen& cg, index_desc& out) override;

    double value;
};

#define VELMORA_BINARY_NODE(name)                                                   \
    class name : public f2node {                                                    \
    public:                                                                         \
        name(eholder a, eholder b, int start = -1, int length = 0)                  \
            : f2node(std::move(a), std::move(b), start, length) {}                  \
        double eval() override;                                                     \
        void gen_code(codegen& cg) override;                                        \
    };

// Binary nodes whose subscripts may be computed with integer instructions.
#define VELMORA_INDEX_BINARY_NODE(name)                                             \
    class name : public f2node {                                                    \
    public:                                                                         \
        name(eholder a, eholder b, int start = -1, int length = 0)                  \
            : f2node(std::move(a), std::move(b), start, length) {}                  \
        double eval() override;                                                     \
        void gen_code(codegen& cg) override;                                        \
        bool gen_index_code(codegen& cg, index_desc& out) override;                 \
    };

VELMORA_INDEX_BINARY_NODE(fnode_add)
VELMORA_INDEX_BINARY_NODE(fnode_sub)
VELMORA_INDEX_BINARY_NODE(fnode_mul)
#undef VELMORA_INDEX_BINARY_NODE

VELMORA_BINARY_NODE(fnode_div)
VELMORA_BINARY_NODE(fnode_pow)
VELMORA_BINARY_NODE(fnode_and)
VELMORA_BINARY_NODE(fnode_or)
VELMORA_BINARY_NODE(fnode_eq)
VELMORA_BINARY_NODE(fnode_neq)
VELMORA_BINARY_NODE(fnode_lt)
VELMORA_BINARY_NODE(fnode_lteq)
VELMORA_BINARY_NODE(fnode_gt)
VELMORA_BINARY_NODE(fnode_gteq)
#undef VELMORA_BINARY_NODE

class fnode_neg : public f1node {
public:
    fnode_neg(eholder a, int start = -1, int length = 0) : f1node(std::move(a), start, length) {}
    double eval() override;
    void gen_code(codegen& cg) override;
    bool gen_index_code(codegen& cg, index_desc& out) override;
};

class fnode_not : public f1node {
public:
    fnode_not(eholder a, int start = -1, int length = 0) : f1node(std::move(a), start, length) {}
    double eval() override;
    void gen_code(codegen& cg) override;
};

// IF c THEN a ELSE b; only the chosen branch is evaluated.
class fnode_cond : public f3node {
public:
    fnode_cond(eholder c, eholder a, eholder b, int start = -1, int length = 0)
        : f3node(std::move(c), std::move(a), std::move(b), start, length) {}
    fnode_cond* as_cond() override { return this; }
    double eval() override;
    void gen_code(codegen& cg) override;
};

// The places of a tree's symbol references in the order collect_refs gives them (the system
// symbols left out): (start, length) pairs.
std::vector<std::pair<int, int>> reference_places(enode* tree);
