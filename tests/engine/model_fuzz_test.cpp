// Random model texts: compiling and running them (generated and interpreted) never crashes or hangs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bstate.h"
#include "engine/model.h"
#include "engine/xydataset.h"
#include "test_host.h"

namespace {

// A small deterministic generator, the same on every platform.
class rng {
public:
    explicit rng(uint64_t seed) : s(seed) {}
    // The state moves on by an odd constant, so it runs through all 2^64 values before repeating;
    // the shifts and multiplications then scramble a copy of it. Bits 16 to 47 of the scrambled
    // word are returned.
    uint32_t next()
    {
        s += 0x9E3779B97F4A7C15ull;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
    }
    // Gives 0 to n - 1. n must be positive, since zero would divide by zero; callers picking from
    // a list check for an empty one first. The modulo is taken unsigned, so the result can't be
    // negative.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    // Compares a draw from 0 to 99, so 0 never succeeds and 100 always does. Both still use up a
    // draw, which keeps the generator's position the same whatever the percentage.
    bool chance(int percent) { return below(100) < percent; }
    template <class T, size_t N> const T& pick(const T (&a)[N]) { return a[below(static_cast<int>(N))]; }
    // Picks from the half-open range [first, last), which lets a caller use part of a table:
    // methods + 0 to methods + 5 leaves out the sixth entry, "bogus".
    template <class T> const T& pick(const T* first, const T* last) { return first[below(static_cast<int>(last - first))]; }

private:
    uint64_t s;
};

// Serves #vec, four points of y = x^2 * 4 - 1, and #mat, rows 0, 1, 2 by columns 0, 10 with
// z = row * 100 + column; every other name is refused.
struct fuzz_host : test_host::host {
    fuzz_host()
    {
        vector("#vec", {{0, -1}, {0.5, 0}, {1, 3}, {1.5, 8}});
        // The first row holds the column positions and the first column the row positions, so the
        // entry for row 2, column 10 is 210.
        matrix("#mat", {{-1, 0, 10}, {0, 0, 10}, {1, 100, 110}, {2, 200, 210}});
    }
};

// Stops a run after a bounded number of steps.
class step_limit : public model::notify {
public:
    // Calls 1 to 200 let the run go on and call 201 is the first to stop it. The count is never
    // reset, so each run needs its own object.
    bool stop() override { return ++calls > 200; }
    int calls = 0;
};

const char* const scalars[] = {"x", "y", "z", "a", "b", "c", "q", "k", "s", "t", "TIME", "DT"};
const char* const arrays[] = {"v", "w", "g"};
// Beside ordinary values these sit at the edges of double: 1e308 is close to the largest, 1e-320
// is subnormal, and 1e400 is too large to represent.
const char* const numbers[] = {"0",     "1",      "2",    "0.5",   "3",    "1e300", "1e-300", "inf",
                               "1e308", "1e-320", "0.25", "100",   "7",    "-1",    "1e38",   "2.5e-7",
                               "0.0",   "10",     "1.5",  "1e400", "4",    "0.1"};
// The operators are joined to their operands without spaces, so AND and OR carry their own;
// otherwise x and y would fuse into the single name xANDy.
const char* const binary_ops[] = {"+", "-", "*", "/", "^", "<", ">", "<=", ">=", "=", "<>", " AND ", " OR "};
const char* const functions[] = {
    "erf",     "erfc",        "gammaln", "arcsin",   "arccos",      "sinh",     "cosh",      "tanh",
    "arcsinh", "arccosh",     "arctanh", "abs",      "arctan",      "cos",      "exp",       "int",
    "log10",   "logn",        "round",   "sin",      "sqrt",        "tan",      "arraysum",  "arraymean",
    "arraystddev", "min",     "max",     "sum",      "mean",        "init",     "random",    "normal",
    "binomial", "poisson",    "delay",   "mod",      "netflow",     "pi",       "pulse",     "squarepulse",
    "step",    "switch",      "stepsize", "conveyor", "oven",       "queue",    "qpop",      "qpops",
    "maxinflow", "outflow",   "ostate"};
// Strict models draw from the first five entries only, so an invalid name belongs at the end.
const char* const methods[] = {"euler", "rk2", "rk4", "auto", "stiff", "bogus"};
const char* const soup[] = {"x",   "y",    "v",     "[",     "]",      "..",    "(",      ")",     ",",
                            "=",   "'",    "+",     "-",     "*",      "/",     "^",      "<",     ">",
                            "<=",  ">=",   "<>",    "IF",    "THEN",   "ELSE",  "AND",    "OR",    "NOT",
                            "GRAPH", "DISPLAY", "LIMIT", "METHOD", "RENAME", "INIT", "NEXT", "GUESS",
                            "ROOTI", "ROOTS", "inf", "1",    "0",      "1e999", "#vec",   "#mat",  "#",
                            "d/dt", "\n",  ";",     "{",     "}",      "i",     "j",      "*",     "conveyor",
                            "queue", "qpop", "delay", "arraysum", "netflow", "TIME", "DT", "STOPTIME",
                            "FLOW", ".",   "1.",    "e5",    "\"",     "$",     "\t",     "random", "pulse"};

// Builds model texts from grammar fragments.
class generator {
public:
    // Keeps a reference, so the rng must outlive the generator, and every text continues the same
    // sequence of draws.
    explicit generator(rng& r) : r(r) {}

