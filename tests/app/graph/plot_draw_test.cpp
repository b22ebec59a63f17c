// Plot drawing: tick labels and titles, grid, pens, curve styles and clipping, recorded and
// written as a metafile and a bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "app/graph/plot.h"
#include "graph_support.h"
#include "platform/draw/draw_dib.h"
#include "platform/draw/draw_emf.h"
#include "platform/draw/draw_record.h"

namespace {

// Plots built from in-memory datasets are laid out against a drawing context, and the tests then
// check the calls it recorded, the strings in a metafile or the pixels of a bitmap. Layout comes
// first, as it settles the data rectangle and the sizes that drawing and the expectations use.
// Tests that look at curves alone clear the record after Layout and call DrawCurves instead of
// Draw. Data and MakeCurve supply the curves, while FillPlot sets up a plot with known ticks and
// titles.
RCPtr<XYDataset> Data(std::vector<double> xs, std::vector<double> ys)
{
    return RCPtr<XYDataset>(new VectorDataset(std::move(xs), std::move(ys)));
}

Plot::Curve MakeCurve(const RCPtr<XYDataset>& d, Colour colour, int dash = 0)
{
    Plot::Curve c;
    c.data = d;
    // Assigning data does not touch the ranges, so the dataset is added to them here; the axes are
    // scaled from the ranges.
    c.ranges.AddDataset(*d);
    c.colour = colour;
    c.dash = dash;
    c.name = "y";
    return c;
}

// x 0..10, y from -7.3 to 12.1: axes 0..10/10 and -10..15/5.
void FillPlot(Plot& plot)
{
    std::vector<double> xs, ys;
    for (int i = 0; i <= 10; ++i) {
        xs.push_back(i);
        ys.push_back(-7.3 + 19.4 * i / 10);
    }
    plot.AddCurve(MakeCurve(Data(xs, ys), Plot::Colours[1]));
    plot.Axis(0).title = "TIME";
    plot.Axis(1).title = "x, y";
    plot.titleFont.face = "Arial";
    // Font heights count twentieths of a point: 200 is 10 points, which at 96 dpi is 10 * 96 / 72
    // = 13.3 and becomes the -13 expected below.
    plot.titleFont.height = 200;
    plot.titleFont.bold = true;
}

std::set<std::string> AsSet(const std::vector<std::string>& v) { return std::set<std::string>(v.begin(), v.end()); }

}

TEST(PlotDrawTest, TickLabelsAndTitlesAreDrawnAtTheirTicks)
{
    Plot plot;
    FillPlot(plot);
    RecordingDrawContext dc(96, 96);
    plot.Layout(&dc, DrawRect{0, 0, 640, 480});
    plot.Draw(&dc);
    const std::set<std::string> texts = AsSet(dc.Texts());
    for (const char* t : {"0", "1", "5", "10", "-10", "-5", "15", "TIME", "x, y"})
        EXPECT_TRUE(texts.count(t)) << t;
    // Eleven x labels (0 to 10), six y labels (-10 to 15 in steps of 5) and two titles. The plain
    // list is counted because "0", "5" and "10" stand on both axes and merge in the set.
    EXPECT_EQ(dc.Texts().size(), 11u + 6u + 2u);
    // Equal counts mean that each saved state was given back, so a caller's pen, font or clipping
    // does not stay changed.
    EXPECT_EQ(dc.Count(DrawOp::Save), dc.Count(DrawOp::Restore));

    // The x title is centred at the bottom, the y title turned a quarter.
    for (const DrawCall& c : dc.Calls(DrawOp::TextOut)) {
        if (c.text == "TIME") {
            EXPECT_EQ(c.args[1], 480);
            EXPECT_EQ(c.font.escapement, 0);
            EXPECT_EQ(c.font.weight, 700);
            EXPECT_EQ(c.font.height, -13);   // 10 points at 96 dpi
        }
        if (c.text == "x, y") {
            // Escapement is in tenths of a degree, so 900 is a quarter turn.
            EXPECT_EQ(c.font.escapement, 900);
        }
        if (c.text == "-10") {
            // Tick labels keep a face of their own; titleFont applies to the titles.
            EXPECT_EQ(c.font.face, "MS Sans Serif");
        }
    }
    // Ticks of the x axis from the last to the first, spread over the data width.
    const DrawRect& data = plot.DataRect();
    std::vector<int> tickXs;
    // An x tick is recognised by the y where it ends, two tick lengths and one pixel below
    // data.bottom. Changing how far the axis stands off the data means changing this sum too.
    for (const DrawCall& c : dc.Calls(DrawOp::LineTo))
        if (c.args[1] == data.bottom + plot.TickLength() + 1 + plot.TickLength())
            tickXs.push_back(c.args[0]);
    ASSERT_EQ(tickXs.size(), 11u);
    // The right edge is exclusive: with left 100 and right 500, the tick of x = 10 falls on 100 +
    // 399 = 499, the last data column.
    EXPECT_EQ(tickXs.front(), data.left + (data.right - data.left - 1));
    EXPECT_EQ(tickXs.back(), data.left);
}

