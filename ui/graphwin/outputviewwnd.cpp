// The window of one graph page.
#include "graphwin/outputviewwnd.h"

#include <QAction>
#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/run/rundoc.h"
#include "controls/toolbarex.h"
#include "graphwin/choosedata.h"
#include "graphwin/outputframe.h"
#include "graphwin/outputtab.h"
#include "platform/draw_qt.h"
#include "platform/metrics.h"

// Shows one graph page and turns mouse and key input into changes of it. Painting goes through
// Render, which keeps the finished picture in a cache, adds new curves to it when that is enough,
// and draws the zoom band and the readout marker on a copy. A left press in the data rectangle
// starts a capture that either tracks the readout or drags a band, and EndCapture closes it on
// each way out. The variable buttons and the table are child widgets that Layout fits around the
// plot area, and the buttons are rebuilt when the page's y list no longer matches them.
std::function<void(COutputView&, int)> COutputViewWnd::axisSettings;

namespace {

// A box without a window of its own: it is drawn with the page's picture.
class BoxStub : public PlotObjWindow {
public:
    // The context is borrowed and must outlive the box; it is the page window's own measuring
    // context.
    explicit BoxStub(DrawContext* dc) : dc(dc) {}
    DrawContext* MeasureContext() override { return dc; }
    PlotObjMetrics Metrics() override { return PlotObjMetrics(); }
    void Apply(const PlotObjPlacement&) override {}
    void Repaint() override {}
    DrawContext* dc;
};

// The table view over the plot area.
class TableWnd : public QWidget {
public:
    TableWnd(COutputView& page, QWidget* parent) : QWidget(parent), page(page)
    {
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // Without a table layout the area just stays white.
        if (TableLayout* t = page.Table()) {
            QtDrawContext dc(&p);
            const DrawRect client{0, 0, width(), height()};
            t->Paint(&dc, client, client, 0, 0, true);
        }
    }

private:
    COutputView& page;
};

DrawPoint ToPoint(const QPoint& p) { return DrawPoint{p.x(), p.y()}; }

}

// Id 148 gives a cross with a gap around its hot spot, so the point under it stays visible. Any
// other id gives the lens, whose hot spot is the middle of its circle.
QCursor GraphCursor(int id)
{
    // Drawn here: black strokes with a white outline on a transparent 32 x 32 field.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Each shape is drawn twice, first 3 pixels wide in white and then 1 wide in black. This
    // leaves a white pixel on both sides, which keeps the cursor visible on dark curves.
    auto stroke = [&](auto draw) {
        p.setPen(QPen(Qt::white, 3));
        draw();
        p.setPen(QPen(Qt::black, 1));
        draw();
    };
    if (id == 148) {
        stroke([&] {
            p.drawLine(15, 3, 15, 12);
            p.drawLine(15, 18, 15, 27);
            p.drawLine(3, 15, 12, 15);
            p.drawLine(18, 15, 27, 15);
        });
        // Painting has to end before the cursor takes the pixmap.
        p.end();
        return QCursor(pm, 15, 15);
    }
    stroke([&] {
        p.drawEllipse(QRect(2, 2, 14, 14));
        p.drawLine(14, 14, 24, 24);
        p.drawLine(6, 9, 12, 9);
    });
    p.end();
    return QCursor(pm, 9, 9);
}

COutputViewWnd::COutputViewWnd(COutputFrame* f, QWidget* parent, const COutputViewWnd* other)
    : QWidget(parent), frame(f)
{
    // Render's picture covers the whole widget, so Qt need not clear it first. Mouse tracking
    // delivers moves without a pressed button, which UpdateCursor depends on.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    if (other)
        page.reset(new COutputView(f, this, *other->page));
    else
        page.reset(new COutputView(f, this));
    // The readout is built on the page, so the page has to exist first.
    readout.reset(new Readout(*page));
    EnsureVarButtons();
    if (page->TableMode())
        ShowTable(true);
}