    // Drops a leading minus, so "-1" gives "1" and the result is never negative. Signs are left to
    // signed_number() and unary(), and settings such as DT can be zero or huge but not below zero.
    std::string number()
    {
        std::string n = r.pick(numbers);
        if (n[0] == '-')
            n.erase(0, 1);
        return n;
    }

    std::string signed_number() { return (r.chance(20) ? "-" : "") + number(); }

    // Strict models use only names already listed, with TIME or DT when there are none. Other
    // models take a listed name 85% of the time and otherwise any entry of scalars, defined or
    // not.
    std::string scalar()
    {
        if (strict && in_init)
            return r.chance(50) ? "TIME" : "DT";
        // In strict mode the chance is 100, so a non-empty list always supplies the name and the
        // fallbacks below serve only an empty one.
        if (!names.empty() && r.chance(strict ? 100 : 85))
            return names[static_cast<size_t>(r.below(static_cast<int>(names.size())))];
        if (strict)
            return r.chance(50) ? "TIME" : "DT";
        return r.pick(scalars);
    }

    std::string array_ref(bool in_array)
    {
        std::string a = r.pick(arrays);
        if (strict) {
            // Without a usable array, or inside a strict initial value, a plain number stands in,
            // so the surrounding expression stays well formed.
            if (defined_arrays.empty() || in_init)
                return number();
            a = defined_arrays[static_cast<size_t>(r.below(static_cast<int>(defined_arrays.size())))];
            if (a == "g")
                return in_array && r.chance(50) ? "g[i, j]" : "g[2, 1]";
            // The array's elements are 1 to 3, and "4 - i" mirrors them: i = 1 reads element 3 and
            // i = 3 reads element 1. The constants come first because an equation outside an array
            // has no i and may use only ix[0] to ix[2].
            static const char* const ix[] = {"1", "2", "3", "i", "4 - i"};
            // A computed index can be fractional or outside 1 to 3, so even strict models test how
            // the engine handles such subscripts at run time.
            if (r.chance(15) && !in_init)
                return a + "[" + binary(3, in_array) + "]";
            return a + "[" + (in_array ? r.pick(ix) : r.pick(ix + 0, ix + 3)) + "]";
        }
        if (a == "g") {
            static const char* const ix[] = {"1", "2", "i", "j", "3", "0", "i+j"};
            return a + "[" + r.pick(ix) + ", " + r.pick(ix) + "]";
        }
        // Includes subscripts outside 1 to 3: 0 and 4 directly, and i-1, which is 0 when i is 1.
        static const char* const ix[] = {"1", "2", "3", "4", "0", "i", "j", "i-1", "k"};
        std::string i = r.pick(ix);
        // Outside an array equation i and j have no range to run over, so 70% of the time the
        // index is replaced by a constant and only some texts keep the odd one.
        if (!in_array && r.chance(70))
            i = r.chance(50) ? "1" : "3";
        return a + "[" + i + "]";
    }

    // Writes one operand. expr(), graph(), call() and this method call each other, and each
    // nesting passes a larger depth, which is what makes the recursion end.
    std::string primary(int depth, bool in_array)
    {
        // Past depth 3 only a number or a scalar is written. Without this leaf case a text could
        // grow without bound.
        if (depth > 3)
            return r.chance(50) ? number() : scalar();
        switch (r.below(10)) {
        case 0:
        case 1: return number();
        case 2:
        case 3: return scalar();
        case 4: return array_ref(in_array);
        case 5: return in_array ? std::string(r.chance(50) || strict ? "i" : "j") : scalar();
        case 6: return "(" + expr(depth + 1, in_array) + ")";
        case 7:
            // One in ten of these asks for #nope, which fuzz_host refuses. This applies to strict
            // models as well, so a strict text isn't certain to compile.
            if (r.chance(50))
                return std::string(r.chance(90) ? "#vec" : "#nope") + "(" + expr(depth + 1, in_array) + ")";
            return "#mat(" + expr(depth + 1, in_array) + ", " + expr(depth + 1, in_array) + ")";
        default: return r.chance(2) && !strict ? "nosuch(1)" : call(depth, in_array);
        }
    }

