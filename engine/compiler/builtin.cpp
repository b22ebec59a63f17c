// The built-in function table: its 51 entries, name-order lookup and appends.
#include "engine/builtin.h"

#include <algorithm>
#include <math.h>

#include "bfentry.h"
#include "bstate.h"
#include "engine/fpmath.h"
#include "engine/xerr.h"

// Holds the language's built-in functions by name and makes the node for switch. The table's
// constructor appends the entries, and the table owns them until its destructor deletes them.
// Lookup is a binary search, so the first find after an append sorts the entries under a lock, and
// later finds skip the lock by reading an atomic flag. The sort moves pointers and not the entries
// themselves, so a pointer that find returned stays valid as long as the table.
builtin::~builtin() = default;

BFTable::BFTable() : sorted(false)
{
    // Construction order as documented for the language; builtin_table_test lists it.
    entries.reserve(51);
    append(new builtin_1arg("erf", fpmath::erf));
    append(new builtin_1arg("erfc", fpmath::erfc));
    append(new builtin_1arg("gammaln", fpmath::gammaln));
    append(new builtin_1arg("arcsin", ::asin));
    append(new builtin_1arg("arccos", ::acos));
    append(new builtin_1arg("sinh", ::sinh));
    append(new builtin_1arg("cosh", ::cosh));
    append(new builtin_1arg("tanh", ::tanh));
    append(new builtin_1arg("arcsinh", fpmath::arcsinh));
    append(new builtin_1arg("arccosh", fpmath::arccosh));
    append(new builtin_1arg("arctanh", fpmath::arctanh));
    append(new builtin_inline1("abs", ::fabs, inline1::emit_abs));
    append(new builtin_inline1("arctan", ::atan, inline1::emit_arctan));
    append(new builtin_inline1("cos", ::cos, inline1::emit_cos));
    append(new builtin_inline1("exp", ::exp, inline1::emit_exp));
    append(new builtin_inline1("int", ::floor, inline1::emit_int));
    append(new builtin_inline1("log10", ::log10, inline1::emit_log10));
    append(new builtin_inline1("logn", ::log, inline1::emit_logn));
    append(new builtin_inline1("round", _rint, inline1::emit_round));
    append(new builtin_inline1("sin", ::sin, inline1::emit_sin));
    append(new builtin_inline1("sqrt", ::sqrt, inline1::emit_sqrt));
    append(new builtin_inline1("tan", ::tan, inline1::emit_tan));
    append(new builtin_plugin("arraysum", 1, 1, arraysum, 1));
    append(new builtin_plugin("arraymean", 1, 1, arraymean, 1));
    append(new builtin_plugin("arraystddev", 1, 1, arraystddev, 1));
    // The two numbers bound the argument count, as in delay(x, d [, i]) with 2 and 3; -1 stands
    // for no upper bound.
    append(new builtin_min("min", 1, -1));
    append(new builtin_max("max", 1, -1));
    append(new builtin_sum("sum", 1, -1));
    append(new builtin_mean("mean", 1, -1));
    append(new builtin_init("init", 1, 1));
    append(new builtin_random("random", 2, 3));
    append(new builtin_normal("normal", 2, 3));
    append(new builtin_binomial("binomial", 2, 3));
    append(new builtin_poisson("poisson", 1, 2));
    append(new builtin_delay("delay", 2, 3));
    append(new builtin_mod("mod", 2, 2));
    append(new builtin_netflow("netflow", 1, 1));
    append(new builtin_pi("pi", 0, 0));
    append(new builtin_pulse("pulse", 3, 3));
    append(new builtin_squarepulse("squarepulse", 2, 2));
    append(new builtin_step("step", 2, 2));
    append(new builtin_switch("switch", 2, 2));
    append(new builtin_stepsize("stepsize", 0, 0));
    append(new builtin_conveyor("conveyor", 2, 3));
    append(new builtin_oven("oven", 3, 4));
    append(new builtin_queue("queue", 1, -1));
    // One class serves both names, told apart by the 0 or 1.
    append(new builtin_qpop("qpop", 0));
    append(new builtin_qpop("qpops", 1));
    append(new builtin_maxinflow("maxinflow", 1, 1));
    append(new builtin_outflow("outflow", 1, 1));
    append(new builtin_ostate("ostate", 1, 1));
}

BFTable::~BFTable()
{
    for (builtin* b : entries)
        delete b;
}

// Takes ownership of the entry. It does not take the sort lock, so it must not overlap with a find
// on another thread. Duplicate names are not checked, and which of two find would return is
// unspecified, as the sort is not stable.
void BFTable::append(builtin* entry)
{
    entries.push_back(entry);
    sorted.store(false, std::memory_order_release);
}

void BFTable::sort() const
{
    std::lock_guard<std::mutex> lock(sort_lock);
    // Another thread may have sorted while this one waited for the lock. Sorting again would move
    // pointers under a search that already runs without the lock.
    if (sorted.load(std::memory_order_acquire))
        return;
    std::sort(entries.begin(), entries.end(),
              [](const builtin* x, const builtin* y) { return cstring::cmp(x->name, y->name) < 0; });
    // Set after the sort and with release order, so a thread that reads true also sees the sorted
    // entries.
    sorted.store(true, std::memory_order_release);
}

const builtin* BFTable::find(const std::string& name) const
{
    if (!sorted.load(std::memory_order_acquire))
        sort();
    // The search must use the same comparison as the sort, or it could miss entries that are
    // present.
    auto it = std::lower_bound(entries.begin(), entries.end(), name,
                               [](const builtin* b, const std::string& n) { return cstring::cmp(b->name, n) < 0; });
    // The search stops at the first name not below the wanted one, which may be another name: in
    // alphabetical order "mid" would stop at "min".
    if (it != entries.end() && cstring::cmp((*it)->name, name) == 0)
        return *it;
    return nullptr;
}

// switch(x, y) is the node of x > y.
enode* builtin_switch::create(std::vector<eholder>& args, int start, int end) const
{
    // Needs two arguments, which move into the node. The node gives 1 or 0, and 1 when either
    // operand is a NaN.
    return new fnode_gt(std::move(args[0]), std::move(args[1]), start, end - start);
}
