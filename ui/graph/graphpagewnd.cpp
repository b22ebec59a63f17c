// A graph page of a graph window: mouse, variable buttons, band and marker.
#include "ui/graph/graphpagewnd.h"

#include <QAction>
#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/graph/graphwindow.h"
#include "ui/controls/toolbarex.h"
#include "ui/graph/choosedata.h"
#include "ui/graph/outputframe.h"
#include "ui/graph/outputtab.h"
#include "platform/draw/draw_qt.h"
#include "platform/core/metrics.h"

// Turns mouse and key input on a graph page into readout moves, zooms, axis resets and dialogs,
// and keeps a bar of variable buttons below the plot. A left press in the data rectangle starts a
// capture, moves either track the readout or stretch a band, and the release acts on it;
// EndCapture closes it on every path. The button bar mirrors the page's y list: SyncVarButtons
// rebuilds it when the two differ, and Layout shares the height between bar and plot. axisSettings
// is one hook for all pages and does nothing while empty.
std::function<void(COutputView&, int)> CGraphPageWnd::axisSettings;

namespace {

DrawPoint ToPoint(const QPoint& p) { return DrawPoint{p.x(), p.y()}; }

}

QCursor GraphCursor(int id)
{
    // Drawn here: black strokes with a white outline on a transparent 32 x 32 field.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Draws the same shape twice, 3 pixels wide in white and then 1 pixel wide in black. That
    // leaves a white edge on both sides, so the cursor shows on dark and light plots.
    auto stroke = [&](auto draw) {
        p.setPen(QPen(Qt::white, 3));
        draw();
        p.setPen(QPen(Qt::black, 1));
        draw();
    };
    // The cross leaves a gap around its hot spot (15, 15), so the point under it stays visible.
    // Any other id gives the lens.
    if (id == 148) {
        stroke([&] {
            p.drawLine(15, 3, 15, 12);
            p.drawLine(15, 18, 15, 27);
            p.drawLine(3, 15, 12, 15);
            p.drawLine(18, 15, 27, 15);
        });
        p.end();
        return QCursor(pm, 15, 15);
    }
    stroke([&] {
        p.drawEllipse(QRect(2, 2, 14, 14));
        p.drawLine(14, 14, 24, 24);
        p.drawLine(6, 9, 12, 9);
    });
    p.end();
    // The hot spot is the middle of the lens, whose box runs from 2 to 16.
    return QCursor(pm, 9, 9);
}

CGraphPageWnd::CGraphPageWnd(COutputFrame* f, COutputView& page, QWidget* parent)
    : COutputViewWnd(page, parent), frame(f)
{
    Init();
}

void CGraphPageWnd::Init()
{
    // Without tracking, Qt sends moves only while a button is down, and UpdateCursor would not run
    // on a plain hover. Focus on click lets Escape reach keyPressEvent.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    readout.reset(new Readout(Page()));
    EnsureVarButtons();
}

CGraphPageWnd::~CGraphPageWnd() = default;

void CGraphPageWnd::InvalidatePlot()
{
    COutputViewWnd::InvalidatePlot();
    if (readout)
        readout->Reset();
    SyncVarButtons();
}

void CGraphPageWnd::ShowTable(bool show)
{
    COutputViewWnd::ShowTable(show);
    if (TableWnd()) {
        const DrawRect& a = Page().PlotArea();
        TableWnd()->setGeometry(a.left, a.top, a.Width(), a.Height());
    }
}

void CGraphPageWnd::TableChanged()
{
    COutputViewWnd::TableChanged();
    SyncVarButtons();
}

