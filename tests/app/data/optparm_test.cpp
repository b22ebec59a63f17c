// The range and guess checks of analysis parameters, and the defaults of a newly added one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/data/optparm.h"

// Checks the defaults for a new analysis parameter and the rules that OptParm::set enforces. An
// unknown gets a range from zero to ten times its value with the limits as guesses; a fit
// parameter gets guesses around its value inside a very wide range.
TEST(OptParmDefaults, UnknownRangeFollowsTheSignOfTheValue)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 3 gives 0 to 30 and -2 gives -20 to 0. Zero, NaN and infinities have no usable size and fall
    // back to -1 to 1. Ten times 1e308 would overflow, so the largest double is used.
    const struct {
        double p, lo, hi;
    } cases[] = {
        {3, 0, 30}, {-2, -20, 0}, {0, -1, 1}, {NAN, -1, 1}, {inf, -1, 1}, {-inf, -1, 1},
        {1e308, 0, std::numeric_limits<double>::max()},
    };
    for (const auto& c : cases) {
        const OptParm o = DefaultUnknown(nullptr, c.p);
        EXPECT_EQ(o.minimum, c.lo) << c.p;
        EXPECT_EQ(o.maximum, c.hi) << c.p;
        EXPECT_EQ(o.guess1, c.lo) << c.p;
        EXPECT_EQ(o.guess2, c.hi) << c.p;
    }
}

TEST(OptParmDefaults, FitGuessesAreHalfAndOneAndAHalfTimesTheValue)
{
    // The limits widen when a guess passes them: 2e100 has a second guess of 3e100, which becomes
    // the maximum. For negative values the first guess is the larger one.
    const struct {
        double p, g1, g2, lo, hi;
    } cases[] = {
        {4, 2, 6, -1e100, 1e100},
        {0, -1, 1, -1e100, 1e100},
        {NAN, -1, 1, -1e100, 1e100},
        {INFINITY, -1, 1, -1e100, 1e100},
        {2e100, 1e100, 3e100, -1e100, 3e100},
        {-2e100, -1e100, -3e100, -3e100, 1e100},
    };
    for (const auto& c : cases) {
        const OptParm o = DefaultFitParameter(nullptr, c.p);
        EXPECT_DOUBLE_EQ(o.guess1, c.g1) << c.p;
        EXPECT_DOUBLE_EQ(o.guess2, c.g2) << c.p;
        EXPECT_DOUBLE_EQ(o.minimum, c.lo) << c.p;
        EXPECT_DOUBLE_EQ(o.maximum, c.hi) << c.p;
    }
}

TEST(OptParm, SetRefusesBadRangesAndGuessesAndKeepsTheOldValues)
{
    OptParm o;
    // The order is minimum, maximum and the two guesses; all four may be equal.
    o.set(1, 1, 1, 1);
    EXPECT_THROW(o.set(2, 1, 1, 1), OptParm::BadRange);
    try {
        o.set(0, 1, 0.5, 2);
        ADD_FAILURE();
    } catch (const OptParm::BadGuess& e) {
        // Guesses count from one: 0.5 lies within 0 to 1, but the second guess, 2, does not.
        EXPECT_EQ(e.which, 2);
        EXPECT_EQ(e.text(), "Guess must be between minimum and maximum.");
    }
    EXPECT_THROW(o.set(0, 1, NAN, 1), OptParm::BadGuess);
    // Still the values of the first call, so a refused set changes nothing.
    EXPECT_EQ(o.minimum, 1);
    EXPECT_EQ(o.guess2, 1);
    EXPECT_EQ(OptParm::BadRange().text(), "Minimum must be less than or equal to maximum.");
}
