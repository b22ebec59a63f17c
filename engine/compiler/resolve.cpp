// Resolution: binding, cycle and completeness checks, kinds, the three orders, slots and root-finder groups.
//
// Resolution and placement walk dependency chains of any length, so both keep their own
// stack instead of recursing.
#include <algorithm>

#include "compile.h"
#include "groups.h"

namespace {

// Mask for testing both root finder kinds at once. kind_rules refuses a symbol that asks for both,
// so at most one bit of it is set in a symbol.
const uint32_t root_bits = SK_ROOTI | SK_ROOTS;

[[noreturn]] void fail(const symbol& s, const char* message) { throw xerr_parse(message, s.start, s.length); }

// Depth-first walk over the symbols. resolve() settles a symbol's kind, group and place in
// eval_order and step_order after its dependencies. place() then builds trial_order from the
// links, members and constant bits that resolve() left, so it must wait until every symbol is
// resolved.
class resolver {
public:
    explicit resolver(model& m) : m(m), deps(m.symbols.size()) {}

    int resolve(symbol* s, symbol* path);
    void place(symbol* s);

private:
    // An ordinary symbol goes from ENTER to DEPS. A root finder goes from ENTER to ROOT_GUESS,
    // which resolves what its guess needs, and then to ROOT_LOOP, which follows its own
    // expression.
    enum stage { ENTER, DEPS, ROOT_GUESS, ROOT_LOOP };
    struct frame {
        symbol* s;
        // The innermost root finder whose loop is being walked, or null. Its link leads to the
        // next outer one, so the chain holds root finders only.
        symbol* path;
        stage at;
        // Next entry to visit, in deps_of(s) or, during ROOT_LOOP, in loop.
        size_t pos;
        // Largest number of steps along path to a root finder that a dependency led back to; -1
        // while there is none.
        int result;
        std::vector<symbol*> loop;   // a root finder's dependencies through its own expression
    };

    // The index comes from the address, so s must be an element of m.symbols and the table must
    // not grow while the resolver exists.
    std::vector<symbol*>& deps_of(const symbol* s) { return deps[static_cast<size_t>(s - m.symbols.data())]; }
    static void check_missing(const symbol& s);
    void bind(symbol& s, std::vector<symbol*>& a);
    int finish(symbol& s, symbol* path, int result);

