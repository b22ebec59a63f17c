// Queues driven through their callbacks: items from inputs, the queue's value, qpop and qpops.
#include <cmath>
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "bstate.h"
#include "record.h"

namespace {

using items = std::deque<double>;

// A queue initialised with DT and stepped once with the given inputs (the initial step).
void start(queue_state* st, double dt, std::vector<double> inputs)
{
    queue_init(st, dt);
    queue_step(st, static_cast<int>(inputs.size()), inputs.data());
}

TEST(Queue, ZeroAndNanInputsMakeNoItems)
{
    record<queue_state> st(queue_free);
    start(st.get(), 1, {0});
    for (int k = 0; k < 5; ++k) {
        const double in[] = {0, NAN, -0.0};
        queue_step(st.get(), 3, in);
        EXPECT_EQ(st->value, 0);
    }
    EXPECT_TRUE(st->items == nullptr || st->items->empty());
}

TEST(Queue, ValueFollowsTheInputsOneStepLaterInAmounts)
{
    // DT 0.5, one input of 4 at the first step: 0 at the start, 2 from the next step on.
    record<queue_state> st(queue_free);
    start(st.get(), 0.5, {4});
    EXPECT_EQ(st->value, 0);
    const double none[] = {0};
    for (int k = 0; k < 3; ++k) {
        queue_step(st.get(), 1, none);
        EXPECT_EQ(st->value, 2);
    }
    // Inputs join in argument order; a removal counts at the next step.
    const double two[] = {1, 3};
    queue_step(st.get(), 2, two);
    EXPECT_EQ(*st->items, (items{4, 1, 3}));
    EXPECT_EQ(queue_pop(st.get(), 1, 10), 4);
    queue_step(st.get(), 1, none);
    EXPECT_EQ(st->value, 2 + 0.5 * (4 - 4));
}

TEST(Queue, PopsTakeWholeItemsOrSplitTheFirstThatDoesNotFit)
{
    struct pop {
        bool partial;
        double n, m;
        double result;
        items left;
        double net;   // change of the queue at the next step, before DT
    };
    const pop cases[] = {
        {false, 10, 6, 5, {5}, 5},
        {true, 10, 6, 6, {4}, 4},
        {false, 1, 100, 3, {2, 5}, 7},
        {true, 1, 100, 3, {2, 5}, 7},
        {false, 0, 100, 0, {3, 2, 5}, 10},
        {false, 2.5, 100, 5, {5}, 5},         // 2.5 rounds to 2
        {false, 3.5, 100, 10, {}, 0},         // 3.5 rounds to 4: all three
        {true, 2, 4, 4, {1, 5}, 6},           // the split stays within the first n items
        {true, 1, 2, 2, {1, 2, 5}, 8},
        {true, -1, 100, 0, {3, 2, 5}, 10},
        {false, NAN, 100, 10, {}, 0},         // no count limit
        {false, 10, 3, 3, {2, 5}, 7},
        {true, 10, 5, 5, {5}, 5},             // fits exactly: nothing split
        {false, 10, -1, 0, {3, 2, 5}, 10},
        {true, 10, -1, 0, {3, 2, 5}, 10},     // a negative maximum takes nothing
    };
    for (const pop& c : cases) {
        record<queue_state> st(queue_free);
        start(st.get(), 1, {3, 2, 5});
        double got = c.partial ? queue_pops(st.get(), c.n, c.m) : queue_pop(st.get(), c.n, c.m);
        EXPECT_EQ(got, c.result) << c.partial << " " << c.n << " " << c.m;
        EXPECT_EQ(*st->items, c.left) << c.partial << " " << c.n << " " << c.m;
        const double none[] = {0};
        queue_step(st.get(), 1, none);
        EXPECT_EQ(st->value, c.net) << c.partial << " " << c.n << " " << c.m;
    }
}

TEST(Queue, ZeroedRecordsAreSafeToFreeAndPopAndInitialisingAgainEmptiesThem)
{
    {
        records<queue_state> never(3, queue_free);
        EXPECT_EQ(queue_pop(never[1], 5, 5), 0);
        EXPECT_EQ(queue_pops(never[1], 5, 5), 0);
    }
    record<queue_state> st(queue_free);
    start(st.get(), 1, {3, 2, 5});
    start(st.get(), 1, {7});
    EXPECT_EQ(*st->items, (items{7}));
    EXPECT_EQ(st->value, 0);
    queue_free(st.get());
    EXPECT_EQ(st->items, nullptr);
}

} // namespace
