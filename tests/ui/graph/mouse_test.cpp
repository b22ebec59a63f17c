// Graph page mouse: readout values and marker, zoom band and Zoom Out, initial conditions.
#include <QtTest/QTest>

#include "app/graph/readout.h"
#include "graphwin_fixture.h"
#include "ui/resource.h"
#include "ui/controls/toolbarex.h"
#include "platform/draw/draw_qt.h"

using namespace graphwin_test;

namespace {

// A run of this plots x', x and y against TIME, so they are y variables 0, 1 and 2 and variable
// buttons 0, 1 and 2 in the tests below.
const char* const Decay = "METHOD RK4\nSTOPTIME = 10\nDT = 0.02\nx' = -x\nINIT x = 1\ny = 1 - x\n";
// Both x and y have an initial value, so a point in the x-y plane can set the two of them.
const char* const Circle = "METHOD RK4\nSTOPTIME = 1\nDT = 0.1\nx' = y\ny' = -x\nINIT x = 1\nINIT y = 0\n";

// Gives an axis a fixed range, which also ends its automatic scaling. Axis 0 is x, 1 the left y
// axis and 2 the right one. AxisScale takes the divisions first, unlike the arguments here.
void Fix(COutputView& v, int axis, double lo, double hi, int div, bool log = false)
{
    PlotAxis& a = v.GetPlot().Axis(axis);
    a.logarithmic = log;
    a.SetScale(AxisScale{div, lo, hi});
}

QPoint At(int x, int y) { return QPoint(x, y); }

// The page laid out at its current size.
const DrawRect& Laid(CGraphPageWnd* page)
{
    // Scales are refreshed before rendering, because the tick labels they give decide how much
    // room is left for the data. The result refers to the plot's own rectangle, so callers that
    // lay out again should copy it.
    page->Page().Refresh(COutputView::RefreshScales);
    page->Render();
    return page->Page().GetPlot().DataRect();
}

class MouseTest : public GraphWinTest {
protected:
    CGraphPageWnd* RunDecay()
    {
        GraphDoc* d = Doc(Decay);
        // An expectation and not an assertion, since ASSERT_TRUE cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(d->StartSingleRun());
        Settle();
        // The run itself opened this window, so it is there only after Settle.
        window = d->Window(0);
        doc = d;
        return window->CurrentPage();
    }
    // The page resized until pixels left .. right - 1 of its data span exactly n.
    DrawRect Span(CGraphPageWnd* page, int n)
    {
        page->resize(600, 400);
        DrawRect d = Laid(page);
        // The margins beside the data are taken as fixed, so the page changes by the missing
        // pixels. If a width of 600 gives a span of 540 and n is 500, the page becomes 560 wide.
        // The expectation below catches margins that changed with the new size.
        page->resize(600 + n - (d.right - 1 - d.left), 400);
        d = Laid(page);
        EXPECT_EQ(d.right - 1 - d.left, n);
        return d;
    }
    GraphDoc* doc = nullptr;
    COutputFrame* window = nullptr;
};

}

TEST_F(MouseTest, ReadoutColumnsReadTheAxisBoundsLinearAndLogarithmic)
{
    CGraphPageWnd* page = RunDecay();
    COutputView& v = page->Page();
    window->Tab()->OnCommand(ID_READOUT);
    ASSERT_TRUE(v.Readout());
    struct Case {
        bool log;
        double lo, hi;
    } cases[] = {{false, 0, 10}, {true, 1, 100}, {true, 0.5, 2000}};
    for (const Case& c : cases) {
        Fix(v, 0, c.lo, c.hi, 10, c.log);
        Fix(v, 1, -1, 1, 4);
        const DrawRect d = Laid(page);
        const int mid = (d.top + d.bottom) / 2;
        QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, At(d.left, mid));
        // The first data pixel reads the lower bound itself, on a logarithmic axis too.
        EXPECT_FLOAT_EQ(v.readoutX, static_cast<float>(c.lo));
        // The right and bottom edges of the data rectangle are exclusive, so the last data pixel
        // is right - 1 and must read the upper bound.
        QTest::mouseMove(page, At(d.right - 1, mid));
        EXPECT_FLOAT_EQ(v.readoutX, static_cast<float>(c.hi));
        QTest::mouseMove(page, At(d.right - 1, d.top));
        // Pixel rows grow downwards while values grow upwards, so the top row reads the maximum.
        EXPECT_FLOAT_EQ(v.readoutY, 1.0f);
        QTest::mouseMove(page, At(d.right - 1, d.bottom - 1));
        EXPECT_FLOAT_EQ(v.readoutY, -1.0f);
        // Outside the data the pointer is held at its edge.
        QTest::mouseMove(page, At(d.right + 40, d.bottom + 40));
        EXPECT_FLOAT_EQ(v.readoutX, static_cast<float>(c.hi));
        // Releasing the button must also give up the mouse capture.
        QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, At(d.right - 1, d.bottom - 1));
        EXPECT_FALSE(page->Capturing());
    }
}