TEST(PlotDrawTest, GridFollowsTheStyleAndTheRightAxisAddsNoneUnderTheLeft)
{
    for (int style : {int(PS_Grid | PS_Lines), int(PS_Lines)}) {
        Plot plot;
        plot.style = style;
        FillPlot(plot);
        Plot::Curve right = MakeCurve(Data({0, 10}, {0, 1}), Plot::Colours[2]);
        right.rightAxis = true;
        plot.AddCurve(std::move(right));
        RecordingDrawContext dc;
        plot.Layout(&dc, DrawRect{0, 0, 640, 480});
        plot.Draw(&dc);
        int grid = 0;
        // Grid lines are told from axis and tick lines by their pen style alone.
        for (const DrawCall& c : dc.Calls(DrawOp::LineTo))
            if (c.pen.style == DrawPen::Alternate) {
                ++grid;
                EXPECT_EQ(c.pen.colour, MakeColour(128, 128, 128));
            }
        // One vertical line for each of the 11 x ticks and one horizontal line for each of the 6
        // left ticks. The right axis has ticks at other heights, so a grid of its own would raise
        // the count.
        EXPECT_EQ(grid, style & PS_Grid ? 11 + 6 : 0);
        // Only the right axis, scaled 0 to 1, can give this label; the others step by 1 and by 5.
        EXPECT_TRUE(AsSet(dc.Texts()).count("0.9"));   // right axis labels
        EXPECT_LT(plot.DataRect().right, 640 - 20);
    }
}

TEST(PlotDrawTest, PensForScreenAndPrinter)
{
    Plot plot;
    RecordingDrawContext screen(96, 96);
    // MakePen depends on the device last laid out for, so Layout is called although nothing is
    // drawn.
    plot.Layout(&screen, DrawRect{0, 0, 100, 100});
    DrawPen p = plot.MakePen(Plot::Colours[3], 0);
    EXPECT_EQ(p.style, DrawPen::Solid);
    EXPECT_EQ(p.width, 1);
    EXPECT_FALSE(p.geometric);
    EXPECT_EQ(p.colour, Plot::Colours[3]);
    p = plot.MakePen(0, 3);
    EXPECT_EQ(p.style, DrawPen::User);
    ASSERT_EQ(p.dashCount, 2);
    EXPECT_EQ(p.dashes[0], 2);
    EXPECT_EQ(p.dashes[1], 2);
    // Dash numbers need not be small: 7 comes back solid, as 0 does, and 13 still gets a pattern.
    EXPECT_EQ(plot.MakePen(0, 7).style, DrawPen::Solid);
    p = plot.MakePen(0, 13);
    EXPECT_EQ(p.dashes[0], 8);
    EXPECT_EQ(p.dashes[1], 4);
    // Dash -1 asks for the alternating pen, the style by which the grid test finds its lines.
    EXPECT_EQ(plot.MakePen(0, -1).style, DrawPen::Alternate);

    plot.style |= PS_Printing;
    RecordingDrawContext printer(600, 600);
    plot.Layout(&printer, DrawRect{0, 0, 4000, 3000});
    // At 600 dpi these three sizes are 1/100, 1/20 and 1/40 of an inch.
    EXPECT_EQ(plot.LineWidth(), 6);
    EXPECT_EQ(plot.TickLength(), 30);
    EXPECT_EQ(plot.LabelGap(), 15);
    p = plot.MakePen(0, 4);
    EXPECT_TRUE(p.geometric);
    EXPECT_EQ(p.width, 6);
    EXPECT_EQ(p.cap, DrawPen::CapFlat);
    EXPECT_EQ(p.join, DrawPen::JoinBevel);
    // Dash lengths grow with the pen: the factor 18 is three times the width of 6, giving 72
    // pixels on and 36 off.
    EXPECT_EQ(p.dashes[0], 4 * 18);
    EXPECT_EQ(p.dashes[1], 2 * 18);
    // The alternating pen stays one pixel wide even where the curve pens are six.
    EXPECT_EQ(plot.MakePen(0, -1).width, 1);
}

