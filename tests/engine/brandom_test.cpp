// Random generators driven through their callbacks: seeded sequences, counter seeding, deviate rules.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gmock/gmock.h>

#include "bstate.h"
#include "engine/fpmath.h"
#include "record.h"

namespace {

using testing::ElementsAreArray;

// T has to keep its result in rng.value, as normal_state does here, and step must take two
// arguments. The caller seeds st first; draws continues from whatever state it finds and leaves it
// advanced by count steps.
template <class T>
std::vector<double> draws(T* st, int count, void (*step)(void*, double, double), double a, double b)
{
    std::vector<double> v;
    for (int k = 0; k < count; ++k) {
        step(st, a, b);
        v.push_back(st->rng.value);
    }
    return v;
}

TEST(Random, SeedSevenGivesTheSameRawWordsEveryTime)
{
    // Checked against a separate implementation of the seeding and the lagged product.
    record<rng_state> g;
    // The second run seeds a record that has already produced 300 words, so it passes only if
    // seeding rewrites the state completely rather than relying on a zeroed record.
    for (int run = 0; run < 2; ++run) {
        random_seed_arg(g.get(), 7);
        std::vector<uint32_t> r;
        for (int k = 0; k < 300; ++k)
            r.push_back(rng_draw(g.get()));
        EXPECT_EQ(r[0], 916582553u);
        EXPECT_EQ(r[1], 2195960335u);
        EXPECT_EQ(r[2], 200753681u);
        EXPECT_EQ(r[249], 3806934439u);   // the last word before i wraps
        EXPECT_EQ(r[299], 3623685359u);
        // The product of two odd numbers is odd, also modulo 2^32, so an odd seed table keeps the
        // low bit set for good. A single even word would spread to the words multiplied from it.
        for (uint32_t w : r)
            EXPECT_EQ(w & 1u, 1u);
    }
}

TEST(Random, SeededUniformSequencesRepeatToTheLastBit)
{
    struct seeded {
        double seed;
        double expect[4];
    };
    // random(1, 5, seed); 3.6 seeds like 4, 2.5 like 2, -1 gives the seed word 0xFFFFFFFF.
    const seeded cases[] = {
        {7, {1.8536340231075883, 3.0451474329456687, 1.1869664350524545, 2.9947739643976092}},
        {3.6, {1.2594601912423968, 2.1982893655076623, 1.1258844276890159, 4.5100330794230103}},
        {4, {1.2594601912423968, 2.1982893655076623, 1.1258844276890159, 4.5100330794230103}},
        {-1, {3.9941707933321595, 4.4538364848122001, 2.9900408694520593, 1.6083825631067157}},
    };
    // Both generators step alternately, so any state shared between records would break the match.
    // The values tie back to the raw words: seed 7 gives 916582553 first, and 1 + 4 * 916582553 /
    // 2^32 = 1.85363..., the first expected number.
    for (const seeded& c : cases) {
        record<rng_state> a, b;
        random_seed_arg(a.get(), c.seed);
        random_seed_arg(b.get(), c.seed);
        for (int k = 0; k < 4; ++k) {
            random_step(a.get(), 1, 5);
            random_step(b.get(), 1, 5);
            EXPECT_EQ(a->value, c.expect[k]) << "seed " << c.seed << " draw " << k;
            EXPECT_EQ(b->value, a->value);
        }
    }
    record<rng_state> two, three;
    random_seed_arg(two.get(), 2.5);
    random_seed_arg(three.get(), 2);
    // 2.5 lies halfway between 2 and 3 and goes to the even neighbour, so the two seed tables must
    // agree byte for byte.
    EXPECT_EQ(std::memcmp(two->words, three->words, sizeof two->words), 0);
}

// The bounds are never reached because a raw word is odd: it is at least 1 and at most 2^32 - 1,
// so the fraction word / 2^32 is neither 0 nor 1.
TEST(Random, UniformStaysStrictlyInsideItsBounds)
{
    record<rng_state> g;
    random_seed_arg(g.get(), 11);
    for (int k = 0; k < 5000; ++k) {
        random_step(g.get(), 1, 5);
        ASSERT_GT(g->value, 1);
        ASSERT_LT(g->value, 5);
        // With the bounds reversed the width is negative, yet the result must still fall between 1
        // and 5. Equal bounds give width zero and so exactly that bound.
        random_step(g.get(), 5, 1);
        ASSERT_GT(g->value, 1);
        ASSERT_LT(g->value, 5);
        random_step(g.get(), 2, 2);
        ASSERT_EQ(g->value, 2);
    }
}

TEST(Random, CounterSeedingTakesTheNextCountXorTheRecordAddress)
{
    record<rng_state> g, expect;
    // The counter is shared by the whole program, so the test sets it to a known value first;
    // seeding then has to use 42, the value after the increment.
    random_seed_counter.store(41);
    random_seed(g.get());
    EXPECT_EQ(random_seed_counter.load(), 42u);
    // The address must be the one inside g, not inside expect, since it is part of the seed. The
    // cast keeps only its low 32 bits on a 64-bit build.
    rng_seed(expect.get(), 42u ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&g->i)));
    EXPECT_EQ(std::memcmp(g->words, expect->words, sizeof g->words), 0);
    EXPECT_EQ(g->i, 0);
    EXPECT_EQ(g->j, 147);
}