    std::string unary(int depth, bool in_array)
    {
        const int k = r.below(10);
        return (k == 0 ? "-" : k == 1 ? "NOT " : "") + primary(depth, in_array);
    }

    // Joins one to three operands with no parentheses, as in "x+NOT y^2", so grouping is left to
    // the engine's precedence rules. From depth 3 on below(1) is 0 and a single operand is
    // written, which keeps nested parts short.
    std::string binary(int depth, bool in_array)
    {
        std::string out = unary(depth, in_array);
        const int n = r.below(depth > 2 ? 1 : 3);
        for (int i = 0; i < n; ++i)
            out += r.pick(binary_ops) + unary(depth + 1, in_array);
        return out;
    }

    // x rises by 0.5 or 2 after each point, so the written positions ascend: starting at -1, steps
    // of 0.5 and 2 give -1, -0.5 and 1.5. Strict graphs have two to five points; the others
    // sometimes have none or one, or a position that breaks the order.
    std::string graph(int depth, bool in_array)
    {
        std::string g = "GRAPH(" + binary(depth + 1, in_array) + ")";
        const int points = r.chance(97) || strict ? 2 + r.below(4) : r.below(2);
        double x = r.chance(50) ? 0 : -1;
        for (int p = 0; p < points; ++p) {
            std::ostringstream px;
            px << x;
            g += " (" + (r.chance(95) || strict ? px.str() : signed_number()) + "," + signed_number() + ")";
            x += r.chance(50) ? 0.5 : 2;
        }
        return g;
    }

    // Writes a function call. Strict models first turn the functions that need a stock or an array
    // into a matching call or a plain substitute; whatever remains gets an argument list further
    // down.
    std::string call(int depth, bool in_array)
    {
        std::string f = r.pick(functions);
        if (strict) {
            // Stock queries name a stock of their kind; stocks themselves are defined alone.
            const std::string* target = nullptr;
            // Ovens are listed among the conveyors too, so these two queries can name either kind.
            if (f == "outflow" || f == "maxinflow")
                target = pick_of(conveyors);
            else if (f == "ostate")
                target = pick_of(ovens);
            else if (f == "qpop" || f == "qpops")
                target = pick_of(queues);
            else if (f == "netflow")
                target = pick_of(reservoirs);
            else if (f == "conveyor" || f == "oven" || f == "queue" || f == "init")
                f = "sin";
            // The target points into one of the generator's lists. It stays valid while the
            // arguments are written, because only model_text() changes those lists.
            if (target && !in_init) {
                if (f[0] == 'q')
                    return f + "(" + *target + ", " + binary(3, in_array) + ", " + binary(3, in_array) + ")";
                // For an array element the last two characters, the one-digit index and its
                // bracket, are cut off and replaced by a computed index: "v[2]" becomes "v[", then
                // the expression, then "])". An index of two digits would be cut in the wrong
                // place.
                if (f == "netflow" && target->back() == ']' && r.chance(50))
                    return f + "(" + target->substr(0, target->size() - 2) + binary(3, in_array) + "])";
                return f + "(" + *target + ")";
            }
            // Still a stock query here means that no stock of the kind is listed yet or that an
            // initial value is being written, so an ordinary one-argument function takes its
            // place.
            if (f == "outflow" || f == "maxinflow" || f == "ostate" || f == "qpop" || f == "qpops" || f == "netflow")
                f = "cos";
            // Matches arraysum, arraymean and arraystddev, which need a whole array as their
            // argument. With none defined, or in an initial value, pi is written instead.
            if (f.compare(0, 5, "array") == 0) {
                const std::string* a = pick_of(defined_arrays);
                return a && !in_init ? f + "(" + *a + "[*])" : std::string("pi");
            }
        }
        int args = r.below(5);
        if (r.chance(95) || strict) {
            // Mostly a count the function can take.
            static const std::pair<const char*, int> counts[] = {
                {"pi", 0},     {"stepsize", 0}, {"pulse", 3},  {"oven", 3},    {"qpop", 3},    {"qpops", 3},
                {"mod", 2},    {"step", 2},     {"switch", 2}, {"squarepulse", 2}, {"delay", 2}, {"random", 2},
                {"normal", 2}, {"binomial", 2}, {"conveyor", 2}, {"min", 2},   {"max", 3},     {"sum", 2},
                {"mean", 1},   {"queue", 2}};
            // Functions missing from the table take one argument, so a new entry in functions that
            // needs another count must be added to the table too. About one call in twenty of a
            // non-strict model keeps the random count of 0 to 4.
            args = 1;
            for (const auto& c : counts)
                if (f == c.first)
                    args = c.second;
        }
        // Strict models write a function without arguments as a bare name, such as pi; the others
        // sometimes write pi() instead.
        if (args == 0 && (strict || r.chance(80)))
            return f;
        std::string out = f + "(";
        for (int a = 0; a < args; ++a) {
            if (a)
                out += ", ";
            // Array functions get a whole array for most arguments, and other functions get one
            // now and then, where it doesn't fit. Strict models never come here with an array
            // function, as those have returned above.
            if (!strict && r.chance(f.compare(0, 5, "array") == 0 ? 90 : 2))
                out += std::string(r.pick(arrays)) + "[*]";
            else if (a == 0 && r.chance(40))
                out += scalar();
            else
                out += expr(depth + 1, in_array);
        }
        return out + ")";
    }