TEST(PlotDrawTest, CurveStylesColoursCirclesAndSymbols)
{
    // The first two fields are input, the rest is what must be drawn. Without PS_Colours the pen
    // is black whatever the curve's colour, and a curve with circles set loses its line and gets
    // symbols even without PS_Points.
    struct Case {
        int style;
        bool circles;
        bool lines;
        bool symbols;
        Colour pen;
    } cases[] = {
        {PS_Colours | PS_Lines, false, true, false, Plot::Colours[4]},
        {PS_Lines, false, true, false, 0},
        {PS_Colours | PS_Lines | PS_Points, false, true, true, Plot::Colours[4]},
        {PS_Colours | PS_Lines, true, false, true, Plot::Colours[4]},
    };
    for (const Case& c : cases) {
        Plot plot;
        plot.style = c.style;
        Plot::Curve curve = MakeCurve(Data({0, 5, 10}, {0, 10, 0}), Plot::Colours[4], 2);
        curve.circles = c.circles;
        plot.AddCurve(std::move(curve));
        RecordingDrawContext dc;
        plot.Layout(&dc, DrawRect{0, 0, 640, 480});
        dc.Clear();
        plot.DrawCurves(&dc, 0);
        EXPECT_EQ(dc.Count(DrawOp::PolylineTo) > 0, c.lines) << c.style;
        // One ellipse for each of the three data points.
        EXPECT_EQ(dc.Count(DrawOp::Ellipse), c.symbols ? 3 : 0) << c.style;
        for (const DrawCall& e : dc.Calls(DrawOp::Ellipse)) {
            EXPECT_EQ(e.args[2] - e.args[0], plot.TickLength());
            // Circles are hollow and PS_Points symbols filled; both are one tick length across.
            EXPECT_EQ(e.brush.style, c.circles ? DrawBrush::Hollow : DrawBrush::Solid);
        }
        const auto pens = dc.Calls(DrawOp::SetPen);
        // Line and symbols share a single pen selection, so its colour holds for both.
        ASSERT_EQ(pens.size(), 1u);
        EXPECT_EQ(pens[0].pen.colour, c.pen);
        EXPECT_EQ(pens[0].pen.style, DrawPen::Solid);   // no dashes without the dash bit
    }
}

TEST(PlotDrawTest, DataBeyondAnExplicitScaleIsClippedToTheDataRectangle)
{
    Plot plot;
    std::vector<double> xs, ys;
    for (int i = 0; i <= 100; ++i) {
        xs.push_back(i / 10.0);
        // The argument runs from 0 to 20 radians and the sine crosses zero seven times (0, pi, up
        // to 6 pi). With amplitude 3 against a scale of -1 to 1, the curve is therefore inside in
        // seven short pieces.
        ys.push_back(std::sin(i / 5.0) * 3);
    }
    plot.AddCurve(MakeCurve(Data(xs, ys), Plot::Colours[1]));
    plot.Axis(1).SetScale(AxisScale{4, -1, 1});
    RecordingDrawContext dc;
    plot.Layout(&dc, DrawRect{0, 0, 640, 480});
    dc.Clear();
    plot.DrawCurves(&dc, 0);
    const DrawRect& r = plot.DataRect();
    int points = 0;
    // Both operations store their arguments as x, y pairs, hence the step of two.
    for (const DrawCall& c : dc.Calls())
        if (c.op == DrawOp::MoveTo || c.op == DrawOp::PolylineTo)
            for (size_t i = 0; i + 1 < c.args.size(); i += 2) {
                EXPECT_GE(c.args[i], r.left);
                // Right and bottom are exclusive, so the last permitted pixel is one less.
                EXPECT_LE(c.args[i], r.right - 1);
                EXPECT_GE(c.args[i + 1], r.top);
                EXPECT_LE(c.args[i + 1], r.bottom - 1);
                ++points;
            }
    // Without a minimum number of points the bounds checks above would also pass on an empty
    // record.
    EXPECT_GT(points, 20);
    EXPECT_GT(dc.Count(DrawOp::MoveTo), 3);   // each re-entry starts anew
}