TEST_F(MouseTest, RightAxisReadsAtTheLeftValuesHeightOnItsOwnScale)
{
    CGraphPageWnd* page = RunDecay();
    COutputView& v = page->Page();
    std::vector<YVarID> ys = v.YVariables();
    // The order is x', x, y, so index 2 is y; the other two stay on the left axis.
    ys[2].right = true;   // y on the right axis
    v.SetYVariables(ys);
    v.SetReadout(true);
    struct Case {
        bool log;
        double lo, hi;
        const char* top;
        const char* bottom;
    } cases[] = {{false, 0, 100, "100", "0"}, {true, 1, 1000, "1000", "1"}};
    for (const Case& c : cases) {
        Fix(v, 0, 0, 10, 10);
        Fix(v, 1, -1, 1, 4);
        Fix(v, 2, c.lo, c.hi, 3, c.log);
        const DrawRect d = Laid(page);
        Readout& r = page->GetReadout();
        // Track is called directly, without mouse events. Both values come from the same pixel
        // row: in the first case the top row reads 1 on the left axis and 100 on the right.
        r.Track(DrawPoint{d.left, d.top});
        EXPECT_EQ(r.TextAt(Readout::Left).value, "1");
        EXPECT_EQ(r.TextAt(Readout::Right).value, c.top);
        r.Track(DrawPoint{d.left, d.bottom - 1});
        EXPECT_EQ(r.TextAt(Readout::Left).value, "-1");
        EXPECT_EQ(r.TextAt(Readout::Right).value, c.bottom);
    }
    // Only right-axis variables: x and one right value, no left entry.
    for (YVarID& y : ys)
        y.right = true;
    v.SetYVariables(ys);
    const DrawRect d = Laid(page);
    Readout& r = page->GetReadout();
    // Drops what the readout kept from the earlier arrangement of variables before tracking again.
    r.Reset();
    r.Track(DrawPoint{d.left, d.top});
    EXPECT_TRUE(r.TextAt(Readout::Left).value.empty());
    // Axis 2 still has the scale of the last case, logarithmic from 1 to 1000.
    EXPECT_EQ(r.TextAt(Readout::Right).value, "1000");
}

TEST_F(MouseTest, ReadoutTextsNamesQuestionMarksAndWidths)
{
    CGraphPageWnd* page = RunDecay();
    COutputView& v = page->Page();
    v.SetReadout(true);
    Fix(v, 0, 0, 10, 10);
    Fix(v, 1, -1, 1, 4);
    DrawRect d = Laid(page);
    QImage area(600, 20, QImage::Format_RGB32);
    // An off-screen image is enough to paint and measure the texts. Font and resolution are fixed,
    // so widths can be compared between calls.
    QPainter p(&area);
    QtDrawContext dc(&p, 96, 96);
    dc.SetFont(GraphTextFont(96));
    Readout& r = page->GetReadout();

    r.Track(DrawPoint{d.left, d.top});
    r.PaintText(&dc);
    EXPECT_EQ(r.TextAt(Readout::X).name, "TIME = ");
    EXPECT_EQ(r.TextAt(Readout::Left).name, "x' = ");
    EXPECT_TRUE(r.TextAt(Readout::Period).name.empty());
    const int narrow = r.TextAt(Readout::X).valueWidth;
    const int leftPos = r.TextAt(Readout::Left).namePos;
    // A third of the way along 0 to 10 reads about 3.33, which needs more room than the "0" at the
    // left edge.
    r.Track(DrawPoint{d.left + (d.right - d.left) / 3, d.top});   // a wider x value
    r.PaintText(&dc);
    const int wide = r.TextAt(Readout::X).valueWidth;
    EXPECT_GT(wide, narrow);
    EXPECT_GT(r.TextAt(Readout::Left).namePos, leftPos);
    const int movedPos = r.TextAt(Readout::Left).namePos;
    r.Track(DrawPoint{d.left, d.top});   // narrower again: nothing moves
    r.PaintText(&dc);
    // A value's width grows but does not shrink back, so the texts after it do not jump about
    // while the pointer moves.
    EXPECT_EQ(r.TextAt(Readout::X).valueWidth, wide);
    EXPECT_EQ(r.TextAt(Readout::Left).namePos, movedPos);

    // FFT: frequency and period.
    v.SetFft(true);
    // Set after the switch to FFT, so the range applies to the frequency axis.
    Fix(v, 0, 0, 4, 4);
    d = Laid(page);
    r.Track(DrawPoint{d.right - 1, d.top});
    r.PaintText(&dc);
    EXPECT_EQ(r.TextAt(Readout::X).name, "Freq = ");
    EXPECT_EQ(r.TextAt(Readout::Period).name, "Period = ");
    EXPECT_EQ(r.TextAt(Readout::X).value, "4");
    // The period is the reciprocal of the frequency: 1 / 4 = 0.25.
    EXPECT_EQ(r.TextAt(Readout::Period).value, "0.25");
}

