// Symbols: the symbol table's entries and how statements attach their equations.
#include "engine/symbol.h"
#include "groups.h"

#include "engine/builtin.h"
#include "compile.h"
#include "engine/model.h"
#include "placeholder.h"

// dimensions stays -1 until the first equation is attached, and offset has no meaning until
// resolve_model assigns it.
symbol::symbol(model* owner, const std::string& name, int start, int length)
    : named_place{name, start, length},
      owner(owner),
      dimensions(-1),
      kind(0),
      link(nullptr),
      offset(0)
{
}

// The symbol table moves its entries when it grows in find_or_add, so pointers to symbols hold
// only once the table is complete.
symbol::symbol(symbol&&) noexcept = default;
symbol& symbol::operator=(symbol&&) noexcept = default;
symbol::~symbol() = default;

namespace {

// The article is part of the word because the callers' messages end in "as".
const char* element_word(int element)
{
    switch (element) {
    case ELEMENT_CONVEYOR:
        return "a conveyor";
    case ELEMENT_OVEN:
        return "an oven";
    default:
        return "a queue";
    }
}

// The kind bit of statement kinds 1 to 7 and the bits each may coexist with.
// ORDER STMT: indexed by the statement kinds of engine/parser.h.
const struct {
    uint32_t bit;
    uint32_t allowed;
} kind_rules[] = {
    {0, 0},
    {SK_CONVERTER, SK_CONVERTER},
    {SK_INIT, SK_RESERVOIR | SK_DIFFERENCE | SK_INIT},
    {SK_RESERVOIR, SK_RESERVOIR | SK_INIT},
    {SK_DIFFERENCE, SK_DIFFERENCE | SK_INIT},
    {SK_GUESS, SK_ROOTI | SK_ROOTS | SK_GUESS},
    {SK_ROOTI, SK_ROOTI | SK_GUESS},
    {SK_ROOTS, SK_ROOTS | SK_GUESS},
};

// Covers the seven kind bits above, so that flags such as SK_LISTED take no part in conflict
// tests.
const uint32_t equation_bits = 0x7F;

// The word after "is already defined as a" for the first conflicting bit.
const char* conflict_word(uint32_t bits)
{
    if (bits & SK_CONVERTER)
        return " converter";
    if (bits & SK_RESERVOIR)
        return " reservoir";
    if (bits & SK_DIFFERENCE)
        return " difference equation";
    if (bits & SK_GUESS)
        return " root finder";
    // The message ends in "a", so this text starts with "n" to read "an initial root finder".
    if (bits & SK_ROOTI)
        return "n initial root finder";
    if (bits & SK_ROOTS)
        return " step root finder";
    // Only SK_INIT is left at this point, and it does not tell which of the two integrators was
    // meant.
    return " reservoir or difference equation";
}

}

// Takes over the statement's expression. Limits and DISPLAY are stored without a kind check; every
// other statement passes the element test, then the placeholder case or the bit test, and ends in
// attach().
void symbol::add_equation(statement& st)
{
    const named_place where{st.lhs.name, st.lhs.start, st.lhs.length};
    switch (st.kind) {
    case ST_LIMIT_GE:
        // A later limit replaces an earlier one, and either may come before the symbol's equation.
        lower = std::move(st.expr);
        st.expr.reset();
        return;
    case ST_LIMIT_LE:
        upper = std::move(st.expr);
        st.expr.reset();
        return;
    case ST_DISPLAY:
        kind |= SK_LISTED;
        return;
    case ST_PLAIN:
    case ST_INIT:
    case ST_RATE:
    case ST_NEXT:
    case ST_GUESS:
    case ST_ROOTI:
    case ST_ROOTS:
        break;
    default:
        throw xerr("internal error in add_equation");
    }

    // An element's definition takes no further equations. INIT is refused as well: it would
    // replace the initial-content part whose state records the flow part uses.
    if (!definitions.empty()) {
        // The comparisons rely on the order PLAIN, INIT, RATE and onwards. What passes still meets
        // the tests below: a queue is a converter, so an INIT for it is stopped by the bit test.
        const int element = definitions[0].element;
        const bool refused = element == ELEMENT_QUEUE ? st.kind >= ST_RATE
                                                       : element != ELEMENT_NONE && st.kind >= ST_INIT;
        if (refused)
            throw xerr_parse::at(where, std::string("is already defined as ") + element_word(element));
    }

    if (st.kind == ST_PLAIN) {
        if (auto* ph = dynamic_cast<fnode_placeholder*>(st.expr.get())) {
            // Only the equation bits count: a DISPLAY before the definition is no conflict.
            if (kind & equation_bits)
                throw xerr_parse::at(where, std::string("cannot be redefined as ") + element_word(ph->element));
            const int element = ph->element;
            // Both parts are moved out before the reset below destroys the placeholder that holds
            // them.
            eholder init = std::move(ph->init_part);
            eholder flow = std::move(ph->flow_part);
            st.expr.reset();
            // A queue becomes a converter with one expression. The others become a reservoir whose
            // initial content goes to definitions and whose flow goes to rates, as INIT and d/dt
            // would do.
            if (element == ELEMENT_QUEUE) {
                kind |= SK_CONVERTER;
                attach(st, definitions, std::move(init), element);
            } else {
                kind |= SK_RESERVOIR | SK_INIT;
                // attach() empties the statement's ranges, but the second equation needs them too.
                // The rate gets non-owning copies, so the definition that owns the expressions
                // must stay alive as long as the rate uses them.
                std::vector<index_range> ranges = borrow_ranges(st.lhs.ranges);
                attach(st, definitions, std::move(init), element);
                st.lhs.ranges = std::move(ranges);
                attach(st, rates, std::move(flow), element);
            }
            return;
        }
    }

    // For a reservoir with INIT, an ST_NEXT statement allows only the difference and INIT bits.
    // SK_RESERVOIR is left over and is reported.
    const uint32_t other = kind & equation_bits & ~kind_rules[st.kind].allowed;
    if (other)
        throw xerr_parse::at(where, std::string("is already defined as a") + conflict_word(other));
    kind |= kind_rules[st.kind].bit;
    // The resolver counts on this split: initial values, guesses and plain equations in
    // definitions; rates, next values and root equations in rates.
    const bool definition = st.kind == ST_PLAIN || st.kind == ST_INIT || st.kind == ST_GUESS;
    attach(st, definition ? definitions : rates, std::move(st.expr), ELEMENT_NONE);
    st.expr.reset();
}

