// Stateful nodes: argument lists, resolution context, walks, state records and their release.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "node_probe.h"
#include "pnode.h"
#include "symref.h"
#include "engine/xerr.h"

namespace {

// Builds stateful nodes directly, without the parser, and follows them from construction through
// resolving and preparing to destruction. prepare(n) sets up n state records and releases the
// previous ones through the free callback. The two counters are shared by the tests that pass
// count_free, so each of those resets what it checks before it creates a node.
int freed = 0;
int freed_nonzero = 0;
// Reads the start of the record as a double, so a node using this callback needs records of at
// least 8 bytes.
void count_free(void* state)
{
    ++freed;
    if (*static_cast<double*>(state) != 0)
        ++freed_nonzero;
}
void no_step(void*, double) {}

std::vector<eholder> refs_named(std::initializer_list<const char*> names)
{
    std::vector<eholder> v;
    for (const char* n : names)
        v.emplace_back(new isnode(std::string(n)));
    return v;
}

TEST(StatefulNodes, LeadingArgumentsAreStepArguments)
{
    std::vector<eholder> args = refs_named({"a", "b", "seed"});
    // The 2 makes a and b step arguments and leaves seed as an init argument. The node takes the
    // arguments over, so the holders in args no longer own them.
    fpanode n(0, 10, args, 2, 16, nullptr, reinterpret_cast<fp_callback>(no_step), nullptr);
    EXPECT_EQ(n.step_args.size(), 2u);
    EXPECT_EQ(n.init_args.size(), 1u);
    EXPECT_FALSE(n.variadic);
    for (const eholder& h : args)
        EXPECT_FALSE(h.owned);

    std::vector<eholder> all = refs_named({"a", "b", "c", "d", "e"});
    // -1 makes all arguments step arguments, however many there are, and marks the node as
    // variadic.
    fpanode v(0, 10, all, -1, 8, nullptr, nullptr, nullptr);
    EXPECT_EQ(v.step_args.size(), 5u);
    EXPECT_TRUE(v.init_args.empty());
    EXPECT_TRUE(v.variadic);

    // No size is passed: the node takes the 16 bytes of the node whose state it shares.
    fpanode shared(0, 1, &n, nullptr, nullptr, nullptr);
    EXPECT_EQ(shared.state_size, 16);
    EXPECT_EQ(shared.shared, &n);
}

TEST(StatefulNodes, WalksSeeStepArgumentsForDependenciesAndBothListsForReferences)
{
    std::vector<eholder> args = refs_named({"in", "delay_time", "start"});
    fpanode n(0, 10, args, 1, 8, nullptr, nullptr, nullptr);
    std::vector<symbol*> deps;
    EXPECT_TRUE(n.collect_deps(deps));  // state of its own, whatever the arguments
    std::vector<inode*> refs;
    n.collect_refs(refs);
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0]->name, "in");
    EXPECT_EQ(refs[1]->name, "delay_time");
    EXPECT_EQ(refs[2]->name, "start");
}

TEST(StatefulNodes, RefusedWithoutAModelOrAPersistentList)
{
    std::vector<fpnode*> pers;
    fpanode n(5, 7, 8, nullptr, nullptr, nullptr);
    // A missing model is enough for the refusal, whether or not there is a list.
    for (std::vector<fpnode*>* list : {static_cast<std::vector<fpnode*>*>(nullptr), &pers}) {
        try {
            n.resolve(nullptr, nullptr, list, nullptr);
            ADD_FAILURE();
        } catch (const xerr_parse& e) {
            EXPECT_STREQ(e.what(), "builtin cannot be used in this context");
            EXPECT_EQ(e.start, 5);
            EXPECT_EQ(e.length, 7);
        }
    }
    EXPECT_TRUE(pers.empty());
}

TEST(StatefulNodes, PreparingReplacesTheStateRecords)
{
    freed = 0;
    {
        fpanode n(0, 1, 24, nullptr, nullptr, count_free);
        n.prepare(0);
        EXPECT_EQ(n.states, nullptr);
        EXPECT_EQ(n.element_count, 0);
        n.prepare(3);
        EXPECT_NE(n.states, nullptr);
        EXPECT_EQ(n.element_count, 3);
        EXPECT_EQ(freed, 0);
        n.prepare(2);
        EXPECT_EQ(freed, 3);
        EXPECT_EQ(n.element_count, 2);
        // A negative count acts like 0: the two records are released, which makes 3 + 2 = 5, and
        // no array remains.
        n.prepare(-1);
        EXPECT_EQ(freed, 5);
        EXPECT_EQ(n.states, nullptr);
        n.prepare(4);
    }
    EXPECT_EQ(freed, 9);  // destruction releases the last four
}

TEST(StatefulNodes, RecordsNeverInitialisedAreReleasedAsEmpty)
{
    freed = freed_nonzero = 0;
    {
        fpanode n(0, 1, 8, nullptr, nullptr, count_free);
        n.prepare(1000);
        // Each record is one double, so index 7 is the first field of the eighth record.
        reinterpret_cast<double*>(n.states)[7] = 3;  // one element initialised
        n.prepare(1000);
        EXPECT_EQ(freed, 1000);
        EXPECT_EQ(freed_nonzero, 1);
    }
    // The second set was never written, so destroying it adds no non-zero record: new records
    // start as zeros.
    EXPECT_EQ(freed_nonzero, 1);
}

TEST(StatefulNodes, ASharingNodeUsesTheOwnersRecordsWhicheverIsPreparedFirst)
{
    freed = 0;
    // Created on the heap so that it outlives the sharing node and is destroyed at a chosen point.
    fpanode* owner = new fpanode(0, 1, 16, nullptr, nullptr, count_free);
    {
        fpanode flow(0, 1, owner, nullptr, nullptr, nullptr);
        flow.prepare(2);
        owner->prepare(2);
        // The sharing node gives the address of the owner's pointer, not a copy of it, so it
        // follows the owner to a new array.
        EXPECT_EQ(flow.state_cell(), &owner->states);
        EXPECT_EQ(*flow.state_cell(), owner->states);
        EXPECT_EQ(flow.states, nullptr);
        owner->prepare(5);  // a new array: the sharing node still sees the owner's
        EXPECT_EQ(*flow.state_cell(), owner->states);
        EXPECT_EQ(freed, 2);
    }
    EXPECT_EQ(freed, 2);  // the sharing node frees nothing
    delete owner;
    EXPECT_EQ(freed, 7);
}

TEST(StatefulNodes, GraphLookupKeepsItsPointsAndArgument)
{
    std::vector<std::pair<double, double>> points = {{0, 0}, {1, 10}, {2, 20}};
    // The graph owns the probe through the eholder; this pointer serves to change the value later
    // and must not be deleted.
    probe* x = new probe(1.5);
    gnode g(eholder(x), points, 0, 5);
    std::vector<fpnode*> pers;
    g.resolve(nullptr, nullptr, &pers, nullptr);
    EXPECT_EQ(x->resolves, 1);
    ASSERT_EQ(pers.size(), 1u);
    g.prepare(1);
    // 1.5 lies midway between the points at 1 and 2, so the result is midway between 10 and 20.
    EXPECT_EQ(g.eval(), 15);
    x->value = 0.25;
    // The argument is evaluated again at each call: 0.25 of the way from 0 to 10 is 2.5.
    EXPECT_EQ(g.eval(), 2.5);
    std::vector<symbol*> deps;
    EXPECT_FALSE(g.collect_deps(deps));  // the argument's walk only
    EXPECT_EQ(deps.size(), 1u);
}

}
