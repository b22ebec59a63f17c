// Device-context state, the QPainter back-end's pixels and text metrics, and the recorder.
#include <gtest/gtest.h>

#include "platform/draw/draw_qt.h"
#include "platform/draw/draw_record.h"

namespace {

// Rebuilds the pixel from its three channels, since a QRgb also carries alpha and would not
// compare equal to a Colour.
Colour PixelAt(const QImage& img, int x, int y)
{
    const QRgb p = img.pixel(x, y);
    return MakeColour(qRed(p), qGreen(p), qBlue(p));
}

}

TEST(DrawContextTest, SaveRestoreBringsBackStateAndIgnoresUnmatchedRestore)
{
    RecordingDrawContext dc;
    dc.SetTextColour(MakeColour(1, 2, 3));
    dc.IntersectClip(DrawRect{0, 0, 100, 100});
    dc.Save();
    dc.SetTextColour(0);
    dc.IntersectClip(DrawRect{50, -10, 200, 20});
    dc.SetWindowOrigin(5, 6);
    // The overlap of both rectangles: left 50, top 0, right 100, bottom 20. The origin set after
    // the clip does not shift it.
    EXPECT_EQ(dc.State().clip, (DrawRect{50, 0, 100, 20}));
    dc.Restore();
    EXPECT_EQ(dc.State().textColour, MakeColour(1, 2, 3));
    EXPECT_EQ(dc.State().clip, (DrawRect{0, 0, 100, 100}));
    EXPECT_EQ(dc.State().origin, (DrawPoint{0, 0}));
    // Nothing is saved any more, so these two calls must leave the state alone.
    dc.Restore();
    dc.Restore();
    EXPECT_EQ(dc.State().textColour, MakeColour(1, 2, 3));
}

TEST(DrawContextTest, PointFontHeightIsNegativeCharacterHeightAtDpi)
{
    // The size is in tenths of a point, so the height is size * dpi / 720, here 80 * 96 / 720 =
    // 10.67. The minus sign asks for the character height without internal leading.
    EXPECT_EQ(DrawFont::Point("MS Sans Serif", 80, 96).height, -11);   // 10.67 rounded
    EXPECT_EQ(DrawFont::Point("Arial", 100, 96).height, -13);
    EXPECT_EQ(DrawFont::Point("Arial", 100, 600).height, -83);
    EXPECT_EQ(DrawFont::Point("Arial", 120, 72).height, -12);
}

TEST(DrawContextTest, TextMetricsFollowFontAndAreConsistent)
{
    InfoDrawContext dc(96, 96);
    dc.SetFont(DrawFont::Point("Arial", 100, 96));
    const TextMetrics small = dc.GetTextMetrics();
    EXPECT_EQ(small.height, small.ascent + small.descent);
    // 13 is the character height of this font, 100 * 96 / 720 rounded; what the cell has beyond it
    // is the internal leading.
    EXPECT_EQ(small.internalLeading, small.height - 13);
    EXPECT_GT(small.internalLeading, 0);
    EXPECT_GT(small.aveCharWidth, 3);
    EXPECT_LT(small.aveCharWidth, 10);
    dc.SetFont(DrawFont::Point("Arial", 100, 192));
    const TextMetrics big = dc.GetTextMetrics();
    // The doubled resolution gives 26.67, rounded to 27, which is not exactly twice 13; the
    // tolerance covers such rounding.
    EXPECT_NEAR(big.height, 2 * small.height, 2);
    EXPECT_GT(dc.GetTextExtent("Hello").cx, 2 * dc.GetTextExtent("Hi").cx);

    // A positive height asks for the cell height.
    DrawFont cell = DrawFont::Point("Arial", 100, 96);
    cell.height = small.height;
    dc.SetFont(cell);
    EXPECT_NEAR(dc.GetTextMetrics().height, small.height, 1);
}

TEST(DrawContextTest, ImageBackEndFillsRectanglesDrawsLinesAndHonoursOrigin)
{
    ImageDrawContext dc(40, 30, 96, 96, MakeColour(192, 192, 192));
    dc.FillRect(DrawRect{2, 3, 6, 5}, MakeColour(255, 0, 0));
    dc.SetPen(DrawPen::Make(MakeColour(0, 0, 255)));
    dc.MoveTo(10, 20);
    dc.LineTo(30, 20);
    dc.SetWindowOrigin(-1, 0);   // logical (0, 0) is device (1, 0)
    dc.FillRect(DrawRect{0, 0, 1, 1}, 0);
    const QImage& img = dc.Finish();
    EXPECT_EQ(PixelAt(img, 2, 3), MakeColour(255, 0, 0));
    EXPECT_EQ(PixelAt(img, 5, 4), MakeColour(255, 0, 0));
    // Right and bottom edges lie outside a rectangle: 2 to 6 by 3 to 5 fills columns 2 to 5 and
    // rows 3 and 4.
    EXPECT_EQ(PixelAt(img, 6, 4), MakeColour(192, 192, 192));
    EXPECT_EQ(PixelAt(img, 5, 5), MakeColour(192, 192, 192));
    EXPECT_EQ(PixelAt(img, 15, 20), MakeColour(0, 0, 255));
    EXPECT_EQ(PixelAt(img, 15, 21), MakeColour(192, 192, 192));
    EXPECT_EQ(PixelAt(img, 1, 0), MakeColour(0, 0, 0));
    // Would be black if the origin were ignored, as the last rectangle was drawn at logical (0,
    // 0).
    EXPECT_EQ(PixelAt(img, 0, 0), MakeColour(192, 192, 192));
}