TEST(PlotDrawTest, NaNInACurveBreaksItsLineAndSweepsAreLinesOfTheirOwn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Plot plot;
    plot.AddCurve(MakeCurve(Data({0, 1, 2, 3, 4}, {0, 1, nan, 3, 4}), 0));
    RecordingDrawContext dc;
    plot.Layout(&dc, DrawRect{0, 0, 640, 480});
    dc.Clear();
    plot.DrawCurves(&dc, 0);
    // The point at x = 2 is missing, which leaves the pieces 0 to 1 and 3 to 4, each begun by one
    // MoveTo.
    EXPECT_EQ(dc.Count(DrawOp::MoveTo), 2);

    Plot osc;
    auto d = Data({0, 1, 2, 3, 4, 5}, {1, 2, 3, 1, 2, 3});
    Plot::Curve templ = MakeCurve(d, 0);
    VectorDataset trigger({0, 1, 2, 3, 4, 5}, {0, 1, 0, 1, 0, 1});
    // This constructor cuts the template into sweeps, a new one starting wherever the trigger
    // rises: here at samples 1, 3 and 5.
    osc.AddCurve(Plot::Curve(templ, trigger));
    RecordingDrawContext dc2;
    osc.Layout(&dc2, DrawRect{0, 0, 640, 480});
    EXPECT_EQ(osc.Axis(0).GetScale().max, 1);   // sweeps [0,1) [1,3) [3,5) [5,6): x - start is 0..1
    dc2.Clear();
    osc.DrawCurves(&dc2, 0);
    // The first and last sweeps hold a single sample each and still begin with a MoveTo of their
    // own.
    EXPECT_EQ(dc2.Count(DrawOp::MoveTo), 4);
}

TEST(PlotDrawTest, TruncateAndClearRecomputeTheRanges)
{
    Plot plot;
    plot.AddCurve(MakeCurve(Data({0, 1}, {0, 1}), 0));
    plot.AddCurve(MakeCurve(Data({0, 100}, {0, 50}), 0));
    plot.Axis(0).title = "t";
    EXPECT_EQ(plot.Axis(0).GetScale().max, 100);
    plot.TruncateCurves(1);
    EXPECT_EQ(plot.Axis(0).GetScale().max, 1);
    plot.TruncateCurves(3);   // padded with empty curves, which draw nothing
    EXPECT_EQ(plot.Curves().size(), 3u);
    RecordingDrawContext dc;
    plot.Layout(&dc, DrawRect{0, 0, 300, 200});
    dc.Clear();
    // Starting at 1 passes over curve 0, which has data, and leaves just the two padding curves.
    plot.DrawCurves(&dc, 1);
    EXPECT_TRUE(dc.Calls().empty());
    plot.ClearCurves();
    // Zero divisions stand for an axis without a scale. Clearing also drops the title, unlike
    // truncating to a smaller number.
    EXPECT_EQ(plot.Axis(0).GetScale().divisions, 0);
    EXPECT_TRUE(plot.Axis(0).title.empty());
}

