// Curve drawing through the recording back-end: batches, pen lifts, clipping and symbols.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/graph/curvedrawer.h"
#include "platform/draw/draw_record.h"

namespace {

// Points are fed to a CurveDrawer and the calls it makes on a RecordingDrawContext are compared as
// text. Points pass through a pixel mapping, then a batch of line points that PenUp or a break in
// the line flushes, so the tests lift the pen before reading the calls. AddPoint is used for
// points known to lie inside the rectangle, while AddPointClipped also handles outside and
// non-finite ones.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Pixels 0..100 both ways; data 0..100 maps x to itself and y to 100 - y.
struct Drawer {
    RecordingDrawContext dc;
    // Right and bottom are exclusive, so a width of 101 gives pixels 0 to 100 and one data unit
    // per pixel.
    CurveDrawer cd{&dc, DrawRect{0, 0, 101, 101}};
    Drawer()
    {
        cd.SetXScale(0, 100, false);
        cd.SetYScale(0, 100, false);
    }
    std::vector<std::string> Ops() const
    {
        std::vector<std::string> out;
        for (const DrawCall& c : dc.Calls())
            out.push_back(c.ToString());
        return out;
    }
};

}

TEST(CurveDrawerTest, ThreeHundredInsidePointsMakeAMoveAndBatchesOf128)
{
    RecordingDrawContext dc;
    CurveDrawer cd(&dc, DrawRect{0, 0, 1000, 100});
    cd.SetXScale(0, 999, false);
    cd.SetYScale(0, 1, false);
    for (int i = 0; i < 300; ++i)
        cd.AddPoint(i, 0.5);
    // Sends the last, partly filled batch; without it the final 43 points would be missing.
    cd.PenUp();
    ASSERT_EQ(dc.Calls().size(), 4u);
    EXPECT_EQ(dc.Calls()[0].ToString(), "MoveTo 0,50");
    EXPECT_EQ(dc.Calls()[1].args.size(), 2u * 128);
    EXPECT_EQ(dc.Calls()[2].args.size(), 2u * 128);
    // The first point becomes the MoveTo, and the other 299 split into 128 + 128 + 43.
    EXPECT_EQ(dc.Calls()[3].args.size(), 2u * 43);
    // Each point takes two arguments, so 2 * 42 is the x of the 43rd and last point in the batch.
    EXPECT_EQ(dc.Calls()[3].args[2 * 42], 299);

    // The same through the clipped path.
    RecordingDrawContext dc2;
    CurveDrawer clipped(&dc2, DrawRect{0, 0, 1000, 100});
    clipped.SetXScale(0, 999, false);
    clipped.SetYScale(0, 1, false);
    for (int i = 0; i < 300; ++i)
        clipped.AddPointClipped(i, 0.5);
    clipped.PenUp();
    EXPECT_EQ(dc2.Dump(), dc.Dump());
}

TEST(CurveDrawerTest, PointsOnOnePixelDrawOneMoveAndOneSymbol)
{
    for (bool clip : {false, true}) {
        Drawer d;
        d.cd.SetSymbolSize(5);
        for (int i = 0; i < 50; ++i) {
            // The values run from 50 to 50.0049, which all round to pixel 50 on both axes.
            const double v = 50 + i * 1e-4;
            clip ? d.cd.AddPointClipped(v, v) : d.cd.AddPoint(v, v);
        }
        d.cd.PenUp();
        EXPECT_EQ(d.Ops(), (std::vector<std::string>{"MoveTo 50,50", "Ellipse 48,48,53,53"})) << clip;
    }
}

TEST(CurveDrawerTest, SymbolsKeepASpacingOfHalfTheirSize)
{
    Drawer d;
    d.cd.lines = false;
    d.cd.SetSymbolSize(6);   // threshold 9: distance 3 or more
    // Distance is taken from the last symbol drawn, not from the last point: 11 and 12 are too
    // near 10, 13 is 3 away and drawn, 14 is too near 13, and 20 is drawn.
    for (int x : {10, 11, 12, 13, 14, 20})
        d.cd.AddPoint(x, 50);
    d.cd.PenUp();
    EXPECT_EQ(d.Ops(), (std::vector<std::string>{"Ellipse 8,48,14,54", "Ellipse 11,48,17,54",
                                                 "Ellipse 18,48,24,54"}));
}

TEST(CurveDrawerTest, CrossingFromOutsideToOutsideIsDrawnEntryToExitAndAMissNotAtAll)
{
    Drawer d;
    // Both ends lie outside, yet the segment crosses the whole rectangle at pixel row 50.
    d.cd.AddPointClipped(-50, 50);
    d.cd.AddPointClipped(150, 50);
    d.cd.PenUp();
    EXPECT_EQ(d.Ops(), (std::vector<std::string>{"MoveTo 0,50", "PolylineTo 1: 100,50"}));

    Drawer miss;
    // In pixels this runs from (-50, -50) to (150, -60), entirely above the rectangle.
    miss.cd.AddPointClipped(-50, 150);
    miss.cd.AddPointClipped(150, 160);
    EXPECT_EQ(miss.cd.PenState(), 1);
    miss.cd.PenUp();
    EXPECT_TRUE(miss.Ops().empty());
}