TEST(DrawContextTest, ClipKeepsDrawingInsideAndRestoreLiftsIt)
{
    ImageDrawContext dc(20, 20, 96, 96, 0xFFFFFF);
    dc.Save();
    dc.IntersectClip(DrawRect{5, 5, 10, 10});
    dc.FillRect(DrawRect{0, 0, 20, 20}, 0);
    dc.Restore();
    // Lies wholly outside the earlier clip, so it shows up only if Restore has lifted that clip.
    dc.FillRect(DrawRect{0, 0, 2, 2}, MakeColour(0, 255, 0));
    const QImage& img = dc.Finish();
    EXPECT_EQ(PixelAt(img, 7, 7), 0u);
    EXPECT_EQ(PixelAt(img, 4, 7), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(img, 10, 7), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(img, 1, 1), MakeColour(0, 255, 0));
}

TEST(DrawContextTest, NotXorTwiceLeavesTheImageAsItWas)
{
    ImageDrawContext dc(20, 20, 96, 96, MakeColour(192, 192, 192));
    dc.FillRect(DrawRect{0, 0, 10, 20}, MakeColour(192, 0, 0));
    dc.SetRasterOp(RasterOp::NotXorPen);
    dc.SetPen(DrawPen::Make(0));
    dc.MoveTo(0, 10);
    dc.LineTo(19, 10);
    QImage once = dc.Finish().copy();
    // Shows that one pass does change the pixel; without this, a line that drew nothing would pass
    // the check for two passes below.
    EXPECT_NE(PixelAt(once, 5, 10), MakeColour(192, 0, 0));

    ImageDrawContext again(20, 20, 96, 96, MakeColour(192, 192, 192));
    again.FillRect(DrawRect{0, 0, 10, 20}, MakeColour(192, 0, 0));
    again.SetRasterOp(RasterOp::NotXorPen);
    again.SetPen(DrawPen::Make(0));
    // Each round begins with MoveTo so that both lines cover the same pixels; a pixel drawn only
    // once would stay changed.
    for (int k = 0; k < 2; ++k) {
        again.MoveTo(0, 10);
        again.LineTo(19, 10);
    }
    const QImage& twice = again.Finish();
    EXPECT_EQ(PixelAt(twice, 5, 10), MakeColour(192, 0, 0));
    EXPECT_EQ(PixelAt(twice, 15, 10), MakeColour(192, 192, 192));
}

TEST(DrawContextTest, RotatedTextTopAlignedGoesRightOfItsReference)
{
    ImageDrawContext dc(60, 100, 96, 96, 0xFFFFFF);
    DrawFont f = DrawFont::Point("Arial", 140, 96);
    // The angle is in tenths of a degree, so the text is turned by 90 degrees and runs up the
    // image.
    f.escapement = 900;
    dc.SetFont(f);
    dc.SetBackMode(BackMode::Transparent);
    // Centring now works along the vertical, which puts ink both above and below y = 50. The top
    // of the letters faces left, so top alignment keeps the ink to the right of x = 10.
    dc.SetTextAlign(TA_Center | TA_Top);
    dc.TextOut(10, 50, "HHHH");
    const QImage& img = dc.Finish();
    int left = 0, right = 0, above = 0, below = 0;
    // Only pixels darker than mid-grey count as ink, so a faint smoothed edge left of the
    // reference does not fail the test.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                (x < 10 ? left : right)++;
                (y < 50 ? above : below)++;
            }
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 20);
    EXPECT_GT(above, 5);
    EXPECT_GT(below, 5);
}

TEST(DrawContextTest, RecorderKeepsCallsWithArgumentsAndState)
{
    RecordingDrawContext dc;
    dc.SetPen(DrawPen::Make(MakeColour(192, 0, 0), 2));
    dc.MoveTo(1, 2);
    const DrawPoint pts[] = {{3, 4}, {5, 6}};
    dc.PolylineTo(pts, 2);
    dc.SetTextAlign(TA_Center | TA_Bottom);
    const DrawRect clip{0, 0, 9, 9};
    dc.TextOut(7, 8, "ab", &clip);
    dc.GetTextExtent("ab");
    // State changes such as SetPen and SetTextAlign are recorded too, while GetTextExtent is a
    // query and adds no call. The indexes below depend on this: 2 is PolylineTo and 4 is TextOut.
    ASSERT_EQ(dc.Calls().size(), 5u);
    EXPECT_EQ(dc.Calls()[2].ToString(), "PolylineTo 2: 3,4 5,6");
    // A recorded call carries the pen in force when it was made, so a test need not search back
    // for the SetPen.
    EXPECT_EQ(dc.Calls()[2].pen.colour, MakeColour(192, 0, 0));
    EXPECT_EQ(dc.Calls()[4].ToString(), "TextOut 7,8,0,0,9,9 'ab'");
    // PolylineTo moves the current position to its last point, and TextOut leaves it there.
    EXPECT_EQ(dc.State().position, (DrawPoint{5, 6}));
    EXPECT_EQ(dc.Texts(), std::vector<std::string>{"ab"});
    EXPECT_EQ(dc.Count(DrawOp::PolylineTo), 1);
}

TEST(DrawContextTest, PainterTransformOfTheCallerStaysUnderTheOrigin)
{
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.translate(10, 5);
    QtDrawContext dc(&painter, 96, 96);
    dc.SetWindowOrigin(2, 0);
    dc.FillRect(DrawRect{2, 0, 3, 1}, 0);   // logical (2, 0) is (0, 0) under the caller's shift
    // Ends the painting before the pixels are read. The context still points to this painter, so
    // nothing may be drawn through it afterwards.
    painter.end();
    EXPECT_EQ(PixelAt(img, 10, 5), 0u);
    // The rectangle would land here if the window origin were lost; if the caller's shift were
    // lost, (10, 5) would stay white.
    EXPECT_EQ(PixelAt(img, 12, 5), 0xFFFFFFu);
}