TEST_F(MouseTest, AxisWithoutDivisionsReadsQuestionMarkAndPlacesNoMarker)
{
    GraphDoc* d = Doc(Decay);
    COutputFrame* w = d->NewWindow();
    CGraphPageWnd* page = w->CurrentPage();
    COutputView& v = page->Page();
    // The page has a variable but no run, so its automatic axes find no data and get no divisions
    // to read a value from.
    v.SetYVariables({YVarID(new SymID(d->Sym("x")))});
    v.SetReadout(true);
    Laid(page);   // no runs: automatic axes without data
    Readout& r = page->GetReadout();
    r.UpdateValueTexts();
    EXPECT_EQ(r.TextAt(Readout::X).value, "?");
    EXPECT_EQ(r.TextAt(Readout::Left).value, "?");
    r.Reset();
    // Two renderings with no marker must be equal.
    const QImage before = page->Render();
    EXPECT_FALSE(r.MarkerShown());
    EXPECT_EQ(before, page->Render());
}

TEST_F(MouseTest, MarkerDrawnTwiceRestoresThePixels)
{
    CGraphPageWnd* page = RunDecay();
    COutputView& v = page->Page();
    Fix(v, 0, 0, 10, 10);
    Fix(v, 1, -1, 1, 4);
    const DrawRect d = Laid(page);
    QImage img = page->Render();
    // A deep copy, so that painting on img leaves it unchanged.
    const QImage original = img.copy();
    Readout& r = page->GetReadout();
    r.Track(DrawPoint{(d.left + d.right) / 2, (d.top + d.bottom) / 2});
    {
        // The painter lives in its own block: it must have finished before the image is compared.
        QPainter p(&img);
        QtDrawContext dc(&p, 96, 96);
        r.DrawMarker(&dc);
    }
    EXPECT_NE(img, original);
    {
        QPainter p(&img);
        QtDrawContext dc(&p, 96, 96);
        // Drawing the marker at the same place again takes it away, so the page need not be
        // rendered anew to move it.
        r.DrawMarker(&dc);
    }
    EXPECT_EQ(img, original);
    // After a zoom the marker comes back on the same data point.
    const float x = v.readoutX;
    // Doubling the range moves the point: x is about 5, halfway along 0 to 10 but only a quarter
    // of the way along 0 to 20.
    Fix(v, 0, 0, 20, 10);
    Laid(page);
    // Makes the readout place its marker again from the kept data values and the new scale.
    r.Reset();
    // Only the marker's position is wanted here, so it is drawn to a context without an image.
    InfoDrawContext info(96, 96);
    r.DrawMarker(&info);
    EXPECT_TRUE(r.MarkerShown());
    // One pixel of tolerance covers the rounding to whole pixels.
    EXPECT_NEAR(r.MarkerPos().x, d.left + (x / 20.0) * (d.right - 1 - d.left), 1.0);
}

