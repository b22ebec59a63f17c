// Symbol-reference nodes: binding to the model's symbols, dependencies and values.
#include "symref.h"

#include <limits>

#include "arrays.h"
#include "engine/fpmath.h"
#include "engine/model.h"
#include "engine/tokenizer.h"
#include "engine/xerr.h"

namespace {
// Model side (see the end of this file).
int dimensions(const symbol* s);
double value_of(const symbol* s);
double element_of(const symbol* s, std::vector<eholder>& index);
double loop_index(const model* m, int dimension);
bool is_system_name(const std::string& name);
}

// ---- inode

inode::inode(const std::string& name, int start, int length)
    : enode(start, length), sym(nullptr), name(name), symbol_index(-1)
{
}

inode::inode(int symbol_index) : enode(-1, 0), sym(nullptr), symbol_index(symbol_index) {}

void inode::error(const std::string& message)
{
    // A reference by index has no name to put first.
    enode::error(name.empty() ? message : name + ": " + message);
}

void inode::bind(model* m)
{
    // A null model means that no symbols exist, so this must come before find_symbol, which
    // dereferences m.
    if (!m)
        error("symbol cannot be used in this context");
    sym = find_symbol(m);
}

void inode::add_ref(std::vector<inode*>& refs)
{
    if (!name.empty() && !is_system_name(name))
        refs.push_back(this);
}

// ---- isnode

isnode::isnode(const token& name) : inode(name.text, name.start, name.length) {}
isnode::isnode(const std::string& name) : inode(name, -1, 0) {}
isnode::isnode(int symbol_index) : inode(symbol_index) {}

void isnode::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>*, symbol*)
{
    bind(m);
    if (dimensions(sym) > 0)
        error("must use indexing with array variable");
    // Pushed even when the symbol is the one being defined, unlike in ixnode::resolve: a scalar
    // that reads itself keeps that dependency.
    if (deps)
        deps->push_back(sym);
}

bool isnode::collect_deps(std::vector<symbol*>& deps)
{
    // Before resolve has bound the node there is no symbol to report, and the reference adds
    // nothing.
    if (sym)
        deps.push_back(sym);
    return false;
}

void isnode::collect_refs(std::vector<inode*>& refs) { add_ref(refs); }

double isnode::eval()
{
    if (!sym)
        error("symbol not resolved");
    return value_of(sym);
}

// ---- ixnode

ixnode::ixnode(const token& name, const token& close, std::vector<eholder> index)
    : inode(name.text, name.start, close.start + close.length - name.start), index(std::move(index))
{
}

ixnode::ixnode(const std::string& name, std::vector<eholder> index) : inode(name, -1, 0), index(std::move(index)) {}

void ixnode::resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining)
{
    bind(m);
    // A symbol without dimensions yet (named only by DISPLAY) counts as a scalar.
    const int dims = dimensions(sym);
    if (dims != static_cast<int>(index.size())) {
        // With no dimensions any subscript is refused here; otherwise the count must match
        // exactly, so x[i, j] on a one-dimensional x reports that 1-dimensional indexing is
        // required.
        if (dims <= 0)
            error("cannot use indexing with scalar variable");
        error("array variable requires " + std::to_string(dims) + "-dimensional indexing");
    }
    // An element of the array being defined is no dependency: y[i] = y[i-1] is no cycle.
    if (deps && sym != defining)
        deps->push_back(sym);
    // Subscripts are resolved with the same defining symbol, so the inner y of y[y[i-1]] is left
    // out of the dependencies of y as well.
    for (eholder& e : index)
        e->resolve(m, deps, pers, defining);
}

bool ixnode::collect_deps(std::vector<symbol*>& deps)
{
    // There is no defining symbol to compare with here, so an element of the array being defined
    // is listed too.
    if (sym)
        deps.push_back(sym);
    bool state = false;
    // The call stands left of the || so that it runs for each subscript; the other way round, the
    // first stateful subscript would stop the later ones from adding their dependencies.
    for (eholder& e : index)
        state = e->collect_deps(deps) || state;
    return state;
}

void ixnode::collect_refs(std::vector<inode*>& refs)
{
    add_ref(refs);
    for (eholder& e : index)
        e->collect_refs(refs);
}

double ixnode::eval()
{
    if (!sym)
        error("symbol not resolved");
    return element_of(sym, index);
}