TEST(Random, UnseededGeneratorsDifferBetweenElementsAndRuns)
{
    // Three elements of one array, as the records lie in the node's state array.
    records<rng_state> elems(3);
    std::vector<std::vector<double>> seq;
    for (int run = 0; run < 2; ++run)
        for (int e = 0; e < 3; ++e) {
            // An element has the same address in both runs, so between runs only the advancing
            // counter can make its sequence differ.
            random_seed(elems[e]);
            std::vector<double> v;
            for (int k = 0; k < 5; ++k) {
                random_step(elems[e], 0, 1);
                v.push_back(elems[e]->value);
            }
            seq.push_back(v);
        }
    // Six sequences are collected, two runs of three elements, and y starts after x so that each
    // of the 15 pairs is compared once.
    for (size_t x = 0; x < seq.size(); ++x)
        for (size_t y = x + 1; y < seq.size(); ++y)
            EXPECT_NE(seq[x], seq[y]) << x << " " << y;
}

TEST(Normal, SeededSequenceAndScaling)
{
    // Checked against a separate implementation of the polar method.
    const double unit[] = {-1.4898518861310885, 0.058674968974933295, -0.62654853194160764,
                           -0.0018060145150413931, -0.73140892953020664};
    record<normal_state> n;
    normal_seed_arg(n.get(), 7);
    // Five draws are an odd number, so one deviate of the third pair is still saved when the next
    // seeding comes. If it survived, the scaled sequence below would start with it.
    EXPECT_THAT(draws(n.get(), 5, normal_step, 0, 1), ElementsAreArray(unit));
    normal_seed_arg(n.get(), 7);
    // Each result is mean + deviation * unit deviate: 10 + 2 * -1.48985... = 7.02029... A
    // deviation of 0 must give the mean itself with no rounding error.
    EXPECT_THAT(draws(n.get(), 4, normal_step, 10, 2),
                ElementsAreArray({7.0202962277378234, 10.117349937949866, 8.7469029361167845, 9.9963879709699164}));
    normal_seed_arg(n.get(), 7);
    for (double v : draws(n.get(), 20, normal_step, 3.5, 0))
        EXPECT_EQ(v, 3.5);
}

TEST(Normal, SecondDrawOfAPairTakesNoNewWords)
{
    record<normal_state> n;
    // The polar method rejects points outside the unit circle and tries another pair, so the words
    // used by a first draw vary with the seed. Several seeds are tried, and the check asks for an
    // even number of at least 2 instead of a fixed one.
    for (int seed = 1; seed <= 20; ++seed) {
        normal_seed_arg(n.get(), seed);
        normal_step(n.get(), 0, 1);
        int after_first = n->rng.i;
        EXPECT_EQ(after_first % 2, 0);   // whole pairs
        EXPECT_GE(after_first, 2);
        normal_step(n.get(), 0, 1);
        EXPECT_EQ(n->rng.i, after_first) << "seed " << seed;
    }
    // Seeding again drops the saved deviate.
    normal_seed_arg(n.get(), 7);
    // One draw leaves its partner saved, so the seeding that follows has something to drop.
    normal_step(n.get(), 0, 1);
    normal_seed_arg(n.get(), 7);
    EXPECT_FALSE(n->have_saved);
    normal_step(n.get(), 0, 1);
    EXPECT_EQ(n->rng.value, -1.4898518861310885);
}

