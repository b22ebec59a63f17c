// Floating plot boxes: their texts, placement with scroll bars, scrolling, dragging, showing,
// and drawing onto a printer-sized device.
#include <gtest/gtest.h>

#include "app/graph/plotobj.h"
#include "graph_support.h"
#include "platform/draw/draw_record.h"

namespace {

// Legend and parameter boxes are exercised without real windows. Boxes with a null parent are
// driven directly through Place, Paint, Scroll and DrawOnto, and the recorded calls are checked.
// Boxes with a FakeParent get a FakeWindow from it, which reports creation, placement, repainting
// and destruction back to the parent's counters. The window keeps a plain pointer to that parent
// and uses it even in its destructor, so a parent must be declared before its boxes.
struct FakeWindow;

struct FakeParent : PlotObjParent {
    DrawSize size{600, 400};
    int created = 0;
    int destroyed = 0;
    int moved = 0;
    // Keeps each placement in order, so a test can tell how often a box was placed.
    std::vector<PlotObjPlacement> applied;
    int repaints = 0;
    // The 96 dpi context on which the fake windows let their boxes measure text.
    RecordingDrawContext screen{96, 96};

    DrawSize ClientSize() override { return size; }
    std::unique_ptr<PlotObjWindow> CreateBoxWindow(PlotObj&) override;
    void BoxMoved(PlotObj&) override { ++moved; }
};

struct FakeWindow : PlotObjWindow {
    FakeParent* p;
    explicit FakeWindow(FakeParent* p) : p(p) { ++p->created; }
    ~FakeWindow() override { ++p->destroyed; }
    DrawContext* MeasureContext() override { return &p->screen; }
    PlotObjMetrics Metrics() override { return PlotObjMetrics(); }
    void Apply(const PlotObjPlacement& placement) override { p->applied.push_back(placement); }
    void Repaint() override { ++p->repaints; }
};

// Defined outside the class because make_unique needs FakeWindow complete, and FakeWindow in turn
// uses FakeParent's members.
std::unique_ptr<PlotObjWindow> FakeParent::CreateBoxWindow(PlotObj&) { return std::make_unique<FakeWindow>(this); }

void AddNamedCurves(Plot& plot, int n)
{
    for (int i = 0; i < n; ++i) {
        // The curves carry no data, as a legend needs just name, colour and dash.
        Plot::Curve c;
        c.name = "curve" + std::to_string(i);
        // Colours repeat after seven curves, so curve7 looks like curve0 in colour while its dash
        // number goes on rising.
        c.colour = Plot::Colours[i % 7];
        c.dash = i;
        plot.AddCurve(std::move(c));
    }
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string out;
    // The bar after each text makes both the order and the borders between texts visible in one
    // string.
    for (const std::string& t : texts)
        out += t + "|";
    return out;
}

}

TEST(PlotObjTest, BoxesWithoutContentSayWhy)
{
    Plot plot;
    Plot::Legend legend(nullptr, &plot);
    PlotParams params(nullptr);
    // With false the parameter passed along is not shown, and the box falls back to its message.
    params.SetParameters(false, {{"k", 1, 2}});
    for (PlotObj* box : {static_cast<PlotObj*>(&legend), static_cast<PlotObj*>(&params)}) {
        RecordingDrawContext dc;
        box->Place(&dc, DrawSize{600, 400}, PlotObjMetrics());
        box->Paint(&dc, DrawRect{0, 0, 200, 100}, 0, 0, PlotObjMetrics());
        EXPECT_EQ(dc.Texts().size(), 1u);
    }
    RecordingDrawContext a, b;
    legend.Paint(&a, DrawRect{0, 0, 200, 100}, 0, 0, PlotObjMetrics());
    params.Paint(&b, DrawRect{0, 0, 200, 100}, 0, 0, PlotObjMetrics());
    EXPECT_EQ(a.Texts(), std::vector<std::string>{"No legend"});
    EXPECT_EQ(b.Texts(), std::vector<std::string>{"No parameters"});
    EXPECT_EQ(legend.background, MakeColour(240, 240, 255));
    EXPECT_EQ(params.background, MakeColour(255, 255, 240));
    // Centres are fractions of the client area, so the two boxes start on opposite sides.
    EXPECT_FLOAT_EQ(legend.centreX, 0.3f);
    EXPECT_FLOAT_EQ(params.centreX, 0.7f);
}