// The first equation fixes the number of dimensions, and each later one must match it. A scalar
// keeps one equation per list, while an array gathers one for each statement.
void symbol::attach(statement& st, std::vector<equation>& list, eholder expr, int element)
{
    const int n = static_cast<int>(st.lhs.ranges.size());
    if (dimensions < 0) {
        if (n > 3)
            throw xerr_parse::at(st.lhs.name, st.lhs.start, st.lhs.length, "cannot have more than three dimensions");
        dimensions = n;
    } else if (dimensions != n) {
        const std::string what = dimensions == 0 ? "scalar" : std::to_string(dimensions) + "-dimensional array";
        throw xerr_parse::at(st.lhs.name, st.lhs.start, st.lhs.length, "is already defined as a " + what);
    }
    if (dimensions == 0 && !list.empty()) {
        // A later equation of the same kind overrides the earlier one.
        list[0].expr = std::move(expr);
        // These nodes belonged to the expression just replaced.
        list[0].pers.clear();
        list[0].element = element;
        return;
    }
    equation e;
    e.expr = std::move(expr);
    e.ranges = std::move(st.lhs.ranges);
    e.element = element;
    st.lhs.ranges.clear();
    list.push_back(std::move(e));
}

double& symbol::param() const
{
    if (!(kind & SK_PARAMETER))
        throw xerr("symbol is not a parameter");
    return reinterpret_cast<scalar_slot*>(slot())->param;
}

// Valid only after resolve_model has set the offset and the owner's data block exists.
char* symbol::slot() const { return reinterpret_cast<char*>(owner->data) + offset; }

int symbol::element_count() const
{
    if (!is_array())
        return 1;
    // size is in bytes and elements are 8 bytes wide, so 24 means 3 elements.
    return reinterpret_cast<const array_header*>(slot())->size / 8;
}

// Points to element_count() consecutive doubles, so callers can treat a scalar as an array of one.
double* symbol::values() const
{
    if (!is_array())
        return &reinterpret_cast<scalar_slot*>(slot())->value;
    return reinterpret_cast<array_header*>(slot())->values;
}

// The false makes the copies non-owning: the original expressions must outlive them. A missing
// upper bound stays null.
std::vector<index_range> borrow_ranges(const std::vector<index_range>& ranges)
{
    std::vector<index_range> out(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) {
        out[i].lower.reset(ranges[i].lower.get(), false);
        out[i].upper.reset(ranges[i].upper.get(), false);
    }
    return out;
}

int find_or_add(model& m, const lhs_name& n)
{
    if (bftable.find(n.name))
        throw xerr_parse::at(n.name, n.start, n.length, "is a built-in function, so it cannot be used as a symbol name");
    const int next = static_cast<int>(m.symbols.size());
    // emplace looks up and inserts in one step. The stored index is right because names and
    // symbols grow together, one entry each.
    auto ins = m.names.emplace(n.name, next);
    if (ins.second) {
        m.symbols.emplace_back(&m, n.name, n.start, n.length);
        return next;
    }
    symbol& s = m.symbols[ins.first->second];
    if (s.length == 0) {
        // A system symbol takes the place of its first mention.
        s.start = n.start;
        s.length = n.length;
    }
    return ins.first->second;
}
