// Value ranges, nice axis scales and tick labels, and the room the layout keeps for axes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/graph/plot.h"
#include "graph_support.h"
#include "platform/draw/draw_record.h"

namespace {

// Values go into a PlotAxis range, and the scale and tick labels that come out are compared with
// literal expectations. Later tests move up to Plot, where curves carry their own ranges: FitAxes
// fixes the axes from one group of curves, and Layout turns the scales into margins around the
// data rectangle. The last test builds a curve from a template and a trigger, and checks how the
// samples are cut into sweeps. An axis keeps its computed scale, so values have to be added before
// the first GetScale, or the computed flag cleared afterwards.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct ScaleCase {
    const char* what;
    bool logarithmic;
    std::vector<double> values;
    // Zero divisions is the result for an axis without a usable scale; min and max are then not
    // compared.
    int divisions;
    double min;
    double max;
    std::vector<std::string> ticks;   // empty: not checked
};

// The tolerance is relative to b, the expected value, but never below 1e-9: for 124000 it is
// 1.24e-4, for 0.9 it is 1e-9. A NaN on either side compares as not close.
bool Close(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

}

TEST(AxisScaleTest, AutomaticScalesOfData)
{
    // Equal values would give a scale of no width, so the range is widened to take in zero: 5
    // becomes 0..10, -3 becomes -6..0, and 0 becomes -1..1. Logarithmic scales work on magnitudes
    // and end on whole decades: -100, 10 and 0.1 give 0.1..100 in three divisions. A division may
    // span more than one decade, as 1e-8..1e8 has 16 decades in 8 divisions.
    const ScaleCase cases[] = {
        {"all 5", false, {5, 5, 5}, 10, 0, 10, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"all -3", false, {-3, -3}, 6, -6, 0, {"-6", "-5", "-4", "-3", "-2", "-1", "0"}},
        {"all 0", false, {0, 0}, 10, -1, 1, {"-1", "-0.8", "-0.6", "-0.4", "-0.2", "0", "0.2", "0.4", "0.6", "0.8", "1"}},
        {"0.13..0.87", false, {0.13, 0.5, 0.87}, 8, 0.1, 0.9, {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}},
        {"-7.3..12.1", false, {12.1, -7.3}, 5, -10, 15, {"-10", "-5", "0", "5", "10", "15"}},
        {"0.0012..0.0047", false, {0.0012, 0.0047}, 8, 0.001, 0.005, {"0.001", "0.0015", "0.002", "0.0025", "0.003", "0.0035", "0.004", "0.0045", "0.005"}},
        {"123456..123999", false, {123456, 123999}, 6, 123400, 124000,
         {"1.234e+5", "1.235e+5", "1.236e+5", "1.237e+5", "1.238e+5", "1.239e+5", "1.24e+5"}},
        {"log 0.5..2000", true, {0.5, 2000}, 5, 0.1, 1e4, {"0.1", "1", "10", "100", "1000", "1e+4"}},
        {"log 1e-8..1e8", true, {1e-8, 1e8}, 8, 1e-8, 1e8, {}},
        {"log one value", true, {5}, 1, 1, 10, {"1", "10"}},
        {"log -100..10", true, {-100, 10, 0.1}, 3, 0.1, 100, {"0.1", "1", "10", "100"}},
        {"log zeros and NaN only", true, {0, NaN}, 0, 0, 0, {}},
        {"no data", false, {}, 0, 0, 0, {}},
        {"no data, log", true, {}, 0, 0, 0, {}},
    };
    for (const ScaleCase& c : cases) {
        PlotAxis axis;
        axis.logarithmic = c.logarithmic;
        for (double v : c.values)
            axis.range.Add(v);
        const AxisScale s = axis.GetScale();
        EXPECT_EQ(s.divisions, c.divisions) << c.what;
        if (c.divisions > 0) {
            EXPECT_TRUE(Close(s.min, c.min)) << c.what << ": " << s.min;
            EXPECT_TRUE(Close(s.max, c.max)) << c.what << ": " << s.max;
        }
        if (!c.ticks.empty()) {
            std::vector<std::string> ticks;
            // A scale of n divisions has n + 1 ticks, both ends included: -10..15 in 5 divisions
            // has the six labels -10 to 15.
            for (int i = 0; i <= s.divisions; ++i)
                ticks.push_back(axis.TickLabel(i));
            EXPECT_EQ(ticks, c.ticks) << c.what;
        }
    }
}