TEST(CurveDrawerTest, LeavingAndReenteringDrawsToTheEdgesAndMarksTheReentry)
{
    Drawer d;
    d.cd.SetSymbolSize(3);
    d.cd.AddPointClipped(50, 50);
    d.cd.AddPointClipped(150, 50);   // exit at the right edge
    d.cd.AddPointClipped(150, 60);   // still outside: nothing
    d.cd.AddPointClipped(50, 60);    // enters again at the right edge
    d.cd.PenUp();
    // Leaving flushes the line up to the edge. Symbols mark only data points inside: the second
    // ellipse is centred on pixel 50,40, not on the crossing at 100,40. It comes before its line
    // because the line point waits in the batch until PenUp.
    EXPECT_EQ(d.Ops(), (std::vector<std::string>{"MoveTo 50,50", "Ellipse 49,49,52,52",
                                                 "PolylineTo 1: 100,50", "MoveTo 100,40",
                                                 "Ellipse 49,39,52,42", "PolylineTo 1: 50,40"}));
}

TEST(CurveDrawerTest, NaNBreaksTheLine)
{
    Drawer d;
    d.cd.AddPointClipped(10, 10);
    d.cd.AddPointClipped(20, 20);
    d.cd.AddPointClipped(NaN, 30);
    d.cd.AddPointClipped(30, 30);
    d.cd.AddPointClipped(40, std::numeric_limits<double>::infinity());
    d.cd.AddPointClipped(40, 40);
    d.cd.PenUp();
    // The points 30,30 and 40,40 each stand alone between breaks, so each leaves a MoveTo and no
    // line.
    EXPECT_EQ(d.Ops(), (std::vector<std::string>{"MoveTo 10,90", "PolylineTo 1: 20,80", "MoveTo 30,70",
                                                 "MoveTo 40,60"}));
}

TEST(CurveDrawerTest, LogarithmicAxisPlotsMagnitudes)
{
    RecordingDrawContext dc;
    CurveDrawer cd(&dc, DrawRect{0, 0, 101, 101});
    cd.SetXScale(1, 100, true);
    cd.SetYScale(0.1, 1000, true);
    EXPECT_EQ(cd.Map(-10, 1).x, cd.Map(10, 1).x);
    // 1 to 100 is two decades over 100 pixels, so 10 falls at 50. The y axis has four decades of
    // 25 pixels, which puts 1 at 100 - 25 = 75.
    EXPECT_EQ(cd.Map(10, 1).x, 50);
    EXPECT_EQ(cd.Map(1, 0.1).y, 100);
    EXPECT_EQ(cd.Map(1, 1000).y, 0);
    EXPECT_EQ(cd.Map(1, 1).y, 75);
}

TEST(CurveDrawerTest, EntryPointOnEachSide)
{
    Drawer d;
    DrawPoint p;
    ASSERT_TRUE(d.cd.EntryPoint({-10, 50}, {10, 50}, p));
    EXPECT_EQ(p, (DrawPoint{0, 50}));
    // The outside point comes first. Halfway along, x reaches the last pixel 100 and y is 30.
    ASSERT_TRUE(d.cd.EntryPoint({110, 20}, {90, 40}, p));
    EXPECT_EQ(p, (DrawPoint{100, 30}));
    ASSERT_TRUE(d.cd.EntryPoint({50, -20}, {70, 20}, p));
    EXPECT_EQ(p, (DrawPoint{60, 0}));
    ASSERT_TRUE(d.cd.EntryPoint({-10, -10}, {10, 10}, p));   // through the corner
    EXPECT_EQ(p, (DrawPoint{0, 0}));
    // The segment climbs only to y = -10, so it never reaches the top edge at 0.
    EXPECT_FALSE(d.cd.EntryPoint({-10, -30}, {30, -10}, p));
    EXPECT_FALSE(d.cd.EntryPoint({10, 10}, {20, 20}, p));   // starts inside
}

TEST(CurveDrawerTest, NoExitPointIsLoggedAndDrawingGoesOn)
{
    // Pixels saturated at the ends of the int range: the crossing has an entry but no exit.
    Drawer d;
    testing::internal::CaptureStderr();
    d.cd.AddPointClipped(3e9, 100 - 3e9);                  // pixel (INT_MAX, INT_MAX)
    d.cd.AddPointClipped(-1073741824.0, 1073741924.0);    // pixel (-2^30, -2^30)
    d.cd.AddPointClipped(50, 50);
    d.cd.PenUp();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("intersect failed!"), std::string::npos) << log;
    // The logged rectangle has inclusive edges: 100 where the drawing rectangle has 101.
    EXPECT_NE(log.find("Rect=0,0,100,100"), std::string::npos) << log;
    const std::vector<std::string> ops = d.Ops();
    ASSERT_EQ(ops.size(), 3u) << d.dc.Dump();
    EXPECT_EQ(ops[0].rfind("MoveTo", 0), 0u);   // the entry, with nothing drawn from it
    EXPECT_EQ(ops[1].rfind("MoveTo", 0), 0u);   // entering again towards (50, 50)
    EXPECT_EQ(ops[2], "PolylineTo 1: 50,50");
}