TEST(PlotObjTest, ParametersShowTheirRangeOverTheRuns)
{
    PlotParams params(nullptr);
    // Each entry is a name with its lowest and highest value. Equal bounds, as for n, print one
    // number; a lowest above the highest, as for unused, marks a parameter without values and gets
    // no row.
    params.SetParameters(true, {{"k", 0.1, 0.5}, {"n", 3, 3}, {"unused", 1, 0}, {"tiny", 0.000123, 1234567}});
    RecordingDrawContext dc;
    params.Place(&dc, DrawSize{900, 400}, PlotObjMetrics());
    params.Paint(&dc, DrawRect{0, 0, 300, 200}, 0, 0, PlotObjMetrics());
    EXPECT_EQ(Joined(dc.Texts()), "k| = 0.1...0.5|n| = 3|tiny| = 1.23e-4...1.23457e+6|");
    EXPECT_EQ(params.RowCount(), 3);
    // Values line up after the widest name.
    const auto texts = dc.Calls(DrawOp::TextOut);
    // Texts alternate between name and value, so 1 and 3 are the values of k and n.
    EXPECT_EQ(texts[1].args[0], texts[3].args[0]);
    EXPECT_GT(texts[1].args[0], texts[0].args[0]);
}

TEST(PlotObjTest, LegendRowsDrawALineSampleAndTheName)
{
    Plot plot;
    // PS_Dashes lets the dash numbers count: curve0 with dash 0 stays solid, curve1 with dash 1
    // gets a pattern.
    plot.style = PS_Colours | PS_Dashes | PS_Lines;
    AddNamedCurves(plot, 2);
    Plot::Legend legend(nullptr, &plot);
    RecordingDrawContext dc;
    legend.Place(&dc, DrawSize{600, 400}, PlotObjMetrics());
    dc.Clear();
    legend.Paint(&dc, DrawRect{0, 0, 300, 100}, 0, 0, PlotObjMetrics());
    EXPECT_EQ(dc.Texts(), (std::vector<std::string>{"curve0", "curve1"}));
    const auto lines = dc.Calls(DrawOp::LineTo);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].args[0], 4 + 48);   // frame + half an inch at 96 dpi
    EXPECT_EQ(lines[1].pen.colour, Plot::Colours[1]);
    EXPECT_EQ(lines[1].pen.style, DrawPen::User);
    EXPECT_EQ(lines[0].pen.style, DrawPen::Solid);
    const auto texts = dc.Calls(DrawOp::TextOut);
    // The name starts at 56: frame, line sample and a gap of 4.
    EXPECT_EQ(texts[0].args[0], 4 + 48 + 4);
    EXPECT_EQ(texts[1].args[1] - texts[0].args[1], legend.rowHeight);
}

TEST(PlotObjTest, TallLegendScrollsByRowsAndKeepsItsFraction)
{
    Plot plot;
    AddNamedCurves(plot, 60);
    Plot::Legend legend(nullptr, &plot);
    RecordingDrawContext dc;
    const PlotObjMetrics m;
    const PlotObjPlacement p = legend.Place(&dc, DrawSize{600, 400}, m);
    EXPECT_TRUE(p.vScroll);
    EXPECT_FALSE(p.hScroll);
    EXPECT_EQ(p.visible.cy, 300);
    EXPECT_EQ(p.window.Height(), 300 + 2);
    // The window is wider than its content by a one-pixel border on both sides and 16 for the
    // vertical bar.
    EXPECT_EQ(p.window.Width(), legend.content.cx + 2 + 16);
    // The bar's range includes its maximum. With content 1000 high it is 0 to 999, and a page of
    // 300 makes 700 the last position, the content - 300 that Scroll stops at below.
    EXPECT_EQ(p.v.max, legend.content.cy - 1);
    EXPECT_EQ(p.v.page, 300);
    EXPECT_EQ((p.window.left + p.window.right) / 2, 180);   // 0.3 of 600
    EXPECT_EQ(p.window.top + p.window.Height() / 2, 200);

    const int pos = legend.Scroll(true, PlotObjScroll::LineForward, 0, 0, 300);
    EXPECT_EQ(pos, legend.rowHeight);
    // The position is stored as a fraction of the scrollable distance: 0 is the top, 1 the end.
    EXPECT_FLOAT_EQ(legend.scrollY, float(pos) / (legend.content.cy - 300));
    // The position passed in lies far beyond the end and is brought back to the last valid one.
    EXPECT_EQ(legend.Scroll(true, PlotObjScroll::PageForward, 100000, 0, 300), legend.content.cy - 300);
    EXPECT_FLOAT_EQ(legend.scrollY, 1.0f);
    EXPECT_EQ(legend.Scroll(true, PlotObjScroll::Track, 0, 0, 300), 0);
    EXPECT_FLOAT_EQ(legend.scrollY, 0.0f);

    // Painting a scrolled box draws the rows that meet the update rectangle.
    dc.Clear();
    legend.Paint(&dc, DrawRect{0, 0, 200, 300}, 0, legend.rowHeight * 10, m);
    ASSERT_FALSE(dc.Texts().empty());
    // Rows begin below the frame, so after scrolling by ten row heights the lowest pixels of row 9
    // are still in view, and that row must be drawn too.
    EXPECT_EQ(dc.Texts().front(), "curve9");
}