// ---- ivnode

ivnode::ivnode(const token& name, const token& close)
    : inode(name.text, name.start, close.start + close.length - name.start)
{
}

ivnode::ivnode(const std::string& name) : inode(name, -1, 0) {}

// A whole array has no single value, so the ordinary path refuses it; a caller that accepts an
// array binds the node through resolve_array instead.
void ivnode::resolve(model*, std::vector<symbol*>*, std::vector<fpnode*>*, symbol*)
{
    error("array expression not permitted");
}

symbol* ivnode::resolve_array(model* m, std::vector<symbol*>* deps)
{
    bind(m);
    if (dimensions(sym) <= 0)
        error("cannot use scalar variable as an array");
    if (deps)
        deps->push_back(sym);
    return sym;
}

bool ivnode::collect_deps(std::vector<symbol*>& deps)
{
    if (sym)
        deps.push_back(sym);
    return false;
}

void ivnode::collect_refs(std::vector<inode*>& refs) { add_ref(refs); }

double ivnode::eval()
{
    error("can't evaluate ivnode");
    return 0;
}

// ---- fnode_index

void fnode_index::resolve(model* m, std::vector<symbol*>*, std::vector<fpnode*>*, symbol*)
{
    if (!m)
        error("internal error: index not in scope");
    // The model is kept because the index changes from element to element: eval reads it afresh
    // from the model's data at each call.
    this->m = m;
}

double fnode_index::eval()
{
    if (!m)
        error("index not resolved");
    return loop_index(m, dimension);
}

// ---- Model side

symbol* inode::find_symbol(model* m)
{
    // An empty name marks a reference by index. Valid indices run from 0 to the symbol count less
    // one; the range is tested before the access below.
    if (name.empty()) {
        if (symbol_index < 0 || symbol_index >= static_cast<int>(m->symbols.size()))
            throw xerr("internal symbol resolution error");
        return &m->symbols[static_cast<size_t>(symbol_index)];
    }
    const int index = m->find(name);
    if (index < 0)
        error("symbol not found");
    // The pointer leads into the model's own symbols: the node borrows it and must not use it
    // after the model is gone.
    return &m->symbols[static_cast<size_t>(index)];
}

namespace {

int dimensions(const symbol* s) { return s->dimensions; }

// In trial mode the trial value, unless the symbol is constant or the custom time step.
bool reads_trial(const symbol* s) { return s->owner->trial_mode && !s->has(SK_CUSTOM_DT | SK_CONSTANT); }

double value_of(const symbol* s)
{
    const auto* slot = reinterpret_cast<const scalar_slot*>(s->slot());
    return reads_trial(s) ? slot->next : slot->value;
}

// Indices rounded with round_int, combined row-major with the extents, plus the base;
// NaN when the position, taken unsigned, is not below the element count.
double element_of(const symbol* s, std::vector<eholder>& index)
{
    int32_t rounded[3] = {0, 0, 0};
    // Capped at the three slots of rounded, so a longer subscript list cannot write past its end.
    const size_t n = index.size() < 3 ? index.size() : 3;
    for (size_t d = 0; d < n; ++d)
        rounded[d] = round_int(index[d]->eval());
    const auto* h = reinterpret_cast<const array_header*>(s->slot());
    const uint32_t pos = element_position(h, static_cast<int>(n), rounded);
    // The size is divided by the 8 bytes of a double: 80 gives 10 elements, positions 0 to 9. A
    // position below zero turns into a huge unsigned number and fails the same test.
    if (pos >= static_cast<uint32_t>(h->size) / 8u)
        return outside_array();
    return (reads_trial(s) ? h->trial : h->values)[pos];
}

double loop_index(const model* m, int dimension) { return m->data->index[dimension]; }

bool is_system_name(const std::string& name)
{
    for (const char* s : model::ss_name)
        if (cstring::cmp(name, s) == 0)
            return true;
    return false;
}

}

// An element reference spans from its name to its closing bracket and precedes the references in
// its subscripts: x[y] at the start of the text gives (0, 4), then (2, 1).
std::vector<std::pair<int, int>> reference_places(enode* tree)
{
    std::vector<inode*> refs;
    tree->collect_refs(refs);
    std::vector<std::pair<int, int>> places;
    for (inode* r : refs)
        places.emplace_back(r->start, r->length);
    return places;
}