    // An initial value: no symbols in strict models, so that no initial cycles arise.
    std::string init_expr(bool in_array)
    {
        // scalar(), array_ref() and call() read this flag at any depth of the expression, so it
        // must be cleared again before the next equation's right side is written.
        in_init = true;
        std::string e = expr(1, in_array);
        in_init = false;
        return e;
    }

    // An expression as an equation's right side may be: GRAPH, IF or operators.
    std::string expr(int depth, bool in_array)
    {
        // The depth test comes first, so deep expressions go straight to binary() and make no draw
        // for GRAPH or IF.
        if (depth < 3 && r.chance(8))
            return graph(depth, in_array);
        if (depth < 3 && r.chance(10))
            return "IF " + expr(depth + 1, in_array) + " THEN " + expr(depth + 1, in_array) + " ELSE " +
                   expr(depth + 1, in_array);
        return binary(depth, in_array);
    }

    std::string range()
    {
        // Used only by the random statements. Beside ordinary ranges there are a descending one,
        // one that depends on a symbol and ones of enormous or infinite size, which the engine has
        // to refuse or survive.
        static const char* const ranges[] = {"1..3", "3..1", "1..1", "1..k", "2..3", "0..2", "1..1e9", "1..inf"};
        return r.pick(ranges);
    }

    std::string array_target()
    {
        const std::string a = r.pick(arrays);
        if (a == "g")
            return "g[" + range() + ", " + range() + "]";
        return a + "[" + (r.chance(85) ? range() : std::string(r.chance(50) ? "2" : "*")) + "]";
    }

    std::string statement()
    {
        // The target, and then an expression that may use i and j when the target is an array, are
        // written before the kind of statement is chosen. DISPLAY, METHOD and RENAME leave both
        // unused.
        const bool arr = r.chance(25);
        const std::string target = arr ? array_target() : std::string(r.pick(scalars));
        const std::string e = expr(0, arr);
        switch (r.below(16)) {
        case 0:
        case 1:
        case 2:
        case 3: return target + " = " + e;
        case 4:
        case 5: return "INIT " + target + " = " + e;
        case 6:
            if (arr) {
                // The prime belongs to the name and not to the subscript, so "v[1..3]" becomes
                // "v'[1..3]". Every array target contains a bracket, so the search succeeds.
                const size_t b = target.find('[');
                return target.substr(0, b) + "'" + target.substr(b) + " = " + e;
            }
            return target + "' = " + e;
        case 7: return "d/dt(" + target + ") = " + e;
        case 8: return "NEXT " + target + " = " + e;
        case 9: return "GUESS " + target + " = " + e;
        case 10: return std::string(r.chance(50) ? "ROOTI " : "ROOTS ") + target + " = " + e;
        case 11: return "LIMIT " + target + (r.chance(50) ? " >= " : " <= ") + e;
        case 12: return std::string("DISPLAY ") + r.pick(scalars) + ", " + r.pick(arrays);
        case 13: return std::string("METHOD ") + r.pick(methods);
        // "t" is itself one of the scalars, so this can rename one symbol to another's name, while
        // "zz" is new to the text.
        case 14: return std::string("RENAME ") + r.pick(scalars) + " = " + (r.chance(50) ? "t" : "zz");
        default: return std::string(r.pick(scalars)) + " = " + e;
        }
    }