void CGraphPageWnd::SyncVarButtons()
{
    // A new y list (SetYVariables) makes the buttons anew.
    const std::vector<YVarID>& ys = Page().YVariables();
    // The bar matches only if the count, every name and every checked state agree with the y list.
    // With no bar, same is false, so the test below checks varBar first.
    bool same = varBar && varBar->actions().size() == static_cast<int>(ys.size());
    for (size_t i = 0; same && i < ys.size(); ++i) {
        std::string name;
        ys[i].name(name);
        QAction* a = varBar->actions()[static_cast<int>(i)];
        same = a->text().toStdString() == name && a->isChecked() == ys[i].shown;
    }
    if (varBar && (!same || !Page().VarButtons()))
        DestroyVarButtons();
    // Also runs right after the destruction above, which set varBar to null, so a stale bar is
    // replaced within one call.
    if (Page().VarButtons() && !varBar)
        EnsureVarButtons();
}

void CGraphPageWnd::EnsureVarButtons()
{
    if (!Page().VarButtons() || varBar)
        return;
    varBar = new ToolBarEx(this);
    varBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A shown variable's button reads as pressed.
    varBar->setStyleSheet("QToolBar { border: 0px; } QToolButton:checked { background: white; border: 1px solid gray; }");
    const std::vector<YVarID>& ys = Page().YVariables();
    for (size_t i = 0; i < ys.size(); ++i) {
        std::string name;
        ys[i].name(name);
        QAction* a = varBar->addAction(QString::fromStdString(name));
        a->setCheckable(true);
        a->setChecked(ys[i].shown);
        a->setData(static_cast<int>(i));
        // The button remembers its position in the y list, so it is valid only for the list it was
        // made from. triggered is not emitted by setChecked, so setting the state in code does not
        // come back here.
        connect(a, &QAction::triggered, this, [this, i] { OnVarButton(static_cast<int>(i), varBar->GetFlags()); });
    }
    varBar->show();
    Layout();
}

void CGraphPageWnd::DestroyVarButtons()
{
    delete varBar;
    varBar = nullptr;
    Layout();
}

// The bar takes its preferred height at the bottom and the plot the rest: with a height of 300 and
// a bar of 24, the bar starts at 276 and area ends there. In a window lower than the bar,
// area.bottom stops at 0. The table is laid over the same area.
void CGraphPageWnd::Layout()
{
    DrawRect client{0, 0, width(), height()};
    DrawRect area = client;
    if (varBar && !varBar->actions().isEmpty()) {
        const int h = varBar->sizeHint().height();
        varBar->setGeometry(0, height() - h, width(), h);
        area.bottom = std::max(0, height() - h);
    }
    Page().SetGeometry(client, area);
    if (TableWnd())
        TableWnd()->setGeometry(area.left, area.top, area.Width(), area.Height());
}

void CGraphPageWnd::resizeEvent(QResizeEvent* e)
{
    COutputViewWnd::resizeEvent(e);
    Layout();
    Page().Refresh(COutputView::RefreshScales);
}

void CGraphPageWnd::ToggleVarButtons()
{
    if (!Page().VarButtons()) {
        Page().SetVarButtons(true);
        EnsureVarButtons();
    } else {
        Page().SetVarButtons(false);
        DestroyVarButtons();
    }
    Layout();
    Page().Refresh(COutputView::RefreshScales);
}

void CGraphPageWnd::OnVarButton(int i, Qt::KeyboardModifiers flags)
{
    std::vector<YVarID> ys = Page().YVariables();
    if (i < 0 || static_cast<size_t>(i) >= ys.size())
        return;
    YVarID& y = ys[static_cast<size_t>(i)];
    const bool shift = flags & Qt::ShiftModifier, ctrl = flags & Qt::ControlModifier;
    const bool graph = !Page().TableMode();
    bool showNow = y.shown;
    // A hidden variable is shown by any click. A shown one is hidden by a plain click, but stays
    // when Shift or Ctrl is held on a graph, where these keys mean something else; in table mode
    // they are ignored. So a Shift click on a hidden variable both shows it and switches its axis
    // side.
    if (!y.shown)
        showNow = true;
    else if (!graph || !(shift || ctrl))
        showNow = false;
    const bool flipRight = graph && shift;
    y.shown = showNow;
    if (flipRight)
        y.right = !y.right;
    // Keep the buttons: SetYVariables would destroy them.
    ToolBarEx* keep = varBar;
    varBar = nullptr;
    Page().SetYVariables(ys);
    varBar = keep;
    // The click has already toggled the button, which is wrong when a Shift or Ctrl click leaves
    // the variable shown, so the state is set again.
    if (varBar && i < varBar->actions().size())
        varBar->actions()[i]->setChecked(showNow);
    Page().Refresh(COutputView::RefreshData);
    frame->Window().UpdateTitle();
    // Done after the data refresh, and the scales are refreshed only if FitAxes reports success.
    if (graph && ctrl && Page().GetPlot().FitAxes(i))
        Page().Refresh(COutputView::RefreshScales);
    frame->Window().SetModified();
}

