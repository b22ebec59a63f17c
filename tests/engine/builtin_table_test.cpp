// Built-in function table: the 51 entries, their order and classes, lookup, appends and the one sort.
#include <cmath>
#include <math.h>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bfentry.h"
#include "engine/builtin.h"
#include "engine/enode.h"
#include "engine/fpmath.h"
#include "engine/xerr.h"

namespace {

// Expected name and argument limits of one function. A max_args of -1 stands for no fixed upper
// limit, as for min and sum.
struct entry_row {
    const char* name;
    int min_args;
    int max_args;
};

// The documented construction order.
const entry_row rows[] = {
    {"erf", 1, 1},         {"erfc", 1, 1},       {"gammaln", 1, 1},   {"arcsin", 1, 1},      {"arccos", 1, 1},
    {"sinh", 1, 1},        {"cosh", 1, 1},       {"tanh", 1, 1},      {"arcsinh", 1, 1},     {"arccosh", 1, 1},
    {"arctanh", 1, 1},     {"abs", 1, 1},        {"arctan", 1, 1},    {"cos", 1, 1},         {"exp", 1, 1},
    {"int", 1, 1},         {"log10", 1, 1},      {"logn", 1, 1},      {"round", 1, 1},       {"sin", 1, 1},
    {"sqrt", 1, 1},        {"tan", 1, 1},        {"arraysum", 1, 1},  {"arraymean", 1, 1},   {"arraystddev", 1, 1},
    {"min", 1, -1},        {"max", 1, -1},       {"sum", 1, -1},      {"mean", 1, -1},       {"init", 1, 1},
    {"random", 2, 3},      {"normal", 2, 3},     {"binomial", 2, 3},  {"poisson", 1, 2},     {"delay", 2, 3},
    {"mod", 2, 2},         {"netflow", 1, 1},    {"pi", 0, 0},        {"pulse", 3, 3},       {"squarepulse", 2, 2},
    {"step", 2, 2},        {"switch", 2, 2},     {"stepsize", 0, 0},  {"conveyor", 2, 3},    {"oven", 3, 4},
    {"queue", 1, -1},      {"qpop", 3, 3},       {"qpops", 3, 3},     {"maxinflow", 1, 1},   {"outflow", 1, 1},
    {"ostate", 1, 1},
};

TEST(BuiltinTable, EntriesInConstructionOrderUntilTheFirstLookup)
{
    // A local table is needed here: the shared bftable may already have been sorted by a lookup in
    // another test.
    BFTable t;
    EXPECT_FALSE(t.sorted);
    // A fatal check, because the loop below indexes 51 entries and would read past the end of a
    // shorter table.
    ASSERT_EQ(t.entries.size(), 51u);
    // Capacity equal to size means there is no spare room, so the first append to such a table has
    // to reallocate the vector.
    EXPECT_EQ(t.entries.capacity(), 51u);
    for (size_t i = 0; i < 51; ++i) {
        EXPECT_EQ(t.entries[i]->name, rows[i].name) << i;
        EXPECT_EQ(t.entries[i]->min_args, rows[i].min_args) << rows[i].name;
        EXPECT_EQ(t.entries[i]->max_args, rows[i].max_args) << rows[i].name;
    }
    // The first lookup sorts ("erf" stood before "abs").
    ASSERT_NE(t.find("abs"), nullptr);
    EXPECT_EQ(t.find("abs")->name, "abs");
    EXPECT_TRUE(t.sorted);
    // Each neighbouring pair is compared, starting at 1 so that i - 1 is valid. Strictly less also
    // rules out two entries with equal names.
    for (size_t i = 1; i < t.entries.size(); ++i)
        EXPECT_LT(cstring::cmp(t.entries[i - 1]->name, t.entries[i]->name), 0);
    // Sorting must not lose an entry: each name from the construction list is still reachable
    // afterwards.
    for (const entry_row& r : rows)
        EXPECT_NE(t.find(r.name), nullptr) << r.name;
}

TEST(BuiltinTable, LookupIgnoresCase)
{
    // The pointer is kept so that the other spellings can be checked to give this very entry, not
    // just one with an equal name.
    const builtin* sin = bftable.find("sin");
    ASSERT_NE(sin, nullptr);
    EXPECT_EQ(bftable.find("SIN"), sin);
    EXPECT_EQ(bftable.find("Sin"), sin);
    // A longer and a shorter neighbour of "sin" must both miss, so a match on a common prefix is
    // not enough.
    EXPECT_EQ(bftable.find("sine"), nullptr);
    EXPECT_EQ(bftable.find("si"), nullptr);
    EXPECT_EQ(bftable.find(""), nullptr);
    // This name sorts after the last entry, which tries the upper end of the table.
    EXPECT_EQ(bftable.find("zzz"), nullptr);
    EXPECT_EQ(bftable.find("QPOPS")->name, "qpops");
}

TEST(BuiltinTable, EntryClassesCarryTheirFunctions)
{
    // The cast gives null both for a missing entry and for one of another class, so the single
    // assertion below covers both.
    const builtin_1arg* erf = dynamic_cast<const builtin_1arg*>(bftable.find("erf"));
    ASSERT_NE(erf, nullptr);
    EXPECT_EQ(erf->fn, static_cast<math_fn>(fpmath::erf));
    const builtin_1arg* arcsin = dynamic_cast<const builtin_1arg*>(bftable.find("arcsin"));
    ASSERT_NE(arcsin, nullptr);
    // Here the function is judged by its result, pi / 2 for an argument of 1, rather than by its
    // address.
    EXPECT_DOUBLE_EQ(arcsin->fn(1.0), std::asin(1.0));

    struct inline_case {
        const char* name;
        double arg, value;
    };
    const inline_case inlines[] = {
        {"abs", -2, 2},       {"arctan", 1, std::atan(1.0)}, {"cos", 0, 1},     {"exp", 1, std::exp(1.0)},
        {"int", -1.5, -2},    {"log10", 1000, 3},            {"logn", 1, 0},    {"round", 2.5, 2},
        {"round", 3.5, 4},    {"sin", 0, 0},                 {"sqrt", 9, 3},    {"tan", 0, 0},
    };
    for (const inline_case& k : inlines) {
        const builtin_inline1* b = dynamic_cast<const builtin_inline1*>(bftable.find(k.name));
        ASSERT_NE(b, nullptr) << k.name;
        // Only the presence of the code emitter is checked; the value on the next line comes from
        // fn, which runs without generated code.
        EXPECT_NE(b->emit, nullptr) << k.name;
        EXPECT_DOUBLE_EQ(b->fn(k.arg), k.value) << k.name;
    }
    for (const char* name : {"arraysum", "arraymean", "arraystddev"}) {
        const builtin_plugin* b = dynamic_cast<const builtin_plugin*>(bftable.find(name));
        ASSERT_NE(b, nullptr) << name;
        // One argument, one bit: only bit 0 is set. The two-argument plug-in appended in a later
        // test uses 3, bits 0 and 1.
        EXPECT_EQ(b->mask, 1u) << name;
    }
    const builtin_qpop* qpop = dynamic_cast<const builtin_qpop*>(bftable.find("qpop"));
    const builtin_qpop* qpops = dynamic_cast<const builtin_qpop*>(bftable.find("qpops"));
    ASSERT_TRUE(qpop && qpops);
    // Both names share one class, and this field is what tells them apart.
    EXPECT_EQ(qpop->partial, 0);
    EXPECT_EQ(qpops->partial, 1);
    EXPECT_NE(dynamic_cast<const builtin_switch*>(bftable.find("switch")), nullptr);
    EXPECT_NE(dynamic_cast<const builtin_ostate*>(bftable.find("ostate")), nullptr);
}

TEST(BuiltinTable, AppendedEntriesAreFoundByTheNextLookup)
{
    BFTable t;
    // This lookup sorts the table first, so the append below has a sorted state to undo.
    EXPECT_NE(t.find("sqrt"), nullptr);
    t.append(new builtin_plugin("ArrayDotProd", 2, 2, nullptr, 3));
    EXPECT_FALSE(t.sorted);
    const builtin* b = t.find("arraydotprod");
    ASSERT_NE(b, nullptr);
    // The entry keeps the spelling it was given; case is ignored in the comparison, not removed
    // from the stored name.
    EXPECT_EQ(b->name, "ArrayDotProd");
    EXPECT_EQ(t.entries.size(), 52u);
    // "abs" sorts before the new name and "tanh" after it, so entries on both sides must survive
    // the second sort.
    EXPECT_NE(t.find("abs"), nullptr);
    EXPECT_NE(t.find("tanh"), nullptr);
}

TEST(BuiltinTable, FirstLookupsFromManyThreadsSortOnce)
{
    // A table has its first lookup only once, so each round builds a fresh one to give the threads
    // another chance to collide.
    for (int round = 0; round < 20; ++round) {
        BFTable t;
        std::vector<std::thread> threads;
        // Each thread writes only its own element, so the counters need no lock. The index k is
        // captured by value because the loop variable changes while the threads run.
        std::vector<int> found(8, 0);
        for (int k = 0; k < 8; ++k)
            threads.emplace_back([&t, &found, k] {
                for (const entry_row& r : rows)
                    if (t.find(r.name) && t.find(r.name)->name == r.name)
                        ++found[k];
            });
        // All threads must finish before the counters are read and before t, which they use by
        // reference, is destroyed at the end of the round.
        for (std::thread& th : threads)
            th.join();
        // A lookup made during the sort could miss or return the wrong entry; either would leave a
        // count below 51.
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(found[k], 51);
    }
}

TEST(BuiltinTable, SwitchBuildsTheGreaterThanNode)
{
    // The order of the arguments matters: 2 > 1 evaluates to 1, and swapping them would give 0.
    std::vector<eholder> args;
    args.emplace_back(new cnode(2));
    args.emplace_back(new cnode(1));
    // The last two arguments are start and end positions, so the node's length is 15 - 3 = 12.
    eholder n(bftable.find("switch")->create(args, 3, 15));
    ASSERT_NE(dynamic_cast<fnode_gt*>(n.get()), nullptr);
    EXPECT_EQ(n->start, 3);
    EXPECT_EQ(n->length, 12);
    EXPECT_EQ(n->eval(), 1);
    // The node owns the arguments now.
    EXPECT_FALSE(args[0].owned);
    EXPECT_FALSE(args[1].owned);
}

}