    std::string settings()
    {
        static const char* const dts[] = {"0.1", "0.2", "0.25", "0.3", "0.5"};
        // Usually STOPTIME is 1 and DT at least 0.1, about ten steps. The remaining draws can ask
        // for 1e300 or an infinite time, and then step_limit is what ends the run.
        std::string out = std::string("STOPTIME = ") + (r.chance(90) ? "1" : number()) + "\nDT = " +
                          (r.chance(95) ? std::string(r.pick(dts)) : number()) + "\n";
        if (r.chance(10))
            out += "STARTTIME = " + number() + "\n";
        if (r.chance(10))
            out += "DTOUT = " + number() + "\n";
        if (r.chance(10))
            out += std::string(r.chance(50) ? "DTMIN = " : "DTMAX = ") + number() + "\n";
        if (r.chance(10))
            out += std::string(r.chance(50) ? "TOLERANCE = " : "ROOTTOL = ") + number() + "\n";
        return out;
    }

    // A model whose symbols are defined consistently (and, when strict, only so), then a few
    // random statements when not strict.
    std::string model_text()
    {
        strict = r.chance(70);
        // The generator is reused for many models, so all lists are emptied first; a name left
        // from the last model would count as defined in this one.
        names.clear();
        defined_arrays.clear();
        conveyors.clear();
        ovens.clear();
        queues.clear();
        reservoirs.clear();
        std::string out = settings();
        static const char* const pool[] = {"x", "y", "z", "a", "b", "c", "q", "k", "s", "t"};
        // Roles first: 0, 1 converter, 2 reservoir, 3 difference, 4 root finder, 5 stock.
        std::vector<std::pair<std::string, int>> chosen;
        // All kinds are settled before any equation is written, because state symbols may be used
        // ahead of their own definition. Each name is considered once, so none is defined twice
        // here.
        for (const char* n : pool)
            if (r.chance(55))
                chosen.emplace_back(n, r.below(6));
        std::string arrays_text;
        // Array equations are written while names and the stock lists are still empty, so in
        // strict models they use no scalar but TIME and DT. Scalars may then use any array without
        // closing a circle, even though the array text is appended after them.
        for (const char* a : {"v", "w", "g"}) {
            if (r.chance(60))
                continue;
            const std::string ix = std::string(a) == "g" ? "[1..2, 3..1]" : r.chance(80) ? "[1..3]" : "[3..1]";
            const std::string name = std::string(a) + ix;
            const int role = r.below(3);
            if (role == 1)
                reservoirs.push_back(std::string(a) + "[2]");
            switch (role) {
            case 0: arrays_text += name + " = " + expr(0, true) + "\n"; break;
            case 1:
                arrays_text += "INIT " + name + " = " + init_expr(true) + "\n";
                arrays_text += (r.chance(50) ? std::string(a) + "'" + ix : "d/dt(" + name + ")") + " = " +
                               expr(0, true) + "\n";
                break;
            default:
                arrays_text += "INIT " + name + " = " + init_expr(true) + "\n";
                arrays_text += "NEXT " + name + " = " + expr(0, true) + "\n";
            }
            // Listed only after its equations are written, so in a strict model array_ref() can
            // reach earlier arrays but not the one being defined.
            defined_arrays.push_back(a);
        }
        // State symbols may appear anywhere, converters only after their definition.
        for (const auto& c : chosen) {
            // With x a converter and y a reservoir, the list starts as just y; x's equation may
            // use y, and x joins the list afterwards. Stocks are never listed, so strict models
            // reach them only through the query functions.
            if (c.second >= 2 && c.second <= 4)
                names.push_back(c.first);
            if (c.second == 2)
                reservoirs.push_back(c.first);
        }
        for (const auto& c : chosen) {
            const std::string& n = c.first;
            switch (c.second) {
            case 0:
            case 1: out += n + " = " + expr(0, false) + "\n"; break;
            case 2:
                out += "INIT " + n + " = " + init_expr(false) + "\n";
                out += (r.chance(50) ? n + "'" : "d/dt(" + n + ")") + " = " + expr(0, false) + "\n";
                break;
            case 3:
                out += "INIT " + n + " = " + init_expr(false) + "\n";
                out += "NEXT " + n + " = " + expr(0, false) + "\n";
                break;
            case 4:
                out += "GUESS " + n + " = " + init_expr(false) + "\n";
                // The root of n - (expression) is the value at which n equals the expression, so a
                // strict model's root finder solves a fixed-point equation, which may have no
                // solution.
                out += std::string(r.chance(50) ? "ROOTI " : "ROOTS ") + n + " = " + n + " - (" + expr(0, false) + ")" + "\n";
                if (strict || r.chance(50))
                    out += "LIMIT " + n + " >= " + (r.chance(50) ? "-" : "") + number() + "\n";
                // The two limits are drawn independently, so the lower one can lie above the upper
                // one.
                if (strict || r.chance(50))
                    out += "LIMIT " + n + " <= " + number() + "\n";
                break;
            default: {
                static const char* const stock[] = {"conveyor(1, 2)", "oven(1, 2, 3, 5)", "queue(1, 2)",
                                                    "conveyor(TIME, 0.3, 4)", "queue(0)"};
                // This number selects the ready-made text, the kind in the switch and the list the
                // name goes into: 0 and 3 are conveyors, 1 is an oven, 2 and 4 are queues. The
                // three places must stay in step, or strict queries would name a stock of the
                // wrong kind.
                const int k = r.below(5);
                if (r.chance(60)) {
                    out += n + " = " + stock[k] + "\n";
                } else {
                    // Odd times and capacities.
                    const std::string e = binary(2, false);
                    switch (k) {
                    case 0: out += n + " = conveyor(" + e + ", " + signed_number() + ")\n"; break;
                    case 1:
                        out += n + " = oven(" + e + ", " + signed_number() + ", " + signed_number() + ", " +
                               signed_number() + ")\n";
                        break;
                    case 3: out += n + " = conveyor(" + e + ", " + signed_number() + ", " + signed_number() + ")\n"; break;
                    default: out += n + " = queue(" + e + ", " + binary(2, false) + ")\n";
                    }
                }
                (k == 1 ? ovens : k == 0 || k == 3 ? conveyors : queues).push_back(n);
                // An oven goes into both lists, so that outflow and maxinflow can name it as well
                // as ostate.
                if (k == 1)
                    conveyors.push_back(n);
            }
            }
            // A converter becomes usable only after its own equation, so strict converters refer
            // to earlier ones and can't form a loop.
            if (c.second <= 1)
                names.push_back(n);
        }
        out += arrays_text;
        if (r.chance(20))
            out += std::string("METHOD ") + (strict ? r.pick(methods + 0, methods + 5) : r.pick(methods)) + "\n";
        if (r.chance(10))
            out += std::string("DISPLAY ") + scalar() + "\n";
        if (r.chance(strict ? 0 : 20))
            out += std::string("RENAME ") + (r.chance(50) ? "TIME" : "DT") + " = " + (r.chance(50) || strict ? "tt" : "x") + "\n";
        // Strict models get no extra statements. Of the others, 70% get one to three, which may
        // redefine symbols or contradict the equations above.
        const int extra = strict || r.chance(30) ? 0 : 1 + r.below(3);
        for (int i = 0; i < extra; ++i)
            out += statement() + (r.chance(10) ? " ; note\n" : "\n");
        return out;
    }