TEST_F(MouseTest, ZoomBandWithAndWithoutCtrl)
{
    CGraphPageWnd* page = RunDecay();
    COutputView& v = page->Page();
    struct Case {
        Qt::KeyboardModifiers mods;
        // The band covers 2 to 5 in both cases. Ctrl keeps the 10 divisions; without it they are
        // chosen anew, 6 steps of 0.5.
        int divisions;
    } cases[] = {{Qt::ControlModifier, 10}, {Qt::NoModifier, 6}};
    for (const Case& c : cases) {
        // Repeated for each case because the zoom before it changed the range.
        Fix(v, 0, 0, 10, 10);
        // With 500 pixels for 0 to 10 a pixel is worth 0.02, so the offsets 100 and 250 used below
        // stand for 2 and 5.
        const DrawRect d = Span(page, 500);
        // The stack still holds the entries of earlier cases, so only its growth is checked.
        const size_t before = v.Stack(COutputView::NormalMode).size();
        const int y0 = d.top + 20, y1 = d.bottom - 20;
        QTest::mousePress(page, Qt::LeftButton, c.mods, At(d.left + 100, y0));
        EXPECT_TRUE(page->Capturing());
        QTest::mouseMove(page, At(d.left + 250, y1));
        // A press alone only captures the mouse; the band starts once the pointer has moved far
        // enough.
        EXPECT_TRUE(page->BandStarted());
        QTest::mouseRelease(page, Qt::LeftButton, c.mods, At(d.left + 250, y1));
        const AxisScale s = v.GetPlot().Axis(0).GetScale();
        EXPECT_NEAR(s.min, 2, 1e-9);
        EXPECT_NEAR(s.max, 5, 1e-9);
        EXPECT_EQ(s.divisions, c.divisions);
        EXPECT_EQ(v.Stack(COutputView::NormalMode).size(), before + 1);
        // The right axis shows nothing: it has no divisions and stays automatic.
        EXPECT_TRUE(v.GetPlot().Axis(2).automatic);
        EXPECT_TRUE(window->Tab()->Action(ID_ZOOM_OUT)->isEnabled());
    }
}

TEST_F(MouseTest, ClicksAndEmptyZoomsLeaveTheStack)
{
    CGraphPageWnd* page = RunDecay();
    COutputView& v = page->Page();
    Fix(v, 0, 0, 10, 10);
    const DrawRect d = Span(page, 500);
    const size_t before = v.Stack(COutputView::NormalMode).size();
    const QPoint p = At(d.left + 100, d.top + 50);
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, p);
    // Three pixels each way is still a click, so no band starts and the release must not zoom.
    QTest::mouseMove(page, p + QPoint(3, 3));   // within the drag threshold
    EXPECT_FALSE(page->BandStarted());
    QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, p + QPoint(3, 3));
    EXPECT_EQ(v.Stack(COutputView::NormalMode).size(), before);
    EXPECT_EQ(v.GetPlot().Axis(0).GetScale().max, 10);
    // Escape ends a band without zooming.
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseMove(page, p + QPoint(60, 60));
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_FALSE(page->Capturing());
    // The button is still down after Escape, so its release arrives later and must not zoom
    // either.
    QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, p + QPoint(60, 60));
    EXPECT_EQ(v.Stack(COutputView::NormalMode).size(), before);
    // No axis with divisions: nothing changes, the stack is as it was.
    GraphDoc* empty = Doc(Decay);
    CGraphPageWnd* blank = empty->NewWindow()->CurrentPage();
    const DrawRect bd = Laid(blank);
    const size_t b = blank->Page().Stack(COutputView::NormalMode).size();
    // Zoom returns false when no axis has divisions, and it must not push an entry in that case.
    EXPECT_FALSE(blank->Page().Zoom(DrawRect{bd.left + 10, bd.top + 10, bd.left + 90, bd.top + 90}, true));
    EXPECT_EQ(blank->Page().Stack(COutputView::NormalMode).size(), b);
}