COutputViewWnd::~COutputViewWnd()
{
    // The page goes first, while the measuring context that its boxes point to still exists.
    page.reset();
}

// Made on first use, at the same 96 dpi that PaintPicture draws with, so measured and drawn sizes
// agree.
DrawContext* COutputViewWnd::MeasureContext()
{
    if (!measure)
        measure.reset(new InfoDrawContext(96, 96));
    return measure.get();
}

std::unique_ptr<PlotObjWindow> COutputViewWnd::CreateBoxWindow(PlotObj&)
{
    return std::make_unique<BoxStub>(MeasureContext());
}

// For changes that need the whole picture again. A pending request for added curves is dropped,
// because the full drawing includes them.
void COutputViewWnd::InvalidatePlot()
{
    cacheValid = false;
    overFrom = -1;
    readout->Reset();
    SyncVarButtons();
    update();
}

// Paints before returning, where InvalidatePlot leaves it to the event loop.
void COutputViewWnd::RepaintNow()
{
    cacheValid = false;
    repaint();
}

// Requests made before the next paint are merged by keeping the lowest index: after 5 and then 3,
// Render draws once, from curve 3 on. -1 means that nothing is pending.
void COutputViewWnd::DrawCurvesOver(int first)
{
    if (overFrom < 0 || first < overFrom)
        overFrom = first;
    update();
}

// The table widget is made when first shown and then just hidden, so a window that stays in graph
// mode has none.
void COutputViewWnd::ShowTable(bool show)
{
    if (show && !table)
        table = new TableWnd(*page, this);
    if (table) {
        table->setGeometry(page->PlotArea().left, page->PlotArea().top, page->PlotArea().Width(),
                           page->PlotArea().Height());
        table->setVisible(show);
        if (show)
            table->update();
    }
}

void COutputViewWnd::SyncVarButtons()
{
    // The page pointer is null while the page is being constructed or destroyed, and calls from it
    // can arrive then.
    if (!page)
        return;
    // A new y list (SetYVariables) makes the buttons anew.
    const std::vector<YVarID>& ys = page->YVariables();
    // The buttons must match the y list in number, order, name and check state. One difference is
    // enough to rebuild the whole bar, since a button knows its variable by position.
    bool same = varBar && varBar->actions().size() == static_cast<int>(ys.size());
    for (size_t i = 0; same && i < ys.size(); ++i) {
        std::string name;
        ys[i].name(name);
        same = varBar->actions()[static_cast<int>(i)]->text().toStdString() == name &&
               varBar->actions()[static_cast<int>(i)]->isChecked() == ys[i].shown;
    }
    if (varBar && (!same || !page->VarButtons()))
        DestroyVarButtons();
    if (page->VarButtons() && !varBar)
        EnsureVarButtons();
}

void COutputViewWnd::TableChanged()
{
    SyncVarButtons();
    if (table)
        table->update();
}

// Does nothing when the page wants no buttons or the bar already exists, so it can be called
// freely. Check states are set without starting OnVarButton, which listens to clicks.
void COutputViewWnd::EnsureVarButtons()
{
    if (!page->VarButtons() || varBar)
        return;
    varBar = new ToolBarEx(this);
    varBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const std::vector<YVarID>& ys = page->YVariables();
    for (size_t i = 0; i < ys.size(); ++i) {
        std::string name;
        ys[i].name(name);
        QAction* a = varBar->addAction(QString::fromStdString(name));
        a->setCheckable(true);
        a->setChecked(ys[i].shown);
        a->setData(static_cast<int>(i));
        connect(a, &QAction::triggered, this, [this, i] { OnVarButton(static_cast<int>(i), varBar->GetFlags()); });
    }
    varBar->show();
    Layout();
}

void COutputViewWnd::DestroyVarButtons()
{
    delete varBar;
    // Cleared before Layout, which then gives the bar's strip back to the plot.
    varBar = nullptr;
    Layout();
}