TEST(PlotDrawTest, MetafileOfAPlotHoldsTickLabelsAndTitlesAsText)
{
    Plot plot;
    FillPlot(plot);
    const DrawRect rect{0, 0, 640, 480};
    EmfDrawContext emf(rect, EmfReference::FromDpi(96, 96));
    emf.FillRect(rect, MakeColour(192, 192, 192));
    plot.Layout(&emf, rect);
    plot.Draw(&emf);
    std::vector<std::string> texts;
    // Finish is called after all drawing and hands over the complete metafile; if that cannot be
    // read, comparing texts is pointless, so the test stops.
    ASSERT_TRUE(MetafileTexts(emf.Finish(), texts));
    const std::set<std::string> all = AsSet(texts);
    for (const char* t : {"0", "10", "-10", "15", "TIME", "x, y"})
        EXPECT_TRUE(all.count(t)) << t;
}

TEST(PlotDrawTest, BitmapOfAPlotDecodesToTheRenderedImage)
{
    Plot plot;
    plot.style = PS_Colours | PS_Lines | PS_Grid;
    plot.AddCurve(MakeCurve(Data({0, 10}, {0.5, 0.5}), Plot::Colours[1]));
    // This diagonal stretches the y range to 0..1, which puts the other curve's 0.5 at half
    // height.
    plot.AddCurve(MakeCurve(Data({0, 10}, {0, 1}), 0));
    plot.titleFont.face = "Arial";
    plot.titleFont.height = 200;
    plot.Axis(0).title = "TIME";
    const DibColourTable table = GraphColourTable();
    EXPECT_EQ(table[7], MakeColour(240, 240, 255));
    EXPECT_EQ(table[10], MakeColour(128, 128, 128));
    EXPECT_EQ(table[200], 0u);

    DibDrawContext dc(320, 240, table);
    dc.FillRect(DrawRect{0, 0, 320, 240}, MakeColour(192, 192, 192));
    plot.Layout(&dc, DrawRect{0, 0, 320, 240});
    plot.Draw(&dc);
    // The deep copy keeps the pixels independent of the context, which is used again for Dib.
    const QImage image = dc.Finish().copy();
    const QByteArray dib = dc.Dib();
    std::vector<uint8_t> decoded;
    // The first DibInfoSize bytes precede the pixel data and are skipped; the decoder yields one
    // table index per pixel.
    ASSERT_TRUE(DecodeRle8(dib.mid(DibInfoSize), 320, 240, decoded));
    EXPECT_EQ(decoded, MapToTable(image, table));

    // The horizontal curve at y = 0.5 is red across the data area.
    const DrawRect& r = plot.DataRect();
    // The middle of the rows top to bottom - 1: with top 10 and bottom 211 it is row 110.
    const int y = (r.top + r.bottom - 1) / 2;
    int red = 0;
    for (int x = r.left; x < r.right; ++x)
        red += decoded[static_cast<size_t>(y) * 320 + x] == 1;
    // Up to seven pixels may differ, since the diagonal crosses the red line at x = 5.
    EXPECT_GT(red, r.Width() - 8);
}

TEST(PlotDrawTest, CurvesOnAnAxisWithoutScaleAreNotDrawn)
{
    Plot plot;
    plot.AddCurve(MakeCurve(Data({1, 2, 3}, {0, 0, 0}), 0));
    plot.Axis(1).logarithmic = true;   // zeros only: no magnitudes to span
    RecordingDrawContext dc;
    plot.Layout(&dc, DrawRect{0, 0, 640, 480});
    dc.Clear();
    plot.DrawCurves(&dc, 0);
    EXPECT_EQ(plot.Axis(1).GetScale().divisions, 0);
    EXPECT_EQ(dc.Count(DrawOp::MoveTo) + dc.Count(DrawOp::PolylineTo), 0);
    plot.Axis(1).logarithmic = false;
    // The flag is reset by hand so that the next Layout works out a new scale for the now linear
    // axis.
    plot.Axis(1).computed = false;
    plot.Layout(&dc, DrawRect{0, 0, 640, 480});
    plot.DrawCurves(&dc, 0);
    // The record was not cleared again, but the first attempt left no MoveTo in it, so this one
    // belongs to the second.
    EXPECT_EQ(dc.Count(DrawOp::MoveTo), 1);
}