    std::string token_soup()
    {
        std::string out;
        const int n = 1 + r.below(40);
        // Three tokens in ten are joined to the next without a space, which forms new ones: "<"
        // and "=" become "<=", and "1." with "e5" becomes "1.e5".
        for (int i = 0; i < n; ++i)
            out += std::string(r.pick(soup)) + (r.chance(70) ? " " : "");
        return out;
    }

    // Deletes, duplicates or inserts characters of a text.
    std::string mutate(std::string text)
    {
        const int edits = 1 + r.below(4);
        // Erasing can use up the whole text, and the loop must stop then, as below(0) would divide
        // by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = static_cast<size_t>(r.below(static_cast<int>(text.size())));
            switch (r.below(3)) {
            case 0: text.erase(at, 1 + static_cast<size_t>(r.below(3))); break;
            // Puts a copy of up to four characters in front of themselves: two characters at the
            // start of "DT = 1" give "DTDT = 1". Near the end of the text substr() returns just
            // what is left.
            case 1: text.insert(at, text.substr(at, 1 + static_cast<size_t>(r.below(4)))); break;
            default: {
                static const char chars[] = "[]()=',.*#+-^<>\n;{}0123456789eijx ";
                // The size is reduced by one to leave out the string's terminating zero, so no
                // null character is inserted.
                text.insert(at, 1, chars[r.below(static_cast<int>(sizeof(chars) - 1))]);
            }
            }
        }
        return text;
    }

private:
    rng& r;
    // Returns null, without a draw, for an empty list. The pointer is good only until the list
    // changes, so callers use it at once and don't keep it.
    const std::string* pick_of(const std::vector<std::string>& v)
    {
        return v.empty() ? nullptr : &v[static_cast<size_t>(r.below(static_cast<int>(v.size())))];
    }

    bool strict = false;              // only valid statements
    bool in_init = false;             // writing an initial value
    std::vector<std::string> names;   // scalars the expressions may use
    std::vector<std::string> defined_arrays;
    std::vector<std::string> conveyors;   // conveyors and ovens
    std::vector<std::string> ovens;
    std::vector<std::string> queues;
    std::vector<std::string> reservoirs;
};