// The buttons take a strip at the bottom and the plot gets the rest: with a height of 300 and a
// bar of 22, the plot area ends at 278. A window lower than the bar leaves an area of height 0,
// not a negative one.
void COutputViewWnd::Layout()
{
    DrawRect client{0, 0, width(), height()};
    DrawRect area = client;
    if (varBar && !varBar->actions().isEmpty()) {
        const int h = varBar->sizeHint().height();
        varBar->setGeometry(0, height() - h, width(), h);
        area.bottom = std::max(0, height() - h);
    }
    page->SetGeometry(client, area);
    if (table)
        table->setGeometry(area.left, area.top, area.Width(), area.Height());
}

void COutputViewWnd::resizeEvent(QResizeEvent*)
{
    Layout();
    page->Refresh(COutputView::RefreshScales);
}

void COutputViewWnd::ToggleVarButtons()
{
    if (!page->VarButtons()) {
        // The page's flag comes first, because EnsureVarButtons does nothing while it is off.
        page->SetVarButtons(true);
        EnsureVarButtons();
    } else {
        page->SetVarButtons(false);
        DestroyVarButtons();
    }
    Layout();
    page->Refresh(COutputView::RefreshScales);
}

// A click on a hidden variable shows it. On a shown one a plain click hides it, while in graph
// mode Shift moves it to the other axis side and Ctrl fits the axes, both leaving it shown. In
// table mode the modifiers have no effect.
void COutputViewWnd::OnVarButton(int i, Qt::KeyboardModifiers flags)
{
    std::vector<YVarID> ys = page->YVariables();
    if (i < 0 || static_cast<size_t>(i) >= ys.size())
        return;
    YVarID& y = ys[static_cast<size_t>(i)];
    const bool shift = flags & Qt::ShiftModifier, ctrl = flags & Qt::ControlModifier;
    const bool graph = !page->TableMode();
    bool showNow = y.shown;
    if (!y.shown)
        showNow = true;
    else if (!graph || !(shift || ctrl))
        showNow = false;
    // Shift also flips the side of a variable that was hidden: one on the left is shown again on
    // the right.
    const bool flipRight = graph && shift;
    y.shown = showNow;
    if (flipRight)
        y.right = !y.right;
    // Keep the buttons: SetYVariables would destroy them.
    ToolBarEx* keep = varBar;
    varBar = nullptr;
    page->SetYVariables(ys);
    varBar = keep;
    // The click has already flipped the button. After Shift on a shown variable it would be
    // unchecked although the curve stays, and SyncVarButtons would then see a difference and
    // rebuild the bar.
    if (varBar && i < varBar->actions().size())
        varBar->actions()[i]->setChecked(showNow);
    page->Refresh(COutputView::RefreshData);
    frame->UpdateTitle();
    if (graph && ctrl && page->GetPlot().FitAxes(i))
        page->Refresh(COutputView::RefreshScales);
    frame->SetModified();
}