TEST(AxisScaleTest, ValueRangeKeepsMagnitudeZeroAndNonFinite)
{
    ValueRange r;
    // NaN and infinity only raise nonFinite and leave the bounds alone. Zero raises its own flag
    // and is kept out of minMagnitude, which stays at 0.25 from the value -0.25, so that a
    // logarithmic axis has a lower end to start from.
    for (double v : {3.0, -0.25, 0.0, NaN, 8.0, std::numeric_limits<double>::infinity()})
        r.Add(v);
    EXPECT_EQ(r.min, -0.25);
    EXPECT_EQ(r.max, 8.0);
    EXPECT_EQ(r.minMagnitude, 0.25);
    EXPECT_TRUE(r.zero);
    EXPECT_TRUE(r.nonFinite);
    ValueRange other;
    other.Add(-9);
    // The range merged into has seen neither a zero nor a non-finite value itself, so both flags
    // checked below must come from r.
    other.Merge(r);
    EXPECT_EQ(other.min, -9);
    EXPECT_EQ(other.max, 8);
    EXPECT_TRUE(other.zero && other.nonFinite);
}

TEST(AxisScaleTest, ExplicitScalesAndCaching)
{
    PlotAxis axis;
    axis.range.Add(1);
    axis.range.Add(2);
    EXPECT_EQ(axis.GetScale().divisions, 10);
    axis.range.Add(100);   // cached until the computed flag is cleared
    EXPECT_EQ(axis.GetScale().max, 2);
    axis.computed = false;
    EXPECT_EQ(axis.GetScale().max, 100);

    // Setting a scale ends automatic scaling, and a division count above zero is taken as given.
    axis.SetScale(AxisScale{4, -1, 3});
    EXPECT_FALSE(axis.automatic);
    EXPECT_EQ(axis.GetScale().divisions, 4);
    // With a count of 0 the bounds are rounded outwards as well: 0.13..0.87 becomes 0.1..0.9 in
    // steps of 0.1.
    axis.SetScale(AxisScale{0, 0.13, 0.87});   // nice divisions for these bounds
    EXPECT_EQ(axis.GetScale().divisions, 8);
    EXPECT_TRUE(Close(axis.GetScale().max, 0.9));
}

TEST(AxisScaleTest, UnusableBoundsGiveNoDivisions)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The bounds -1e308 and 1e308 are finite, but their difference of 2e308 overflows a double. A
    // lower bound of 0 or -5 has no logarithm; the magnitudes used for automatic scales do not
    // rescue explicit bounds.
    struct {
        bool log;
        double min, max;
    } cases[] = {{false, 0, inf}, {false, -1e308, 1e308}, {true, 0, 10}, {true, -5, 10}, {false, NaN, 1}};
    for (const auto& c : cases) {
        PlotAxis axis;
        axis.logarithmic = c.log;
        axis.SetScale(AxisScale{0, c.min, c.max});
        EXPECT_EQ(axis.GetScale().divisions, 0) << c.min << " " << c.max;
    }
}

TEST(AxisScaleTest, FitAxesTakesOneGroupOnly)
{
    // Axis 0 is x, axis 1 the left and axis 2 the right y axis. Curve b differs from a in both
    // group and side, so any trace of it on the fitted axes would show.
    Plot plot;
    Plot::Curve a, b;
    a.group = 0;
    a.ranges.x.Add(0);
    a.ranges.x.Add(1);
    a.ranges.y.Add(0.13);
    a.ranges.y.Add(0.87);
    b.group = 1;
    b.rightAxis = true;
    b.ranges.x.Add(-50);
    b.ranges.y.Add(7);
    plot.AddCurve(std::move(a));
    plot.AddCurve(std::move(b));
    EXPECT_TRUE(plot.FitAxes(0));
    EXPECT_FALSE(plot.Axis(0).automatic);
    EXPECT_TRUE(plot.Axis(2).automatic);   // group 0 has nothing on the right
    EXPECT_EQ(plot.Axis(1).GetScale().divisions, 8);
    // A minimum of 0 shows that the -50 of group 1 was left out.
    EXPECT_EQ(plot.Axis(0).GetScale().min, 0);
    // No curve belongs to group 5, so there is nothing to fit and the call reports false.
    EXPECT_FALSE(plot.FitAxes(5));
}