// The defaults describe a text that didn't compile. A run that throws leaves only compiled set,
// while one that returns early sets completed but can leave finished false.
struct outcome {
    bool compiled = false;
    bool completed = false;
    bool finished = false;   // reached STOPTIME
    int rows = 0;
    int steps = 0;
    int flags = 0;
};

// Compiles and runs the text in one mode; any exception is a fine outcome.
outcome run_once(const std::string& text, bool fast)
{
    // One host serves every run, in both modes.
    static fuzz_host host;
    outcome o;
    std::unique_ptr<model> m;
    // Unseeded random functions draw the same seeds in both modes.
    random_seed_counter.store(0);
    try {
        std::istringstream in(text);
        m.reset(new model(in, host, nullptr));
    } catch (const std::exception&) {
        // A refused text ends here with the default outcome. Only standard exceptions count as
        // refusals; a crash or a hang takes the whole test down, which is how these tests detect
        // one.
        return o;
    }
    o.compiled = true;
    step_limit limit;
    // The model holds only a pointer, so the limit has to live until run() returns.
    m->notifier = &limit;
    m->fast_execution = fast;
    m->clear_results();
    m->symbols[model::SS_TIME].kind |= SK_OUTPUT;
    for (const char* name : {"x", "y", "v", "g", "q"}) {
        // A random text may lack any of these names, so a negative index is skipped. The flag is
        // added to the symbol's kind without clearing its other bits.
        const int i = m->find(name);
        if (i >= 0)
            m->symbols[static_cast<size_t>(i)].kind |= SK_OUTPUT;
    }
    matrix<float> rows;
    model::run_info info{-1, -1};
    try {
        // The fields are filled only once run() has returned. If it throws, completed stays false
        // and check() makes no comparison.
        o.finished = m->run(rows, info, false);
        o.completed = true;
        o.rows = rows.rows;
        o.steps = info.steps;
        o.flags = info.fp_flags;
    } catch (const std::exception&) {
    }
    return o;
}

// How many texts compiled and how many ran in both modes.
struct tally {
    int compiled = 0;
    int completed = 0;
};

void check(const std::string& text, tally* t = nullptr)
{
    // Attaches the model text to every failure below, so that a failing random model can be read
    // from the test output and copied into the Regressions cases.
    SCOPED_TRACE(text);
    const outcome fast = run_once(text, true);
    const outcome interpreted = run_once(text, false);
    // The mode is set only after the model has been built, so both calls compile the same text in
    // the same way and have to agree.
    EXPECT_EQ(fast.compiled, interpreted.compiled);
    // Floating-point exceptions may end the two modes at different steps (a division by zero
    // differs between them), so only clean runs are compared.
    if (fast.completed && interpreted.completed && fast.flags == 0 && interpreted.flags == 0) {
        // Only the number of rows is compared, not the values in them.
        EXPECT_EQ(fast.rows, interpreted.rows) << fast.finished << interpreted.finished << " steps " << fast.steps << " "
                                               << interpreted.steps << " flags " << fast.flags << " " << interpreted.flags;
    }
    if (t) {
        // A text counts as compiled by its first run, but as completed only if neither mode threw.
        t->compiled += fast.compiled;
        t->completed += fast.completed && interpreted.completed;
    }
}

}  // namespace

// Inputs that once crashed or hung the engine.
TEST(ModelFuzz, Regressions)
{
    const char* const cases[] = {
        // sin of a huge value in a stiff run: FSIN returned its argument, so the modes differed.
        "STOPTIME = 1\nDT = 0.2\nINIT x = 0\nx' = NOT t\nINIT t = 1\n"
        "t' = -sin(GRAPH(erf(t)) (-1,1e38) (1,-10))<=2.5e-7-t\nMETHOD stiff\n",
        // A huge Poisson mean: the rejection loop never accepted and the run hung.
        "STOPTIME = 1\nDT = 0.5\na = poisson(2.5e301)\n",
    };
    for (const char* text : cases)
        check(text);
}

