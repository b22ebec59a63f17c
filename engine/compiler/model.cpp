// The model compiler driver: system symbols, statements, METHOD, RENAME, primes, DT and the data block.
#include "engine/model.h"

#include <cstdlib>

#include "engine/builtin.h"
#include "codegen.h"
#include "compile.h"
#include "modelgen.h"
#include "engine/parser.h"
#include "symref.h"

// ORDER SS: the system symbols made by the constructor.
const char* const model::ss_name[9] = {
    "STARTTIME", "STOPTIME", "DT", "DTMIN", "DTMAX", "DTOUT", "TOLERANCE", "ROOTTOL", "TIME",
};

namespace {

// Defaults of the system symbols 0 to 7; DT's is given only when the model defines none.
const double ss_default[8] = {0, 10, 0.02, 1e-6, 1.0, 0, 0.01, 0.001};

// Gives s the constant equation that the model text left out. It appends without looking for an
// existing definition, so the caller must know that there is none.
void add_default(symbol& s, double value)
{
    equation e;
    e.expr.reset(new cnode(value));
    s.definitions.push_back(std::move(e));
    s.kind |= SK_CONVERTER;
}

// A lone apostrophe does not count, so taking the last character off a primed name never leaves it
// empty.
bool primed(const std::string& name) { return name.size() >= 2 && name.back() == '\''; }

// The reference to a primed name as the rate of the name without its last apostrophe:
// per dimension the loop index for a range, the entry itself for a single index.
enode* prime_reference(const std::string& name, const std::vector<index_range>& ranges)
{
    // Without ranges the left side is a scalar, and a plain reference by name is enough.
    if (ranges.empty())
        return new isnode(name);
    std::vector<eholder> index;
    for (size_t d = 0; d < ranges.size(); ++d) {
        // For example, a range in the first dimension and the single index 2 in the second give
        // the subscripts (loop index 0, 2), so each element takes its rate from the matching
        // element of the primed array.
        if (ranges[d].upper)
            index.emplace_back(new fnode_index(static_cast<int>(d)));
        else
            index.emplace_back(ranges[d].lower.get(), false);
    }
    return new ixnode(name, std::move(index));
}

}

// The result is a position in symbols, or -1 for an unknown name; results below SS_COUNT are the
// system symbols, whatever they are called now.
int model::find(const std::string& name) const
{
    auto it = names.find(name);
    return it == names.end() ? -1 : it->second;
}

namespace {

class compiler {
public:
    explicit compiler(model& m) : m(m) {}
    void run(std::istream& in, const tokenizer::locale* loc);

private:
    void system_symbols();
    void statement_of(statement& st);
    void rename(statement& st);
    void check_dt();
    void check_system_parameters();
    void allocate();