// False means the page was left as it was: the model did not compile, the window is a parameter
// plot, or the dialog was cancelled.
bool COutputViewWnd::ChooseVariables()
{
    RunDocument& doc = frame->Doc()->Runs();
    if (!doc.EnsureCompiled(false))
        return false;
    if (frame->Parameter())
        return false;   // parameter plots choose through the Parameter Plot dialog
    CChooseData dlg(frame->Model(), frame->Datasets(), page.get(), this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The page's own flag stays set, so the next SyncVarButtons makes a bar for the new list.
    DestroyVarButtons();
    page->Refresh(COutputView::RefreshData);
    frame->UpdateTitle();
    frame->SetModified();
    return true;
}

// To be called after either mode has changed on the page, since both share the one readout.
void COutputViewWnd::ReadoutModeChanged()
{
    readout->Show(page->Readout() || page->InitialConditions());
    update();
}

void COutputViewWnd::PaintPicture(QImage& image)
{
    QPainter p(&image);
    QtDrawContext dc(&p, 96, 96);
    // Asked before drawing, because OnDraw may carry out the pending layout. The readout then has
    // to start afresh, as the plot may have moved.
    const bool relayout = page->LayoutDirty();
    page->OnDraw(&dc);
    if (relayout)
        readout->Reset();
}

void COutputViewWnd::DrawBand(DrawContext* dc)
{
    // The drag can go in any direction, so the corners are sorted, and 1 is added because right
    // and bottom lie outside the rectangle. From (50, 40) to (20, 70) this gives 20, 40, 51, 71.
    DrawRect r{std::min(anchor.x, corner.x), std::min(anchor.y, corner.y), std::max(anchor.x, corner.x) + 1,
               std::max(anchor.y, corner.y) + 1};
    dc->Save();
    // The inverting pen keeps the frame visible on any background, and the hollow brush leaves the
    // plot inside readable.
    dc->SetRasterOp(RasterOp::NotXorPen);
    dc->SetPen(DrawPen::Make(0));
    dc->SetBrush(DrawBrush::MakeHollow());
    dc->Rectangle(r);
    dc->Restore();
}

QImage COutputViewWnd::Render()
{
    // A widget without width or height still gets an image of one pixel, since a painter cannot
    // work on an empty one.
    const QSize size(std::max(1, width()), std::max(1, height()));
    if (!cacheValid || cache.size() != size) {
        cache = QImage(size, QImage::Format_RGB32);
        cache.fill(Qt::white);
        PaintPicture(cache);
        cacheValid = true;
        overFrom = -1;
    } else if (overFrom >= 0) {
        // The cached picture is still good, so the new curves are drawn onto it without repeating
        // axes and older curves.
        QPainter p(&cache);
        QtDrawContext dc(&p, 96, 96);
        page->GetPlot().DrawCurves(&dc, overFrom);
        overFrom = -1;
    }
    // The images share their pixels until one is painted on, so the cache stays free of the band
    // and marker, and nothing is copied when neither is shown.
    QImage out = cache;
    if (!page->TableMode()) {
        QPainter p(&out);
        QtDrawContext dc(&p, 96, 96);
        if (capturing && bandStarted)
            DrawBand(&dc);
        if (page->Readout() || page->InitialConditions())
            readout->DrawMarker(&dc);
    }
    return out;
}

void COutputViewWnd::paintEvent(QPaintEvent*)
{
    const QImage img = Render();
    QPainter p(this);
    p.drawImage(0, 0, img);
}

bool COutputViewWnd::InData(DrawPoint p) const
{
    const DrawRect& d = page->GetPlot().DataRect();
    return p.x >= d.left && p.x < d.right && p.y >= d.top && p.y < d.bottom;
}

// The largest result is one less than right and bottom, so that InData accepts it. With left 40
// and right 400, an x of 450 becomes 399 and 10 becomes 40.
DrawPoint COutputViewWnd::Confine(DrawPoint p) const
{
    const DrawRect& d = page->GetPlot().DataRect();
    p.x = std::max(d.left, std::min(d.right - 1, p.x));
    p.y = std::max(d.top, std::min(d.bottom - 1, p.y));
    return p;
}

void COutputViewWnd::UpdateCursor(DrawPoint p)
{
    // During a drag the cursor is hidden and has to stay so.
    if (capturing)
        return;
    if (!page->TableMode() && InData(p))
        setCursor(GraphCursor(page->Readout() || page->InitialConditions() ? 148 : 164));
    else
        unsetCursor();
}

void COutputViewWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || page->TableMode())
        return;
    const DrawPoint p = ToPoint(e->position().toPoint());
    if (InData(p)) {
        capturing = true;
        // The offscreen platform has no real pointer to grab, so the capture rests on the flag
        // alone there.
        if (QGuiApplication::platformName() != "offscreen")
            grabMouse();
        if (page->Readout() || page->InitialConditions()) {
            setCursor(Qt::BlankCursor);
            readout->Track(p);
            frame->RepaintReadout();
            frame->SetModified();
            update();
        } else {
            // This just marks the start; a band appears once the pointer has moved far enough.
            anchor = corner = p;
            bandStarted = false;
        }
        return;
    }
    const DrawRect& in = page->GetPlot().InnerRect();
    const bool inInner = p.x >= in.left && p.x < in.right && p.y >= in.top && p.y < in.bottom;
    // Ctrl with a press beside the data but inside the inner rectangle puts all three axes back to
    // automatic scaling.
    if ((e->modifiers() & Qt::ControlModifier) && inInner) {
        for (int a = 0; a < 3; ++a) {
            page->GetPlot().Axis(a).automatic = true;
            page->GetPlot().Axis(a).computed = false;
        }
        page->Refresh(COutputView::RefreshScales);
        frame->SetModified();
    }
}

