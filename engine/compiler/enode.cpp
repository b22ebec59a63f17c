// Expression trees: operand holders, structural bases and the evaluation of operators.
#include "engine/enode.h"

#include <cmath>

#include "engine/xerr.h"

// A divisor that compares equal to 0 (a NaN does too) is replaced by this.
static const double tiny_divisor = 1e-13;

// The floating-point unit's "equal to zero": an unordered comparison counts as equal.
static bool is_zero(double x) { return x == 0 || std::isnan(x); }

// ---- enode

symbol* enode::resolve_array(model*, std::vector<symbol*>*)
{
    // Default for nodes that do not stand for an array. error throws on both of its paths, so the
    // return is never reached.
    error("array expression required");
    return nullptr;
}

fnode_cond* enode::as_cond() { return nullptr; }

enode::~enode() = default;

void enode::error(const std::string& message)
{
    // A negative start marks a node without a place in the text; 0 is a valid position.
    if (start >= 0)
        throw xerr_parse(message, start, length);
    throw xerr(message);
}

// ---- eholder

eholder& eholder::operator=(eholder&& o) noexcept
{
    // Assigning a holder to itself would otherwise delete the node it goes on pointing to.
    if (this != &o) {
        if (owned)
            delete node;
        node = o.node;
        owned = o.owned;
        // The source keeps its pointer but now borrows, so the node is deleted once.
        o.owned = false;
    }
    return *this;
}

eholder::~eholder()
{
    if (owned)
        delete node;
}

// The holder still points to the node afterwards, but deleting it is now up to the caller. From a
// holder that only borrows, the result still belongs to someone else.
enode* eholder::release()
{
    owned = false;
    return node;
}

void eholder::reset(enode* n, bool owns)
{
    // Resetting to the node already held changes ownership alone: with owns false, the holder lets
    // go without deleting.
    if (owned && n != node)
        delete node;
    node = n;
    owned = owns && n;
}

// ---- structural bases: every operation goes to every operand, in order

f1node::f1node(eholder a, int start, int length) : fnode(start, length), a(std::move(a)) {}

void f1node::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    a->resolve(m, deps, pers, defining);
}

bool f1node::collect_deps(std::vector<symbol*>& deps) { return a->collect_deps(deps); }

void f1node::collect_refs(std::vector<inode*>& refs) { a->collect_refs(refs); }

f2node::f2node(eholder a, eholder b, int start, int length)
    : fnode(start, length), a(std::move(a)), b(std::move(b))
{
}

void f2node::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    a->resolve(m, deps, pers, defining);
    b->resolve(m, deps, pers, defining);
}

bool f2node::collect_deps(std::vector<symbol*>& deps)
{
    // Both calls are made before the results are joined; writing them directly into the || would
    // skip the second operand's dependencies whenever the first returns true.
    const bool sa = a->collect_deps(deps);
    const bool sb = b->collect_deps(deps);
    return sa || sb;
}

void f2node::collect_refs(std::vector<inode*>& refs)
{
    a->collect_refs(refs);
    b->collect_refs(refs);
}

f3node::f3node(eholder a, eholder b, eholder c, int start, int length)
    : fnode(start, length), a(std::move(a)), b(std::move(b)), c(std::move(c))
{
}

void f3node::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    a->resolve(m, deps, pers, defining);
    b->resolve(m, deps, pers, defining);
    c->resolve(m, deps, pers, defining);
}

bool f3node::collect_deps(std::vector<symbol*>& deps)
{
    const bool sa = a->collect_deps(deps);
    const bool sb = b->collect_deps(deps);
    const bool sc = c->collect_deps(deps);
    return sa || sb || sc;
}

void f3node::collect_refs(std::vector<inode*>& refs)
{
    a->collect_refs(refs);
    b->collect_refs(refs);
    c->collect_refs(refs);
}

fvnode::fvnode(std::vector<eholder> args, int start, int length) : fnode(start, length), args(std::move(args)) {}

void fvnode::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    for (eholder& e : args)
        e->resolve(m, deps, pers, defining);
}

bool fvnode::collect_deps(std::vector<symbol*>& deps)
{
    bool state = false;
    // The call stands left of the || so that it runs even when state is already true. Without
    // arguments the result is false.
    for (eholder& e : args)
        state = e->collect_deps(deps) || state;
    return state;
}

void fvnode::collect_refs(std::vector<inode*>& refs)
{
    for (eholder& e : args)
        e->collect_refs(refs);
}

// ---- operators; operands are evaluated left to right

double fnode_add::eval()
{
    // C++ does not fix which side of + is evaluated first, so the left value is stored before the
    // right is asked for. The other binary operators do the same.
    const double x = a->eval();
    return x + b->eval();
}

double fnode_sub::eval()
{
    const double x = a->eval();
    return x - b->eval();
}

double fnode_mul::eval()
{
    const double x = a->eval();
    return x * b->eval();
}

double fnode_div::eval()
{
    const double x = a->eval();
    const double d = b->eval();
    // Division by 0 therefore gives a large finite number, 6 / 0 being about 6e13, and 0 / 0 gives
    // 0.
    return x / (is_zero(d) ? tiny_divisor : d);
}

double fnode_pow::eval()
{
    const double x = a->eval();
    // A negative base with a fractional exponent gives a NaN, as pow defines it.
    return std::pow(x, b->eval());
}

double fnode_neg::eval() { return -a->eval(); }

double fnode_not::eval() { return is_zero(a->eval()) ? 1.0 : 0.0; }

double fnode_and::eval()
{
    // A zero or NaN on the left decides the result, and the right operand is then not evaluated.
    if (is_zero(a->eval()))
        return 0.0;
    return is_zero(b->eval()) ? 0.0 : 1.0;
}

double fnode_or::eval()
{
    // The result is 1 and not the operand's value, so 5 or 0 gives 1.
    if (!is_zero(a->eval()))
        return 1.0;
    return is_zero(b->eval()) ? 0.0 : 1.0;
}

// Relational operators: an unordered pair (a NaN operand) counts as equal, greater and
// greater-or-equal, never as less or not equal.

double fnode_eq::eval()
{
    const double x = a->eval();
    const double y = b->eval();
    return (x == y || std::isunordered(x, y)) ? 1.0 : 0.0;
}

double fnode_neq::eval()
{
    const double x = a->eval();
    const double y = b->eval();
    // Plain x != y would be true for a NaN; this test is false for it, which keeps the operator
    // the exact opposite of fnode_eq.
    return std::islessgreater(x, y) ? 1.0 : 0.0;
}

double fnode_lt::eval()
{
    const double x = a->eval();
    const double y = b->eval();
    return std::isless(x, y) ? 1.0 : 0.0;
}

double fnode_lteq::eval()
{
    const double x = a->eval();
    const double y = b->eval();
    return std::islessequal(x, y) ? 1.0 : 0.0;
}

double fnode_gt::eval()
{
    const double x = a->eval();
    const double y = b->eval();
    // Asked as "not less or equal" so that a NaN operand gives 1, where x > y would give 0.
    return std::islessequal(x, y) ? 0.0 : 1.0;
}

double fnode_gteq::eval()
{
    const double x = a->eval();
    const double y = b->eval();
    // The same inversion: a NaN is not less, so the result is 1.
    return std::isless(x, y) ? 0.0 : 1.0;
}

// Just the chosen branch is evaluated, so the other's side effects do not happen. A NaN condition
// counts as zero and picks c.
double fnode_cond::eval() { return is_zero(a->eval()) ? c->eval() : b->eval(); }