TEST(Binomial, SeededSequencesOfEachBranch)
{
    struct seq {
        double p, n;
        double expect[6];
        int words_after[6];   // position of i after each draw
    };
    // Checked against a separate implementation: direct count, product and rejection methods.
    const seq cases[] = {
        {0.3, 10, {5, 0, 3, 5, 1, 2}, {10, 20, 30, 40, 50, 60}},
        {0.3, 100, {35, 30, 31, 25, 35, 29}, {2, 4, 6, 8, 10, 14}},
        {0.01, 50, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}},
        {0.7, 100, {65, 70, 69, 75, 65, 71}, {2, 4, 6, 8, 10, 14}},   // 100 minus the draws for 0.3
        {0.5, 25, {15, 13, 13, 15, 12, 10}, {2, 4, 6, 10, 14, 24}},
    };
    // One record serves all the cases, so constants cached for one p and n are still there when
    // the next case starts.
    record<binomial_state> b;
    for (const seq& c : cases) {
        binomial_seed_arg(b.get(), 7);
        for (int k = 0; k < 6; ++k) {
            binomial_step(b.get(), c.p, c.n);
            EXPECT_EQ(b->rng.value, c.expect[k]) << c.p << ", " << c.n << " draw " << k;
            // The word positions show which method ran. Direct counting takes n words a draw (10,
            // 20, 30 for n = 10), while rejection takes pairs: the last draw for 0.3 and 100 moves
            // from 10 to 14 because one pair was refused.
            EXPECT_EQ(b->rng.i, c.words_after[k]) << c.p << ", " << c.n << " draw " << k;
        }
    }
}

TEST(Binomial, EdgesOfTheArguments)
{
    record<binomial_state> b;
    binomial_seed_arg(b.get(), 3);
    binomial_step(b.get(), 0.5, 0);
    EXPECT_EQ(b->rng.value, 0);
    EXPECT_EQ(b->rng.i, 0);   // no draws
    // Certain and impossible events must give exactly 10 and 0 each time, in alternation on the
    // same record.
    for (int k = 0; k < 10; ++k) {
        binomial_step(b.get(), 1, 10);
        EXPECT_EQ(b->rng.value, 10);
        binomial_step(b.get(), 0, 10);
        EXPECT_EQ(b->rng.value, 0);
    }
    // n = 24 counts 24 draws; n = 25 with a small mean takes the product method.
    binomial_seed_arg(b.get(), 3);
    binomial_step(b.get(), 0.001, 24);
    EXPECT_EQ(b->rng.i, 24);
    binomial_seed_arg(b.get(), 3);
    binomial_step(b.get(), 0.001, 25);
    EXPECT_EQ(b->rng.i, 1);
    // The count argument is rounded to nearest: 24.5 counts like 24.
    binomial_seed_arg(b.get(), 3);
    binomial_step(b.get(), 0.001, 24.5);
    EXPECT_EQ(b->rng.i, 24);
}

TEST(Binomial, RejectionConstantsFollowChangedArguments)
{
    // A generator that has cached other arguments draws what a fresh cache would.
    const double args[][2] = {{0.3, 100}, {0.3, 200}, {0.2, 200}, {0.2, 60}, {0.45, 60}, {0.45, 60}};
    record<binomial_state> cached, fresh;
    binomial_seed_arg(cached.get(), 9);
    binomial_seed_arg(fresh.get(), 9);
    // The arguments change one at a time, first n, then p, so a cache check that compared only one
    // of them would be caught. The last pair repeats the one before, where the cached constants
    // may be kept.
    for (const auto& a : args) {
        binomial_step(cached.get(), a[0], a[1]);
        // Only the cache mark is cleared. The generator state is left alone, so both records keep
        // drawing from the same point of the same sequence.
        fresh->cached = false;
        binomial_step(fresh.get(), a[0], a[1]);
        EXPECT_EQ(cached->rng.value, fresh->rng.value) << a[0] << ", " << a[1];
    }
}