TEST(PlotObjTest, DraggedPartlyOutsideClampsTheFractions)
{
    FakeParent parent;
    PlotParams params(&parent);
    // The centre is (-60, 425), which in 600 by 400 gives -0.1 and 1.06; both are limited to 0..1.
    params.Dragged(DrawRect{-100, 350, -20, 500}, parent.size);
    EXPECT_FLOAT_EQ(params.centreX, 0.0f);
    EXPECT_FLOAT_EQ(params.centreY, 1.0f);
    // Centre (150, 120) gives 150 / 600 = 0.25 and 120 / 400 = 0.3.
    params.Dragged(DrawRect{100, 100, 200, 140}, parent.size);
    EXPECT_FLOAT_EQ(params.centreX, 0.25f);
    EXPECT_FLOAT_EQ(params.centreY, 0.3f);
    // The parent is told of each drag, whether or not the fractions were limited.
    EXPECT_EQ(parent.moved, 2);
}

TEST(PlotObjTest, ShowCreatesAndHideDestroysTheWindowOnce)
{
    FakeParent parent;
    Plot plot;
    Plot::Legend legend(&parent, &plot);
    legend.Show(true);
    // Showing a visible box changes nothing: no second window and no second placement.
    legend.Show(true);
    EXPECT_EQ(parent.created, 1);
    ASSERT_EQ(parent.applied.size(), 1u);
    legend.Refresh(true);
    EXPECT_EQ(parent.applied.size(), 2u);
    EXPECT_EQ(parent.repaints, 1);
    legend.Show(false);
    legend.Show(false);
    EXPECT_EQ(parent.destroyed, 1);
    // A hidden box has no window left to repaint, so Refresh must do without one.
    legend.Refresh(false);
    EXPECT_EQ(parent.repaints, 1);
}

TEST(PlotObjTest, DrawOntoAPrinterScalesFramesAndKeepsScreenSizes)
{
    Plot plot;
    AddNamedCurves(plot, 3);
    Plot::Legend legend(nullptr, &plot);
    RecordingDrawContext screen(96, 96);
    legend.Place(&screen, DrawSize{600, 400}, PlotObjMetrics());
    const DrawSize screenContent = legend.content;

    RecordingDrawContext printer(600, 600);
    const DrawRect area{100, 100, 4900, 6500};
    legend.DrawOnto(&printer, area, &screen);
    // Drawing on the printer measures at 600 dpi, yet the sizes the screen box relies on must be
    // the same afterwards.
    EXPECT_EQ(legend.content, screenContent);
    EXPECT_EQ(printer.Texts(), (std::vector<std::string>{"curve0", "curve1", "curve2"}));
    const auto rects = printer.Calls(DrawOp::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    const int left = rects[0].args[0], top = rects[0].args[1], right = rects[0].args[2], bottom = rects[0].args[3];
    // The box keeps its fractions within the printed area: 100 + 0.3 * 4800 = 1540 across and 100
    // + 0.5 * 6400 = 3300 down, give or take a pixel of rounding.
    EXPECT_NEAR((left + right) / 2.0, 100 + 0.3 * 4800, 1);
    EXPECT_NEAR((top + bottom) / 2.0, 100 + 0.5 * 6400, 1);
    const auto texts = printer.Calls(DrawOp::TextOut);
    // One pixel of outline, 25 of frame, 300 for half an inch of sample and 30 of gap put the name
    // at left + 356.
    EXPECT_EQ(texts[0].args[0], left + 1 + 25 + 300 + 30);   // frame 4 * 600 / 96, sample, gap
    EXPECT_EQ(rects[0].brush.colour, MakeColour(240, 240, 255));
    EXPECT_EQ(printer.Count(DrawOp::Save), printer.Count(DrawOp::Restore));
}