    model& m;
    bool display_seen = false;
};

// The order matters: the system symbols must take the first positions before any statement is
// read, DT must have its definition before resolution, and the block can be allocated only once
// resolution has returned its size. Code generation therefore runs while m.data is still null.
void compiler::run(std::istream& in, const tokenizer::locale* loc)
{
    system_symbols();
    {
        tokenizer tz(in, 0, loc);
        parser p(&tz, 0, 0);
        statement st;
        while (tz[0].kind != TK_EOF) {
            // One statement object serves the whole loop, so what the previous statement left in
            // it must go first.
            st.clear();
            p.parse_statement(st);
            statement_of(st);
        }
    }
    check_dt();
    m.data_size = resolve_model(m, !display_seen);
    check_system_parameters();
    build_groups(m);
    generate_model_functions(m);
    allocate();
}

void compiler::system_symbols()
{
    m.symbols.reserve(model::SS_COUNT);
    for (int i = 0; i < model::SS_COUNT; ++i) {
        // Name and symbol are entered with the same i, which makes the SS_ constants valid
        // positions in symbols.
        m.names.emplace(model::ss_name[i], i);
        m.symbols.emplace_back(&m, model::ss_name[i], 0, 0);
        symbol& s = m.symbols.back();
        s.dimensions = 0;
        s.kind = SK_LISTED;
        // DT waits for check_dt, since only after the last statement is it known whether the model
        // defines it; TIME gets its equations below.
        if (i != model::SS_DT && i != model::SS_TIME)
            add_default(s, ss_default[i]);
    }
    // TIME starts at STARTTIME (by index, so that a renamed STARTTIME still counts) and rises by 1.
    symbol& t = m.symbols[model::SS_TIME];
    equation init;
    init.expr.reset(new isnode(model::SS_STARTTIME));
    t.definitions.push_back(std::move(init));
    equation rate;
    rate.expr.reset(new cnode(1));
    t.rates.push_back(std::move(rate));
    t.kind |= SK_RESERVOIR | SK_INIT;
}

void compiler::statement_of(statement& st)
{
    // n refers into st and follows the changes that the prime loop makes to st.lhs: for TIME' the
    // error there names TIME.
    const lhs_name& n = st.lhs;
    if (st.kind == ST_METHOD) {
        const int index = model::iml.find(n.name);
        if (index < 0)
            throw xerr_parse::at(n.name, n.start, n.length, "is not a valid integration method name");
        m.method = index;
        return;
    }
    if (st.kind == ST_RENAME) {
        rename(st);
        return;
    }

    int index = find_or_add(m, n);
    // The tests on system symbols go by position, so they hold for renamed ones too.
    if ((st.kind == ST_LIMIT_GE || st.kind == ST_LIMIT_LE) && index < model::SS_COUNT)
        throw xerr_parse::at(n.name, n.start, n.length, "cannot appear in a limit equation");
    if (index == model::SS_TIME && st.kind != ST_DISPLAY)
        throw xerr_parse::at(n.name, n.start, n.length, "cannot be redefined");
    if (st.kind == ST_DISPLAY)
        display_seen = true;

    const bool prime = primed(n.name);
    if (!prime || st.kind != ST_PLAIN) {
        // The equation is attached first, so that its own conflicts are reported before the prime rule.
        m.symbols[index].add_equation(st);
        if (prime && st.kind != ST_INIT)
            throw xerr_parse::at(n.name, n.start, n.length,
                                 "is not a valid definition: prime notation can only be used in regular equations");
        return;
    }

    // x'' = e defines x'' = e, then the reservoirs x' (rate x'') and x (rate x').
    const std::vector<index_range> ranges = borrow_ranges(st.lhs.ranges);
    m.symbols[index].add_equation(st);
    // The reference is built before the apostrophe is dropped: x'' first becomes the rate of x',
    // then x' the rate of x, and the loop ends at x.
    while (primed(st.lhs.name)) {
        st.expr.reset(prime_reference(st.lhs.name, ranges));
        st.lhs.name.pop_back();
        st.lhs.ranges = borrow_ranges(ranges);
        st.kind = ST_RATE;
        index = find_or_add(m, st.lhs);
        // A rate for TIME through its primed name is a redefinition as well.
        if (index == model::SS_TIME)
            throw xerr_parse::at(n.name, n.start, n.length, "cannot be redefined");
        m.symbols[index].add_equation(st);
    }
}

// Only the name changes; the symbol keeps its position, so whatever refers to it by index is
// unaffected. The old name is no longer found afterwards, and a second RENAME must use the new
// one.
void compiler::rename(statement& st)
{
    const lhs_name& n = st.lhs;
    const int index = m.find(n.name);
    if (index < 0 || index >= model::SS_COUNT)
        throw xerr_parse::at(n.name, n.start, n.length,
                             "cannot be renamed; only built-in symbols such as TIME and DT can be renamed");
    auto* to = dynamic_cast<inode*>(st.expr.get());
    if (!to)
        throw xerr("internal error");
    // The parser looks up built-ins before symbols, so a symbol with such a name could never be
    // referenced.
    if (bftable.find(to->name))
        throw xerr_parse("Built-in function names cannot be used as symbol names", to->start, to->length);
    // This runs before the old name is erased, so renaming a symbol to its present name is refused
    // as well.
    if (m.find(to->name) >= 0)
        throw xerr_parse("Name already used", to->start, to->length);
    m.names.erase(n.name);
    if (!m.names.emplace(to->name, index).second)
        throw xerr("Internal error renaming symbol");
    m.symbols[index].name = to->name;
}

void compiler::check_dt()
{
    symbol& dt = m.symbols[model::SS_DT];
    if (dt.has(SK_RESERVOIR | SK_ROOTI | SK_ROOTS))
        throw xerr_parse("DT cannot be defined as a reservoir or root finder", dt.start, dt.length);
    if (dt.has(SK_DIFFERENCE)) {
        enode* next = dt.rate();
        if (!next->as_cond())
            throw xerr_parse("Custom DT expression must be in the form: NEXT DT = IF <ok> THEN <next_dt> ELSE <retry_dt>",
                             next->start, next->length);
        // The flag exempts DT from the constant-expression test in check_system_parameters.
        dt.kind |= SK_CUSTOM_DT;
        m.custom_dt = true;
    }
    // NEXT DT alone does not count as a definition here: without one of these three kinds DT still
    // gets 0.02.
    if (!dt.has(SK_CONVERTER | SK_INIT | SK_GUESS))
        add_default(dt, ss_default[model::SS_DT]);
}

void compiler::check_system_parameters()
{
    // The loop covers positions 0 to 7 and stops before TIME, which is a reservoir and not a
    // constant.
    for (int i = 0; i < model::SS_TIME; ++i) {
        const symbol& s = m.symbols[i];
        if (s.has(SK_PARAMETER | SK_CUSTOM_DT))
            continue;
        // Without a definition the error points at the symbol's own place.
        const enode* e = s.definition();
        throw xerr_parse("System parameter must be defined with a constant expression", e ? e->start : s.start,
                         e ? e->length : s.length);
    }
}

void compiler::allocate()
{
    // Cleared, so that slots that no code writes (array headers before their first layout,
    // unused words) read as zeros and null pointers.
    void* block = std::calloc(static_cast<size_t>(m.data_size), 1);
    if (!block)
        throw xerr("out of memory for the data block");
    // From here on release frees the block, even if an evaluation below throws.
    m.data = static_cast<data_header*>(block);
    for (symbol& s : m.symbols) {
        if (s.is_array())
            reinterpret_cast<array_header*>(s.slot())->values = nullptr;
        else if (s.has(SK_PARAMETER))
            reinterpret_cast<scalar_slot*>(s.slot())->param = s.definition()->eval();
    }
}

}