TEST_F(MouseTest, CtrlZoomOutReturnsToTheOldestEntry)
{
    CGraphPageWnd* page = RunDecay();
    COutputView& v = page->Page();
    Fix(v, 0, 0, 10, 10);
    const DrawRect d = Span(page, 500);
    for (int i = 0; i < 2; ++i) {
        // The second pass drags over the same pixels of a narrower range: the first zoom gives 2
        // to 8, the second about 3.2 to 6.8.
        QTest::mousePress(page, Qt::LeftButton, Qt::ControlModifier, At(d.left + 100, d.top + 10));
        QTest::mouseMove(page, At(d.left + 400, d.bottom - 10));
        QTest::mouseRelease(page, Qt::LeftButton, Qt::ControlModifier, At(d.left + 400, d.bottom - 10));
    }
    // One entry was there before the zooms and each zoom added one.
    EXPECT_EQ(v.Stack(COutputView::NormalMode).size(), 3u);
    COutputTab* t = window->Tab();
    // A Ctrl zoom out skips the steps between and empties the stack, so the command is disabled
    // afterwards.
    t->OnCommand(ID_ZOOM_OUT, Qt::ControlModifier);
    EXPECT_TRUE(v.GetPlot().Axis(0).automatic);   // the first entry: automatic axes
    EXPECT_TRUE(v.Stack(COutputView::NormalMode).empty());
    EXPECT_FALSE(t->Action(ID_ZOOM_OUT)->isEnabled());
}

TEST_F(MouseTest, CtrlClickOnTheTickLabelsMakesTheAxesAutomatic)
{
    CGraphPageWnd* page = RunDecay();
    COutputView& v = page->Page();
    Fix(v, 0, 0, 10, 10);
    const DrawRect d = Laid(page);
    const DrawRect& in = v.GetPlot().InnerRect();
    // The clicks below must land between the inner rectangle's edge and the data, where the tick
    // labels are; without that gap they would hit the plot.
    ASSERT_LT(in.left, d.left);
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, At(in.left, (d.top + d.bottom) / 2));
    EXPECT_FALSE(v.GetPlot().Axis(0).automatic);
    QTest::mouseClick(page, Qt::LeftButton, Qt::ControlModifier, At(in.left, (d.top + d.bottom) / 2));
    // The click is on the labels of the left axis, yet the x axis turns automatic as well.
    EXPECT_TRUE(v.GetPlot().Axis(0).automatic);
}

TEST_F(MouseTest, DoubleClicksOutsideTheDataOpenTheAxisSheetPage)
{
    CGraphPageWnd* page = RunDecay();
    const DrawRect d = Laid(page);
    const DrawRect in = page->Page().GetPlot().InnerRect();
    std::vector<int> opened;
    // The hook is static and replaces the real axis sheet, which would otherwise wait for the
    // user.
    CGraphPageWnd::axisSettings = [&](COutputView&, int p) { opened.push_back(p); };
    QTest::mouseDClick(page, Qt::LeftButton, Qt::NoModifier, At(in.left, (d.top + d.bottom) / 2));
    // Near the top left corner, beyond the labels; the column is held at 0 so that the click stays
    // in the window.
    QTest::mouseDClick(page, Qt::LeftButton, Qt::NoModifier, At(in.left - 2 > 0 ? in.left - 2 : 0, 2));
    // Cleared at once, because the hook outlives the test while the vector it refers to does not.
    CGraphPageWnd::axisSettings = nullptr;
    EXPECT_EQ(opened, (std::vector<int>{0, 1}));
}