    model& m;
    // The dependencies that binding found, by symbol index. A symbol that a root finder's
    // loop reaches again is processed again without binding its expressions a second time.
    std::vector<std::vector<symbol*>> deps;
};

void resolver::check_missing(const symbol& s)
{
    if (s.has(SK_CONVERTER))
        return;
    if (s.has(SK_RESERVOIR | SK_DIFFERENCE)) {
        if (!s.has(SK_INIT))
            fail(s, "Symbol's initializer equation is missing");
    } else if (s.has(root_bits)) {
        if (!s.has(SK_GUESS))
            fail(s, "Root finder's initial GUESS is missing");
    } else if (s.has(SK_INIT)) {
        fail(s, "Symbol's integrator or next equation is missing");
    } else if (s.has(SK_GUESS)) {
        fail(s, "Root finder's ROOTI/ROOTS equation is missing");
    } else {
        // A symbol named only by LIMIT or DISPLAY ends here, because neither sets an equation bit.
        fail(s, "Symbol has no defining equation");
    }
}

// Collects in a what must be resolved before s. A root finder's own expression in rates is left
// out and bound later, in ROOT_GUESS.
void resolver::bind(symbol& s, std::vector<symbol*>& a)
{
    model* mp = &m;
    // Only an array may read itself in its definition, as in y[i] = y[i-1]. For a scalar nothing
    // is exempt, so x = x + 1 is found as a cycle.
    symbol* defining = s.is_array() ? &s : nullptr;
    for (equation& e : s.definitions) {
        for (index_range& r : e.ranges) {
            r.lower->resolve(mp, &a, nullptr, nullptr);
            if (r.upper)
                r.upper->resolve(mp, &a, nullptr, nullptr);
        }
        e.expr->resolve(mp, &a, &e.pers, defining);
    }
    if (s.has(SK_RESERVOIR | SK_DIFFERENCE)) {
        for (equation& e : s.rates) {
            for (index_range& r : e.ranges) {
                r.lower->resolve(mp, &a, nullptr, nullptr);
                if (r.upper)
                    r.upper->resolve(mp, &a, nullptr, nullptr);
            }
            // Without a dependency list the names are bound but order nothing. Otherwise the
            // feedback in d/dt(x) = -k * x would count as a cycle.
            e.expr->resolve(mp, nullptr, &e.pers, nullptr);
        }
    }
    if (s.lower)
        s.lower->resolve(mp, &a, nullptr, nullptr);
    if (s.upper)
        s.upper->resolve(mp, &a, nullptr, nullptr);
}

// Returns -1 when the symbol leads back to no open root finder, else the steps from path0 to the
// outermost one it reaches.
int resolver::resolve(symbol* s0, symbol* path0)
{
    std::vector<frame> stack;
    stack.push_back(frame{s0, path0, ENTER, 0, -1, {}});
    // ret hands a finished frame's answer to the frame below. returned tells a revisit from a
    // first visit, so that an old ret is not counted.
    int ret = -1;
    bool returned = false;
    while (!stack.empty()) {
        // A push or pop ends the life of f, and of s where it is used through f, so each case goes
        // back to the loop head right after one.
        frame& f = stack.back();
        symbol& s = *f.s;
        switch (f.at) {
        case ENTER: {
            if (s.has(SK_RESOLVED)) {
                if (!s.link) {
                    ret = -1;
                    returned = true;
                    stack.pop_back();
                } else {
                    f.s = s.link;   // the group head answers for its members
                }
                continue;
            }
            if (s.has(SK_ON_PATH)) {
                if (s.has(root_bits)) {
                    int steps = 0;
                    // The root finder closes a loop. The count is 0 when it is the innermost one
                    // and 1 when it is the next one out.
                    symbol* q = f.path;
                    while (q && q != &s) {
                        q = q->link;
                        ++steps;
                    }
                    // Guess dependencies start with a null path, so a guess that needs its own
                    // root finder, as in GUESS z = z + 1, runs off the chain here.
                    if (!q)
                        fail(s, "root finder initializer is circularly defined");
                    ret = steps;
                    returned = true;
                    stack.pop_back();
                    continue;
                }
                // The same path as on the first entry means that no root finder lies between the
                // two visits, as in x = y, y = x.
                if (s.link == f.path)
                    fail(s, "symbol is circularly defined");
                // The cycle passes through a root finder entered since: process s again under it.
            } else {
                check_missing(s);
                bind(s, deps_of(&s));
            }
            // While the symbol is on the path, link holds the path it was entered under. finish()
            // replaces that with the group head or null.
            s.link = f.path;
            s.kind |= SK_ON_PATH;
            f.pos = 0;
            f.result = -1;
            if (!s.has(root_bits)) {
                f.at = DEPS;
            } else {
                if (s.is_array())
                    fail(s, "non-scalar root finders not supported");
                if (!s.lower || !s.upper)
                    fail(s, "root finder requires lower and upper limits");
                f.at = ROOT_GUESS;
            }
            continue;
        }
        case DEPS: {
            if (returned)
                f.result = std::max(f.result, ret);
            returned = false;
            std::vector<symbol*>& a = deps_of(&s);
            if (f.pos < a.size()) {
                symbol* d = a[f.pos++];
                // The dependency inherits the path unchanged; an ordinary symbol does not become a
                // link of the chain.
                symbol* path = f.path;
                stack.push_back(frame{d, path, ENTER, 0, -1, {}});
                continue;
            }
            // finish() must run once per symbol, or the symbol would be entered twice in a group
            // or in the orders.
            if (s.has(SK_RESOLVED)) {
                // Completed meanwhile by a pass under a root finder.
                ret = f.result;
                returned = true;
                stack.pop_back();
                continue;
            }
            ret = finish(s, f.path, f.result);
            returned = true;
            stack.pop_back();
            continue;
        }
        case ROOT_GUESS: {
            returned = false;
            std::vector<symbol*>& a = deps_of(&s);
            if (f.pos < a.size()) {
                symbol* d = a[f.pos++];
                // The null path keeps the guess outside every open loop, and the answers are
                // dropped, since a guess has to be known before the search starts.
                stack.push_back(frame{d, nullptr, ENTER, 0, -1, {}});
                continue;
            }
            equation& e = s.rates[0];
            // Bound into a list of its own, because these dependencies are walked with s as their
            // path while those of the guess are not.
            e.expr->resolve(&m, &f.loop, &e.pers, nullptr);
            f.pos = 0;
            f.at = ROOT_LOOP;
            continue;
        }
        // For a root finder z that reads y, with y reading z: y is entered with path z, meets z
        // after 0 steps and joins its group. z gets 0 and finishes with -1, as head. A root finder
        // inside z's loop that leads back to z gets 1, finishes with 0 and joins z.
        case ROOT_LOOP: {
            if (returned)
                f.result = std::max(f.result, ret);
            returned = false;
            if (f.pos < f.loop.size()) {
                symbol* d = f.loop[f.pos++];
                stack.push_back(frame{d, &s, ENTER, 0, -1, {}});
                continue;
            }
            if (f.result < 0)
                fail(s, "root finder doesn't depend on itself");
            // The loop closes at s.
            ret = finish(s, f.path, f.result - 1);
            returned = true;
            stack.pop_back();
            continue;
        }
        }
    }
    return ret;
}

// Runs when the dependencies are done. result below 0 makes s stand alone or head a group;
// otherwise it is the number of links to follow from path to the head.
int resolver::finish(symbol& s, symbol* path, int result)
{
    const std::vector<symbol*>& a = deps_of(&s);

    // Constant and parameter.
    if (s.has(SK_ROOTI)) {
        s.kind |= SK_CONSTANT;
    } else if (s.has(SK_CONVERTER | SK_RESERVOIR | SK_DIFFERENCE)) {
        std::vector<symbol*> c;
        bool state = false;
        // collect_deps stands first in each "||" so that it still gathers symbols once state is
        // true.
        for (equation& e : s.definitions)
            state = e.expr->collect_deps(c) || state;
        if (s.lower)
            state = s.lower->collect_deps(c) || state;
        if (s.upper)
            state = s.upper->collect_deps(c) || state;
        bool constant = !state;
        // A dependency not yet resolved is still in progress, such as the array itself or an open
        // ROOTI finder, which will end up constant. It blocks nothing, unless it is a ROOTS
        // finder.
        for (const symbol* d : c)
            if (!d->has(SK_CONSTANT) && (d->has(SK_RESOLVED) || d->has(SK_ROOTS)))
                constant = false;
        // The custom time step changes at every step, so nothing that reads it is constant.
        if (constant && s.has(SK_CONVERTER) && !s.has(SK_CUSTOM_DT))
            s.kind |= SK_CONSTANT;
        bool stateless = true;
        for (const equation& e : s.definitions)
            if (!e.pers.empty())
                stateless = false;
        if (constant && !s.is_array() && a.empty() && !s.lower && !s.upper && stateless)
            s.kind |= SK_PARAMETER;
    }

    // With k = 3, k is constant and a parameter but no variable. y = 2 * k is constant and a
    // variable, but no parameter because it has a dependency. A reservoir with INIT x = 5 is a
    // parameter and a variable.
    if ((s.kind & (SK_PARAMETER | SK_CONVERTER)) != (SK_PARAMETER | SK_CONVERTER))
        s.kind |= SK_VARIABLE;
    s.kind = (s.kind | SK_RESOLVED) & ~SK_ON_PATH;

    // Group.
    if (result < 0) {
        // Appended after its dependencies, so eval_order can be run front to back. Group members
        // get no entry and are reached through their head.
        s.link = nullptr;
        m.eval_order.push_back(&s);
    } else {
        symbol* g = path;
        for (int i = 0; i < result && g; ++i)
            g = g->link;
        if (!g)
            throw xerr("internal error");
        // A step root finder's group takes only converters and other step root finders, and a
        // ROOTI group takes no step root finder.
        if (g->has(SK_ROOTS) && !s.has(SK_CONVERTER | SK_ROOTS))
            fail(*g, "invalid use of step root finder");
        if (g->has(SK_ROOTI) && s.has(SK_ROOTS))
            fail(s, "invalid use of step root finder");
        // Relinking the members keeps every link one hop from the head, which the test on d->link
        // in place() relies on.
        for (symbol* member : s.members)
            member->link = g;
        s.link = g;
        g->members.insert(g->members.end(), s.members.begin(), s.members.end());
        g->members.push_back(&s);
        s.members.clear();
    }

    // Step order.
    const bool in_step_group = s.link && !s.link->has(SK_ROOTI);
    // Members of a step root finder's group are stepped through their head. A reservoir in a ROOTI
    // group still needs its own entry.
    if (!s.has(SK_CONSTANT | SK_CUSTOM_DT) && !in_step_group)
        m.step_order.push_back(&s);
    return result;
}

// Appends s0 and what it reads to trial_order, dependencies first. SK_PLACED is set before the
// walk goes deeper, so a symbol is entered once and cycles end.
void resolver::place(symbol* s0)
{
    struct pending {
        symbol* s;                  // appended to the trial order when its dependencies are placed
        std::vector<symbol*> deps;
        size_t pos;
    };
    std::vector<pending> stack;

    auto start = [&](symbol* s) {
        // Constants and the custom time step are read from their normal value even in trial mode,
        // so they need no trial entry.
        if (s->has(SK_PLACED | SK_CUSTOM_DT | SK_CONSTANT))
            return;
        symbol* g = nullptr;
        if (s->link && s->link->has(SK_ROOTS))
            g = s->link;
        else if (s->has(SK_ROOTS))
            g = s;
        std::vector<symbol*> c;
        if (!g) {
            s->kind |= SK_PLACED;
            // The definitions of other kinds are initial values, which a trial does not recompute.
            if (s->has(SK_CONVERTER))
                for (equation& e : s->definitions)
                    e.expr->collect_deps(c);
            if (s->lower)
                s->lower->collect_deps(c);
            if (s->upper)
                s->upper->collect_deps(c);
            stack.push_back(pending{s, std::move(c), 0});
            return;
        }
        // A step root finder's group is one entry, at its head.
        std::vector<symbol*> group{g};
        group.insert(group.end(), g->members.begin(), g->members.end());
        for (symbol* member : group) {
            member->kind |= SK_PLACED;
            if (!member->has(SK_CONVERTER)) {
                if (member->rate())
                    member->rate()->collect_deps(c);
            } else {
                for (equation& e : member->definitions)
                    e.expr->collect_deps(c);
            }
            if (member->lower)
                member->lower->collect_deps(c);
            if (member->upper)
                member->upper->collect_deps(c);
        }
        // References inside the group impose no order. The head itself stays in the list, but
        // start() passes over it as already placed.
        c.erase(std::remove_if(c.begin(), c.end(), [g](const symbol* d) { return d->link == g; }), c.end());
        stack.push_back(pending{g, std::move(c), 0});
    };

    start(s0);
    while (!stack.empty()) {
        pending& top = stack.back();
        if (top.pos < top.deps.size()) {
            symbol* d = top.deps[top.pos++];
            // start() may push and so invalidate top, which is why pos is advanced first and top
            // is fetched anew.
            start(d);
            continue;
        }
        m.trial_order.push_back(top.s);
        stack.pop_back();
    }
}

}