bool CGraphPageWnd::ChooseVariables()
{
    GraphWindow& window = frame->Window();
    if (!window.Document().EnsureCompiled(false))
        return false;
    if (window.IsParameterPlot())
        return window.Document().OnParameterPlot(&window);   // the Parameter Plot dialog chooses
    CChooseData dlg(window.Model(), window.Datasets(), &Page(), this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The buttons hold positions in the former y list, so they are dropped once the dialog has set
    // a new one.
    DestroyVarButtons();
    Page().Refresh(COutputView::RefreshData);
    window.UpdateTitle();
    window.SetModified();
    return true;
}

void CGraphPageWnd::ReadoutModeChanged()
{
    readout->Show(Page().Readout() || Page().InitialConditions());
    update();
}

void CGraphPageWnd::DrawOverlays(QPainter& p)
{
    if (Page().TableMode())
        return;
    QtDrawContext dc(&p, logicalDpiX(), logicalDpiY());
    if (capturing && bandStarted) {
        // The drag may go in any direction, so the corners are sorted, and 1 is added because
        // right and bottom are exclusive. Anchor (50, 40) and corner (20, 70) give 20, 40, 51, 71.
        const DrawRect r{std::min(anchor.x, corner.x), std::min(anchor.y, corner.y),
                         std::max(anchor.x, corner.x) + 1, std::max(anchor.y, corner.y) + 1};
        // Save and Restore keep the raster op, pen and hollow brush of the band away from the
        // marker drawn below.
        dc.Save();
        dc.SetRasterOp(RasterOp::NotXorPen);
        dc.SetPen(DrawPen::Make(0));
        dc.SetBrush(DrawBrush::MakeHollow());
        dc.Rectangle(r);
        dc.Restore();
    }
    if (Page().Readout() || Page().InitialConditions())
        readout->DrawMarker(&dc);
}

void CGraphPageWnd::paintEvent(QPaintEvent* e)
{
    // A new layout moves the data: the marker is placed anew from its values.
    if (Page().LayoutDirty())
        readout->Reset();
    // The base class paints the page first, so that the band and marker lie on top.
    COutputViewWnd::paintEvent(e);
    QPainter p(this);
    DrawOverlays(p);
}

QImage CGraphPageWnd::Render() { return grab().toImage(); }

bool CGraphPageWnd::InData(DrawPoint p)
{
    const DrawRect& d = Page().GetPlot().DataRect();
    return p.x >= d.left && p.x < d.right && p.y >= d.top && p.y < d.bottom;
}

DrawPoint CGraphPageWnd::Confine(DrawPoint p)
{
    const DrawRect& d = Page().GetPlot().DataRect();
    // The right and bottom edges do not belong to the rectangle, hence the - 1: with left 10 and
    // right 100, an x of 100 becomes 99, which InData accepts.
    p.x = std::max(d.left, std::min(d.right - 1, p.x));
    p.y = std::max(d.top, std::min(d.bottom - 1, p.y));
    return p;
}

void CGraphPageWnd::UpdateCursor(DrawPoint p)
{
    // During a capture the cursor belongs to the drag, which may have blanked it.
    if (capturing)
        return;
    if (!Page().TableMode() && InData(p))
        setCursor(GraphCursor(Page().Readout() || Page().InitialConditions() ? 148 : 164));
    else
        unsetCursor();
}

void CGraphPageWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || Page().TableMode())
        return;
    const DrawPoint p = ToPoint(e->position().toPoint());
    if (InData(p)) {
        capturing = true;
        // The offscreen platform is left without a grab, so EndCapture checks who holds the mouse
        // before releasing it.
        if (QGuiApplication::platformName() != "offscreen")
            grabMouse();
        if (Page().Readout() || Page().InitialConditions()) {
            setCursor(Qt::BlankCursor);
            readout->Track(p);
            frame->RepaintReadout();
            frame->Window().SetModified();
            update();
        } else {
            anchor = corner = p;
            // The press only notes the anchor; a band begins once the pointer has moved far
            // enough, so a simple click does not zoom.
            bandStarted = false;
        }
        return;
    }
    const DrawRect& in = Page().GetPlot().InnerRect();
    const bool inInner = p.x >= in.left && p.x < in.right && p.y >= in.top && p.y < in.bottom;
    // Reached only outside the data rectangle. A Ctrl click there, but within the inner rectangle,
    // puts all three axes back to automatic and marks them as not computed before the scales are
    // refreshed.
    if ((e->modifiers() & Qt::ControlModifier) && inInner) {
        for (int a = 0; a < 3; ++a) {
            Page().GetPlot().Axis(a).automatic = true;
            Page().GetPlot().Axis(a).computed = false;
        }
        Page().Refresh(COutputView::RefreshScales);
        frame->Window().SetModified();
    }
}