void COutputViewWnd::mouseMoveEvent(QMouseEvent* e)
{
    DrawPoint p = ToPoint(e->position().toPoint());
    if (!capturing) {
        UpdateCursor(p);
        return;
    }
    // The pointer stays inside the data rectangle while captured.
    const DrawPoint c = Confine(p);
    if (c != p) {
        p = c;
        // Moves the real pointer back as well, so it does not drift away from the hidden position
        // it stands for.
        QCursor::setPos(mapToGlobal(QPoint(p.x, p.y)));
    }
    if (page->Readout() || page->InitialConditions()) {
        readout->Track(p);
        frame->RepaintReadout();
        update();
        return;
    }
    if (bandStarted) {
        corner = p;
        update();
    } else if (std::abs(p.x - anchor.x) > GetSystemMetrics(SM_CXDRAG) ||
               std::abs(p.y - anchor.y) > GetSystemMetrics(SM_CYDRAG)) {
        bandStarted = true;
        corner = p;
        setCursor(Qt::BlankCursor);
        update();
    }
}

void COutputViewWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !capturing)
        return;
    if (page->InitialConditions()) {
        // The worker is asked first, so no initial conditions are picked while a job is running,
        // and the run is posted just when the pick succeeds.
        if (frame->Doc()->WorkerIdle() && readout->PickInitialConditions(true, &frame->Doc()->Runs()))
            frame->Doc()->PostRunCommand();
    } else if (!page->Readout() && bandStarted) {
        const DrawRect band{anchor.x, anchor.y, corner.x, corner.y};
        // The capture ends before the zoom, so the band is not drawn over the new picture. The
        // corners were copied in drag order, so left can be greater than right.
        EndCapture();
        page->Zoom(band, !(e->modifiers() & Qt::ControlModifier));
        return;
    }
    EndCapture();
}

// Harmless without a capture, which lets the focus and double-click handlers call it
// unconditionally. The flags are cleared before the mouse is released, so events caused by the
// release find no capture.
void COutputViewWnd::EndCapture()
{
    if (!capturing)
        return;
    capturing = false;
    bandStarted = false;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    unsetCursor();
    update();
}

void COutputViewWnd::keyPressEvent(QKeyEvent* e)
{
    // Cancels without zooming or starting a run, because the later button release finds no capture
    // and returns.
    if (e->key() == Qt::Key_Escape && capturing) {
        EndCapture();
        return;
    }
    QWidget::keyPressEvent(e);
}

void COutputViewWnd::focusOutEvent(QFocusEvent* e)
{
    EndCapture();
    QWidget::focusOutEvent(e);
}

void COutputViewWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || page->TableMode())
        return;
    // The release that follows a double-click must not act as the end of a drag.
    EndCapture();
    const DrawPoint p = ToPoint(e->position().toPoint());
    if (InData(p)) {
        frame->ChooseVariables();
        return;
    }
    const DrawRect& in = page->GetPlot().InnerRect();
    const bool inInner = p.x >= in.left && p.x < in.right && p.y >= in.top && p.y < in.bottom;
    // The handler is optional. It gets 0 for a double-click inside the inner rectangle and 1 for
    // one outside it.
    if (axisSettings)
        axisSettings(*page, inInner ? 0 : 1);
}