TEST(Poisson, SeededSequencesOfBothMethods)
{
    struct seq {
        double m;
        double expect[6];
        int words_after[6];
    };
    // Checked against a separate implementation; the product method takes k + 1 words.
    const seq cases[] = {
        {3, {2, 1, 3, 4, 4, 4}, {3, 5, 9, 14, 19, 24}},
        {24.9, {25, 30, 30, 25, 26, 24}, {26, 57, 88, 114, 141, 166}},
        {25, {30, 26, 26, 19, 31, 24}, {2, 4, 6, 8, 10, 14}},
        {100, {111, 102, 102, 89, 112, 98}, {2, 4, 6, 8, 10, 14}},
    };
    record<poisson_state> p;
    // For mean 3 the results 2, 1, 3 cost 3, 2 and 4 words, giving positions 3, 5 and 9. Means
    // 24.9 and 25 lie on either side of the switch to rejection, which takes words in pairs.
    for (const seq& c : cases) {
        poisson_seed_arg(p.get(), 7);
        for (int k = 0; k < 6; ++k) {
            poisson_step(p.get(), c.m);
            EXPECT_EQ(p->rng.value, c.expect[k]) << c.m << " draw " << k;
            EXPECT_EQ(p->rng.i, c.words_after[k]) << c.m << " draw " << k;
        }
    }
}

TEST(Poisson, ZeroMeanAndChangedMeans)
{
    record<poisson_state> p;
    poisson_seed_arg(p.get(), 5);
    for (int k = 0; k < 10; ++k) {
        poisson_step(p.get(), 0);
        EXPECT_EQ(p->rng.value, 0);
    }
    EXPECT_EQ(p->rng.i, 10);   // one word each
    // Switching between the methods and means recomputes the cached constants.
    const double means[] = {30, 3, 30, 60, 60, 0.5};
    record<poisson_state> fresh;
    poisson_seed_arg(p.get(), 9);
    poisson_seed_arg(fresh.get(), 9);
    for (double m : means) {
        poisson_step(p.get(), m);
        // Negative infinity equals none of the means in the list, so this record cannot reuse
        // constants from the step before.
        fresh->cm = -INFINITY;
        poisson_step(fresh.get(), m);
        EXPECT_EQ(p->rng.value, fresh->rng.value) << m;
    }
}

TEST(RandomRefusals, NonFiniteArgumentsGiveNanWithInvalidAndTakeNoWords)
{
    const double bad[] = {NAN, INFINITY, -INFINITY};
    record<poisson_state> p;
    record<binomial_state> b;
    for (double x : bad) {
        poisson_seed_arg(p.get(), 1);
        // Floating-point status flags stay set until cleared. Without this, an invalid flag left
        // by an earlier step would satisfy the check below even if this step raised none.
        _clearfp();
        poisson_step(p.get(), x);
        EXPECT_TRUE(std::isnan(p->rng.value)) << x;
        EXPECT_EQ(_statusfp() & fp_status_invalid, fp_status_invalid) << x;
        EXPECT_EQ(p->rng.i, 0);

        binomial_seed_arg(b.get(), 1);
        _clearfp();
        binomial_step(b.get(), x, 100);
        EXPECT_TRUE(std::isnan(b->rng.value)) << x;
        EXPECT_EQ(_statusfp() & fp_status_invalid, fp_status_invalid) << x;
        _clearfp();
        binomial_step(b.get(), 0.3, x);
        EXPECT_TRUE(std::isnan(b->rng.value)) << x;
        EXPECT_EQ(_statusfp() & fp_status_invalid, fp_status_invalid) << x;
        // There was no seeding between the two refused steps, so this covers a bad p and a bad n
        // together.
        EXPECT_EQ(b->rng.i, 0);
    }
    // Finite but so large that m ln m overflows: no deviate could ever be accepted.
    poisson_seed_arg(p.get(), 1);
    _clearfp();
    // ln(1.7e308) is about 710, so the product passes the largest double, about 1.8e308. For 1e300
    // it is about 6.9e302 and still fits.
    poisson_step(p.get(), 1.7e308);
    EXPECT_TRUE(std::isnan(p->rng.value));
    EXPECT_EQ(_statusfp() & fp_status_invalid, fp_status_invalid);
    _clearfp();
    // The largest means that still work give numbers.
    poisson_step(p.get(), 1e300);
    EXPECT_TRUE(std::isfinite(p->rng.value));
    binomial_seed_arg(b.get(), 1);
    binomial_step(b.get(), 0.3, 1e12);   // the count saturates at 2147483647
    // The expected mean is about 6.44e8 with a standard deviation near 21000, so a tolerance of
    // 1e6 is generous for chance. An unsaturated count would give about 3e11 and fail clearly.
    EXPECT_NEAR(b->rng.value, 0.3 * 2147483647.0, 1e6);
}

} // namespace