model::model(std::istream& in, ModelClient& client, const tokenizer::locale* loc)
    : client(&client),
      notifier(nullptr),
      fast_execution(true),
      stop_on_exception(true),
      custom_dt(false),
      group_count(0),
      data(nullptr),
      data_size(0),
      out_columns(nullptr),
      out_symbols(0),
      out_column_count(0),
      state_size(0),
      last_row_time(0),
      progress_scale(0),
      progress_offset(0),
      trial_mode(0),
      method(IMETH_RK4),
      ops(nullptr)
{
    try {
        compiler(*this).run(in, loc);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so what was built so
        // far is freed here.
        release();
        throw;
    }
}

model::~model() { release(); }

// Code that is not owned is only forgotten. The reference ends up empty, so a second call does
// nothing.
void release_code(code_ref& c)
{
    if (c.owned)
        delete c.code;
    c.code = nullptr;
    c.owned = false;
}

// Also runs on a partly built model: before allocate data is null and no slot is touched, and
// later the zeroed block makes free see null for arrays without values.
void model::release()
{
    release_code(init_fn);
    release_code(deriv_fn);
    release_code(trial_fn);
    release_code(step_fn);
    if (data) {
        // The value arrays hang off headers inside the block, so they must go before it.
        for (symbol& s : symbols)
            if (s.is_array())
                std::free(reinterpret_cast<array_header*>(s.slot())->values);
        std::free(data);
        data = nullptr;
    }
    delete[] out_columns;
    out_columns = nullptr;
}