// A reservoir with one INIT and one rate counts 2. A root finder counts only its guess.
int part_count(const symbol& s)
{
    int r = static_cast<int>(s.definitions.size());
    if (s.has(SK_RESERVOIR | SK_DIFFERENCE))
        r += static_cast<int>(s.rates.size());
    return r;
}

int slot_size(const symbol& s)
{
    if (!s.is_array())
        return static_cast<int>(sizeof(scalar_slot));
    return array_slot_size(s.dimensions, part_count(s));
}

// Returns the size in bytes of the model's data block: the header followed by one slot per symbol
// in table order.
int resolve_model(model& m, bool listed_all)
{
    resolver r(m);
    std::vector<symbol*> rate_deps;
    int offset = static_cast<int>(sizeof(data_header));
    for (symbol& s : m.symbols) {
        r.resolve(&s, nullptr);
        if (s.has(SK_RESERVOIR))
            for (equation& e : s.rates)
                e.expr->collect_deps(rate_deps);
        if (listed_all)
            s.kind |= SK_LISTED;
        s.offset = offset;
        offset += slot_size(s);
    }
    // Only what the reservoirs' rates read, directly or through others, gets into trial_order.
    for (symbol* s : rate_deps)
        r.place(s);
    return offset;
}

// x and bounds hold one zeroed entry per unknown and belong to the group. The symbols are only
// pointed to.
root_group::root_group(model* owner, const std::vector<symbol*>& unknowns, const std::vector<symbol*>& dependents)
    : owner(owner),
      count(static_cast<int32_t>(unknowns.size())),
      unknowns(unknowns),
      dependents(dependents),
      x(new double[unknowns.size()]()),
      bounds(new double[unknowns.size()][2]()),
      solver(nullptr)
{
}

root_group::~root_group()
{
    release_code(residual[0]);
    release_code(residual[1]);
    delete[] x;
    delete[] bounds;
}

// Needs resolve_model first, since only then does a null link mark a head. The head is unknown 0,
// followed by the root finders among its members; the other members become dependents in member
// order.
void build_groups(model& m)
{
    for (symbol& s : m.symbols) {
        if (!s.has(root_bits) || s.link)
            continue;
        std::vector<symbol*> unknowns{&s};
        std::vector<symbol*> dependents;
        for (symbol* member : s.members)
            (member->has(root_bits) ? unknowns : dependents).push_back(member);
        s.group.reset(new root_group(&m, unknowns, dependents));
        ++m.group_count;
    }
}