// Rounding at a huge Poisson mean can make the acceptance test fail for good (depending on the
// build's rounding); the draw then gives up after a bounded number of tries, and every step ends.
TEST(ModelFuzz, HugePoissonMeansEndEveryStep)
{
    for (bool fast : {true, false}) {
        static fuzz_host host;
        std::istringstream in("STOPTIME = 1\nDT = 0.5\na = poisson(2.5e301, 5)\nb = poisson(1e12, 5)\n");
        model m(in, host, nullptr);
        m.fast_execution = fast;
        m.stop_on_exception = false;
        m.clear_results();
        m.symbols[static_cast<size_t>(m.find("a"))].kind |= SK_OUTPUT;
        m.symbols[static_cast<size_t>(m.find("b"))].kind |= SK_OUTPUT;
        matrix<float> rows;
        model::run_info info{-1, -1};
        EXPECT_TRUE(m.run(rows, info, false));
        // Times 0, 0.5 and 1 give three rows. A different count ends the test here, before row 2
        // is read.
        ASSERT_EQ(rows.rows, 3);
        // Column 1 is b, as TIME isn't marked for output here. A Poisson draw of mean 1e12 has a
        // standard deviation of 1e6, so the tolerance is ten of them; float values of this size
        // are about 65536 apart, well within it.
        EXPECT_NEAR(rows.row(2)[1], 1e12, 1e7);
    }
}

// Generated sin, cos and tan of arguments of 2^63 and more reduce them instead of returning
// them unchanged.
TEST(ModelFuzz, HugeTrigArgumentsAreReduced)
{
    static fuzz_host host;
    // x and h are states with a zero rate, so they keep their initial values. Both exceed 2^63,
    // which is about 9.2e18, while x / 1e20 brings the last argument back to 1. STOPTIME = 0
    // leaves a single row.
    std::istringstream in("STOPTIME = 0\nINIT x = 1e20\nx' = 0\nINIT h = 1e300\nh' = 0\n"
                          "a = sin(x)\nb = cos(x)\nc = tan(x)\nd = sin(h)\ne = cos(-h)\nf = tan(x / 1e20)\n");
    model m(in, host, nullptr);
    m.fast_execution = true;
    m.clear_results();
    const char* const names[] = {"a", "b", "c", "d", "e", "f"};
    for (const char* name : names)
        m.symbols[static_cast<size_t>(m.find(name))].kind |= SK_OUTPUT;
    matrix<float> rows;
    model::run_info info{-1, -1};
    ASSERT_TRUE(m.run(rows, info, false));
    ASSERT_EQ(rows.rows, 1);
    // Columns 0, 1, 3 and 4 are the sines and cosines. A function that returned its argument
    // unchanged would give 1e20 or more and fail the bound.
    for (int c : {0, 1, 3, 4})
        EXPECT_LE(std::fabs(rows.row(0)[c]), 1.0f) << names[c];
    // A tangent has no bound to test, so this one need only be finite; column 5, the tangent of 1,
    // is compared with the library's value.
    EXPECT_TRUE(std::isfinite(rows.row(0)[2]));
    EXPECT_FLOAT_EQ(rows.row(0)[5], static_cast<float>(std::tan(1.0)));
    EXPECT_EQ(info.fp_flags, 0);
}

TEST(ModelFuzz, GeneratedModels)
{
    // The seed is fixed and all models share one sequence, so adding a draw or a table entry to
    // the generator changes every later text and, with them, the counts tested below.
    rng r(20261218);
    generator g(r);
    tally t;
    for (int n = 0; n < 1500; ++n)
        check(g.model_text(), &t);
    // Stores the counts in the test report, where they can be read even when the test passes.
    RecordProperty("compiled", t.compiled);
    RecordProperty("completed", t.completed);
    // Most generated models must get through the compiler and run, or the runs go untested.
    EXPECT_GT(t.compiled, 750);
    EXPECT_GT(t.completed, 500);
}

TEST(ModelFuzz, TokenSoup)
{
    // The floors below were set for the texts this seed gives; after a change to soup or to the
    // draws the counts need to be looked at again.
    rng r(7);
    generator g(r);
    tally t;
    for (int n = 0; n < 1000; ++n)
        check(g.token_soup(), &t);
    RecordProperty("compiled", t.compiled);
    RecordProperty("completed", t.completed);
    // Few soups compile (19 of these), but some must, or the test checks nothing past the parser.
    EXPECT_GE(t.compiled, 10);
    EXPECT_GE(t.completed, 10);
}

TEST(ModelFuzz, MutatedModels)
{
    rng r(99);
    generator g(r);
    tally t;
    // Each text starts as a complete model and gets one to four small edits, so many errors lie
    // deep inside otherwise plausible equations, where token soup seldom reaches.
    for (int n = 0; n < 1500; ++n)
        check(g.mutate(g.model_text()), &t);
    RecordProperty("compiled", t.compiled);
    RecordProperty("completed", t.completed);
    // 67 of these compile and 53 run; fewer would leave the runs of broken models untested.
    EXPECT_GE(t.compiled, 40);
    EXPECT_GE(t.completed, 30);
}