TEST_F(MouseTest, InitialConditionsFromAPointStartARun)
{
    GraphDoc* d = Doc(Circle);
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    COutputFrame* w = d->Window(0);
    CGraphPageWnd* page = w->CurrentPage();
    COutputView& v = page->Page();
    COutputTab* t = w->Tab();
    // In a time plot picking is unavailable.
    Laid(page);
    EXPECT_FALSE(t->Action(ID_INITIAL_CONDITIONS)->isEnabled());
    EXPECT_FALSE(t->Action(ID_NULLCLINES)->isEnabled());
    // Picking needs a model variable with an initial value on both axes, so TIME gives way to x
    // and y stands alone on the left.
    v.SetXVariable(new SymID(d->Sym("x")));
    v.SetYVariables({YVarID(new SymID(d->Sym("y")))});
    v.Refresh(COutputView::RefreshData);
    Fix(v, 0, -2, 2, 4);
    Fix(v, 1, -2, 2, 4);
    const DrawRect r = Laid(page);
    ASSERT_TRUE(t->Action(ID_INITIAL_CONDITIONS)->isEnabled());
    t->OnCommand(ID_INITIAL_CONDITIONS);
    ASSERT_TRUE(v.InitialConditions());
    // The press is at (-2, 2) and the release at (2, 2). Expecting 2 for x shows that the release
    // point counts, not the press.
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, At(r.left, r.top));
    QTest::mouseMove(page, At(r.right - 1, r.top));
    QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, At(r.right - 1, r.top));
    EXPECT_FLOAT_EQ(static_cast<float>(d->Sym("x")->param()), 2.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(d->Sym("y")->param()), 2.0f);
    // The whole drag asks for one run. The document only counts the request, so no second run
    // starts here.
    EXPECT_EQ(d->runPosts, 1);

    // Locked, FFT: unavailable, and the mode goes off.
    struct Off {
        const char* what;
        // on brings about a state that rules picking out; off takes it back before the next case.
        std::function<void()> on, off;
    } offs[] = {
        {"locked", [&] { w->Window().SetLock(true); }, [&] { w->Window().SetLock(false); }},
        {"fft", [&] { v.SetFft(true); }, [&] { v.SetFft(false); }},
    };
    for (const Off& o : offs) {
        SCOPED_TRACE(o.what);
        o.on();
        // Brings the enabled states of the commands up to date before they are checked.
        w->Window().UpdateButtons();
        EXPECT_FALSE(page->GetReadout().PickInitialConditions(false, d));
        EXPECT_FALSE(t->Action(ID_INITIAL_CONDITIONS)->isEnabled());
        EXPECT_FALSE(v.InitialConditions());
        o.off();
        // The mode went off by itself and does not return with off(), so it is switched on again
        // for the next case.
        v.SetInitialConditions(true);
        page->GetReadout().Reset();
    }
    // A dataset on an axis never qualifies.
    const int id = d->datasets.add("data");
    // A dataset has no initial value to set, so one on the y axis is enough to rule out picking.
    v.SetYVariables({YVarID(new DatID(&d->datasets, id))});
    page->GetReadout().Reset();
    EXPECT_FALSE(page->GetReadout().PickInitialConditions(false, d));
}

TEST_F(MouseTest, VariableButtonsWithShiftAndCtrl)
{
    CGraphPageWnd* page = RunDecay();
    COutputView& v = page->Page();
    ToolBarEx* bar = page->VarButtons();
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->actions().size(), 3);
    // Holds bar by reference, so a later assignment to bar is used by the next click. A failed
    // assertion leaves only the lambda, not the test.
    auto click = [&](int i, Qt::KeyboardModifiers mods) {
        QWidget* b = bar->widgetForAction(bar->actions()[i]);
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton, mods);
    };
    // A plain click hides x; a Shift-click on the hidden x shows it on the right axis.
    click(1, Qt::NoModifier);
    EXPECT_FALSE(v.YVariables()[1].shown);
    // The title lists the shown variables only, so x drops out of it.
    EXPECT_EQ(window->Window().Title(), "Run 1: x', y vs. TIME");
    click(1, Qt::ShiftModifier);
    EXPECT_TRUE(v.YVariables()[1].shown);
    EXPECT_TRUE(v.YVariables()[1].right);
    // Shift on a shown variable keeps it shown and moves it back; Ctrl keeps it shown.
    bar = page->VarButtons();
    // Shift changes the side of a variable that is already shown: x goes from the right axis back
    // to the left.
    click(1, Qt::ShiftModifier);
    EXPECT_TRUE(v.YVariables()[1].shown);
    EXPECT_FALSE(v.YVariables()[1].right);
    bar = page->VarButtons();
    click(2, Qt::ControlModifier);
    EXPECT_TRUE(v.YVariables()[2].shown);
    EXPECT_TRUE(bar->actions()[2]->isChecked());
    // These changes belong to the document, so it counts as modified.
    EXPECT_TRUE(doc->modified);
    // The toggle takes the buttons away and gives the plot their room.
    const int before = v.PlotArea().bottom;
    window->OnCommand(ID_VARIABLE_BUTTONS);
    EXPECT_FALSE(page->VarButtons());
    // Rows grow downwards, so a larger bottom means a taller plot.
    EXPECT_GT(v.PlotArea().bottom, before);
}

TEST_F(MouseTest, AxisSettingsCommandReopensTheLastPage)
{
    RunDecay();
    std::vector<int> opened;
    CGraphPageWnd::axisSettings = [&](COutputView&, int p) { opened.push_back(p); };
    window->OnCommand(ID_AXIS_SETTINGS);
    CGraphPageWnd::axisSettings = nullptr;
    // The command names no page and passes -1, while the double clicks pass 0 or 1.
    EXPECT_EQ(opened, std::vector<int>{-1});
}