void CGraphPageWnd::mouseMoveEvent(QMouseEvent* e)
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
        QCursor::setPos(mapToGlobal(QPoint(p.x, p.y)));
    }
    if (Page().Readout() || Page().InitialConditions()) {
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

void CGraphPageWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !capturing)
        return;
    if (Page().InitialConditions()) {
        // The worker is asked first, so no initial conditions are picked while it is busy. The run
        // is posted, not called, which lets this handler end the capture before it starts.
        if (frame->Doc()->WorkerIdle() && readout->PickInitialConditions(true, &frame->Window().Document()))
            frame->Doc()->PostRunCommand();
    } else if (!Page().Readout() && bandStarted) {
        const DrawRect band{anchor.x, anchor.y, corner.x, corner.y};
        // The capture ends before the zoom, so the band is no longer drawn when the page changes.
        // The band is passed unsorted, from anchor to corner, and Ctrl turns the second argument
        // to false.
        EndCapture();
        Page().Zoom(band, !(e->modifiers() & Qt::ControlModifier));
        return;
    }
    EndCapture();
}

void CGraphPageWnd::EndCapture()
{
    // Makes repeated calls harmless: focus loss and double clicks call this whether or not a
    // capture is on.
    if (!capturing)
        return;
    capturing = false;
    bandStarted = false;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    unsetCursor();
    update();
}

void CGraphPageWnd::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && capturing) {
        // Leaves without zooming or picking, as the later release finds capturing false and
        // returns.
        EndCapture();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CGraphPageWnd::focusOutEvent(QFocusEvent* e)
{
    EndCapture();
    QWidget::focusOutEvent(e);
}

void CGraphPageWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || Page().TableMode())
        return;
    // The second click of a pair arrives here, not in mousePressEvent. Any capture is closed
    // before a dialog can open.
    EndCapture();
    const DrawPoint p = ToPoint(e->position().toPoint());
    if (InData(p)) {
        ChooseVariables();
        return;
    }
    const DrawRect& in = Page().GetPlot().InnerRect();
    const bool inInner = p.x >= in.left && p.x < in.right && p.y >= in.top && p.y < in.bottom;
    // Page 0 is asked for inside the inner rectangle and page 1 outside it.
    AxisSettings(inInner ? 0 : 1);
}

void CGraphPageWnd::AxisSettings(int pageIndex)
{
    if (!Page().TableMode() && axisSettings)
        axisSettings(Page(), pageIndex);
}
