// Array functions in the plug-in calling form, min and max with NaN, round, mod, int, init and callback failures.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "bstate.h"

namespace {

// One array argument slot: the element pointer in the low word, the count in the high word.
double array_slot(const std::vector<double>& v)
{
    // The slot holds a 32-bit address, so this relies on a build where pointers fit in one word.
    // It borrows the vector's storage: the vector must stay alive and keep its size while the slot
    // is in use.
    uint32_t words[2] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v.data())),
                         static_cast<uint32_t>(v.size())};
    double slot;
    // The copy moves the raw bits; the result is a container for two words and means nothing as a
    // number.
    std::memcpy(&slot, words, sizeof slot);
    return slot;
}

TEST(ArrayFunctions, SumMeanAndSampleDeviation)
{
    std::vector<double> a = {1, 2, 3};
    double slot = array_slot(a);
    EXPECT_EQ(arraysum(&slot), 6);
    EXPECT_EQ(arraymean(&slot), 2);
    EXPECT_EQ(arraystddev(&slot), 1);

    // The mean is 40 / 8 = 5 and the squared deviations add up to 9 + 1 + 1 + 1 + 0 + 0 + 4 + 16 =
    // 32. The sample form divides by n - 1 = 7, not by 8.
    std::vector<double> b = {2, 4, 4, 4, 5, 5, 7, 9};
    slot = array_slot(b);
    EXPECT_EQ(arraysum(&slot), 40);
    EXPECT_EQ(arraymean(&slot), 5);
    EXPECT_DOUBLE_EQ(arraystddev(&slot), std::sqrt(32.0 / 7));

    std::vector<double> one = {4};
    slot = array_slot(one);
    EXPECT_EQ(arraysum(&slot), 4);
    EXPECT_EQ(arraymean(&slot), 4);
    // With one element n - 1 is 0, so a sample deviation has no value and NaN is expected, while
    // sum and mean still work.
    EXPECT_TRUE(std::isnan(arraystddev(&slot)));
}

TEST(MinMax, RunningValueRulesWithNan)
{
    struct fold {
        std::vector<double> args;
        double min, max;   // NaN expected where the value is NaN
    };
    // For {2, NAN, 1} the minimum goes 2, NaN, 1, because a NaN is itself replaced by the next
    // value. The maximum stays at 2, since neither NaN nor 1 compares greater.
    const fold cases[] = {
        {{3, 1, 2}, 1, 3},
        {{1, 3, 3}, 1, 3},
        {{5}, 5, 5},
        {{1, NAN}, NAN, 1},    // a NaN replaces the running minimum, never the maximum
        {{NAN, 1}, 1, NAN},
        {{2, NAN, 1}, 1, 2},
        {{-0.0, 0.0}, -0.0, -0.0},   // ties keep the earlier value
    };
    for (const fold& c : cases) {
        double mn = min_of(static_cast<int>(c.args.size()), c.args.data());
        double mx = max_of(static_cast<int>(c.args.size()), c.args.data());
        if (std::isnan(c.min))
            EXPECT_TRUE(std::isnan(mn));
        else {
            EXPECT_EQ(mn, c.min);
            // -0.0 == 0.0 holds, so only the sign bit shows which of two equal zeros was kept.
            EXPECT_EQ(std::signbit(mn), std::signbit(c.min));
        }
        if (std::isnan(c.max))
            EXPECT_TRUE(std::isnan(mx));
        else {
            EXPECT_EQ(mx, c.max);
            EXPECT_EQ(std::signbit(mx), std::signbit(c.max));
        }
    }
}

TEST(MathFunctions, RoundModAndInt)
{
    // Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4.
    const double rounds[][2] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.4999, 1}, {-1.6, -2}};
    for (const auto& r : rounds)
        EXPECT_EQ(bf_round(r[0]), r[1]) << r[0];
    // The remainder takes the sign of the dividend, so -7 mod 3 is -1, not 2.
    EXPECT_EQ(bf_mod(-7, 3), -1);
    EXPECT_EQ(bf_mod(7, -3), 1);
    EXPECT_EQ(bf_mod(7.5, 2), 1.5);
    EXPECT_TRUE(std::isnan(bf_mod(1, 0)));
    // Rounding is downward, not toward zero, hence -2 for -1.5.
    EXPECT_EQ(bf_int(-1.5), -2);
    EXPECT_EQ(bf_int(2.7), 2);
    EXPECT_EQ(bf_int(-3), -3);
}

TEST(Init, StoresTheValueAsTheRecordsFirstDouble)
{
    double st = 0;
    init_store(&st, 4.25);
    EXPECT_EQ(st, 4.25);
}

TEST(CallbackFailure, FirstFailureIsKeptAndRethrownOnce)
{
    // The record outlives a single call, so this also needs earlier tests in the process to have
    // left nothing pending.
    EXPECT_FALSE(callback_failed());
    rethrow_callback_failure();   // nothing recorded: no throw
    try {
        throw std::runtime_error("first");
    } catch (...) {
        // No exception is passed in, so the call belongs inside the handler, where the exception
        // is still current.
        record_callback_failure();
    }
    try {
        throw std::runtime_error("second");
    } catch (...) {
        record_callback_failure();
    }
    EXPECT_TRUE(callback_failed());
    try {
        rethrow_callback_failure();
        ADD_FAILURE() << "no rethrow";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    // The rethrow empties the record, so the call below returns quietly and later tests start with
    // nothing pending.
    EXPECT_FALSE(callback_failed());
    rethrow_callback_failure();
}

} // namespace
