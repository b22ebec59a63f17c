// Nullclines: the edge crossings, the grids and their refusals, and the copy of the model they
// are computed on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/run/nullclines.h"
#include "app_model.h"

namespace {

// What the calculation writes to standard output while f runs.
template <class F>
std::string Logged(F f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(EdgeZeroCrossing, InterpolatesBetweenUnequalValuesOnly)
{
    NullclinePoint c;
    ASSERT_TRUE(EdgeZeroCrossing({0, 0, -1}, {2, 4, 3}, c));
    EXPECT_DOUBLE_EQ(c.x, 0.5);
    EXPECT_DOUBLE_EQ(c.y, 1);
    EXPECT_EQ(c.f, 0);
    // A node on the nullcline is its own crossing.
    ASSERT_TRUE(EdgeZeroCrossing({1, 1, 0}, {2, 1, 5}, c));
    EXPECT_EQ(c.x, 1);
    EXPECT_FALSE(EdgeZeroCrossing({0, 0, 0}, {1, 0, 0}, c));
    EXPECT_FALSE(EdgeZeroCrossing({0, 0, NAN}, {1, 0, 1}, c));
}

TEST(Nullclines, CentreGivesTheTwoAxes)
{
    auto m = app_test::Compile("x' = y\ny' = -x\nINIT x = 0.5\nINIT y = 0\n");
    NullclineCalc calc(m.get(), "x", "y", -1, 1, -1, 1);
    ASSERT_TRUE(calc.ComputeNullclines());
    EXPECT_EQ(calc.grids, std::vector<int>{501});
    RCPtr<DSNC> nx = calc.xNullcline(), ny = calc.yNullcline();
    ASSERT_GT(nx->count(), 0);
    ASSERT_GT(ny->count(), 0);
    for (int32_t i = 0; i < nx->count(); ++i)
        EXPECT_NEAR(nx->y(i), 0, 1e-12) << i;
    for (int32_t i = 0; i < ny->count(); ++i)
        EXPECT_NEAR(ny->x(i), 0, 1e-12) << i;
}

TEST(Nullclines, OffsetLinesGiveOnePointPerCellInSegmentOrder)
{
    auto m = app_test::Compile("x' = y - 0.1234\ny' = 0.4321 - x\nINIT x = 0\nINIT y = 0\n");
    NullclineCalc calc(m.get(), "x", "y", -1, 1, -1, 1);
    ASSERT_TRUE(calc.ComputeNullclines());
    RCPtr<DSNC> nx = calc.xNullcline(), ny = calc.yNullcline();
    ASSERT_EQ(nx->count(), 500);
    ASSERT_EQ(ny->count(), 500);
    for (int i = 0; i < 500; ++i) {
        EXPECT_NEAR(nx->x(i), -1 + 0.004 * i, 1e-12) << i;
        EXPECT_NEAR(nx->y(i), 0.1234, 1e-12) << i;
        EXPECT_NEAR(ny->x(i), 0.4321, 1e-12) << i;
        EXPECT_NEAR(ny->y(i), -1 + 0.004 * (i + 1), 1e-12) << i;
    }
}

// A saddle cell (four crossings) makes every grid ambiguous: all ten are tried, in vain. The
// saddle lies in the first rows, so that each grid ends early.
TEST(Nullclines, SaddleInEveryGridFindsNothing)
{
    auto m = app_test::Compile("x' = (x - 0.12345)*(y + 0.99876)\ny' = 1\nINIT x = 0\nINIT y = 0\n");
    NullclineCalc calc(m.get(), "x", "y", -1, 1, -1, 1);
    EXPECT_FALSE(calc.ComputeNullclines());
    EXPECT_FALSE(calc.found);
    EXPECT_EQ(calc.grids, (std::vector<int>{501, 1001, 1501, 2001, 2501, 3001, 3501, 4001, 4501, 5001}));
}

TEST(Nullclines, RefusalsAreLoggedAndFindNothing)
{
    auto m = app_test::Compile("x' = y\ny' = -x\nINIT x = 0\nINIT y = 0\nz = x + y\nd/dt(r[1..2]) = 0\nINIT r[1..2] = 0\n");
    const struct {
        const char* x;
        const char* y;
        const char* log;
    } cases[] = {
        {"x", "nothing", "unknown x or y symbol\n"},
        {"x", "x", "x and y are the same symbol\n"},
        {"z", "y", "x is not a scalar reservoir\n"},
        {"x", "r", "y is not a scalar reservoir\n"},
    };
    for (const auto& c : cases) {
        NullclineCalc calc(m.get(), c.x, c.y, -1, 1, -1, 1);
        bool found = true;
        EXPECT_EQ(Logged([&] { found = calc.ComputeNullclines(); }), c.log);
        EXPECT_FALSE(found);
        EXPECT_TRUE(calc.grids.empty());
        EXPECT_EQ(calc.xNullcline()->count(), 0);
        EXPECT_EQ(calc.xNullcline()->x(0), 0.0);
    }
    NullclineCalc none(nullptr, "x", "y", -1, 1, -1, 1);
    EXPECT_EQ(Logged([&] { none.ComputeNullclines(); }), "unknown x or y symbol\n");
}

// A floating-point failure at a grid node (the root of a negative x) ends the calculation.
TEST(Nullclines, FloatingPointFailureEndsTheCalculation)
{
    auto m = app_test::Compile("x' = sqrt(x)\ny' = -x\nINIT x = 0\nINIT y = 0\n");
    NullclineCalc calc(m.get(), "x", "y", -1, 1, -1, 1);
    bool found = true;
    EXPECT_EQ(Logged([&] { found = calc.ComputeNullclines(); }), "floating-point exception calculating flows\n");
    EXPECT_FALSE(found);
    EXPECT_EQ(calc.grids, std::vector<int>{501});
}