TEST(AxisScaleTest, LayoutReservesNoRoomForAxesWithoutData)
{
    Plot plot;
    plot.titleFont.face = "Arial";
    plot.titleFont.height = 200;
    plot.titleFont.bold = true;
    RecordingDrawContext dc(96, 96);
    const DrawRect rect{0, 0, 640, 480};
    plot.Layout(&dc, rect);
    // Without curves no axis has divisions, so the data rectangle is the whole rectangle.
    EXPECT_EQ(plot.DataRect(), rect);
    EXPECT_EQ(plot.TickLength(), 5);
    EXPECT_EQ(plot.LabelGap(), 2);
    EXPECT_EQ(plot.LineWidth(), 1);
    plot.Draw(&dc);
    EXPECT_EQ(dc.Count(DrawOp::TextOut), 0);
    EXPECT_EQ(dc.Count(DrawOp::LineTo), 0);

    // With data on x and the left axis, room on the left, below and above.
    Plot::Curve c;
    c.ranges.x.Add(0);
    c.ranges.x.Add(10);
    c.ranges.y.Add(0);
    c.ranges.y.Add(1);
    plot.AddCurve(std::move(c));
    // The data rectangle is a result of Layout, so it has to run again after a curve is added.
    plot.Layout(&dc, rect);
    EXPECT_GT(plot.DataRect().left, 20);
    EXPECT_LT(plot.DataRect().bottom, 460);
    EXPECT_GT(plot.DataRect().top, 0);
    // The last x label is "10", and half its width is kept free at the right edge.
    EXPECT_EQ(plot.DataRect().right, rect.right - dc.GetTextExtent("10").cx / 2);
}

TEST(AxisScaleTest, OscilloscopeCurveSplitsWhereTriggerTurnsOn)
{
    // The raw pointer is kept only to reach the data by reference; the RCPtr on the next line
    // holds the dataset for the rest of the test.
    auto data = new VectorDataset({0, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7, 8});
    RCPtr<XYDataset> keep(data);
    Plot::Curve templ;
    templ.data = keep;
    templ.ranges.AddDataset(*data);
    // A new sweep starts where the trigger goes from zero to non-zero, here at samples 3 and 6.
    // Sample 4 is still on and starts nothing; sample 0 opens the first sweep in any case.
    VectorDataset trigger({0, 1, 2, 3, 4, 5, 6, 7}, {1, 0, 0, 1, 1, 0, 2, 0});
    Plot::Curve osc(templ, trigger);
    ASSERT_TRUE(osc.sweeps);
    ASSERT_EQ(osc.sweeps->size(), 3u);
    // The end is exclusive: the sweeps cover samples 0 to 2, 3 to 5 and 6 to 7.
    EXPECT_EQ((*osc.sweeps)[0].end, 3);
    EXPECT_EQ((*osc.sweeps)[1].end, 6);
    EXPECT_EQ((*osc.sweeps)[1].startX, 3);
    EXPECT_EQ((*osc.sweeps)[2].end, 8);
    EXPECT_EQ((*osc.sweeps)[2].startX, 6);
    EXPECT_EQ(osc.ranges.x.min, 0);
    // Each sweep is measured from its own startX, so the longest ones run from 0 to 2 although the
    // data goes up to x = 7.
    EXPECT_EQ(osc.ranges.x.max, 2);
    EXPECT_EQ(osc.ranges.y.max, 8);

    // A trigger that is on or off throughout never turns on after the first sample, so all eight
    // samples form one sweep.
    for (const std::vector<double>& ys : {std::vector<double>(8, 1.0), std::vector<double>(8, 0.0)}) {
        VectorDataset t({0, 1, 2, 3, 4, 5, 6, 7}, ys);
        Plot::Curve one(templ, t);
        ASSERT_EQ(one.sweeps->size(), 1u);
        EXPECT_EQ((*one.sweeps)[0].end, 8);
    }
}
