// The tab control of a graph window: pages, the two toolbars and the text area.
#include "ui/graph/outputtab.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "app/graph/graphwindow.h"
#include "app/graph/readout.h"
#include "app/graph/outputview.h"
#include "ui/controls/toolbarex.h"
#include "ui/graph/outputframe.h"
#include "ui/graph/graphpagewnd.h"
#include "ui/shell/velmoraapp.h"
#include "javabridge/bridge.h"
#include "platform/widgets/msgbox.h"
#include <stdexcept>
#include "platform/draw/draw_qt.h"
#include "platform/core/metrics.h"
#include "platform/core/strings.h"
#include "ui/resource.h"

// ORDER GraphButtons: the images of the mode bar.
const int COutputTab::Buttons[17] = {ID_NEW_PAGE, ID_DELETE_PAGE, ID_LOCK,     ID_OVERLAY,     ID_TABLE,
                                     ID_FFT,      ID_LEGEND,      ID_PARAMETERS, ID_OSCILLOSCOPE, ID_COLORS,
                                     ID_DASHED_LINES, ID_DATA_POINTS, ID_GRID, ID_READOUT, ID_INITIAL_CONDITIONS,
                                     ID_ZOOM_OUT, ID_NULLCLINES};

namespace {

// Hidden in table mode.
const int GraphOnly[11] = {ID_LEGEND,   ID_PARAMETERS, ID_OSCILLOSCOPE,       ID_COLORS,   ID_DASHED_LINES, ID_DATA_POINTS,
                           ID_GRID,     ID_READOUT,    ID_INITIAL_CONDITIONS, ID_ZOOM_OUT, ID_NULLCLINES};

// New Page, Delete Page and Zoom Out are plain push buttons; the other mode buttons hold a check
// state.
bool IsCheck(int id) { return id != ID_NEW_PAGE && id != ID_DELETE_PAGE && id != ID_ZOOM_OUT; }

QColor ButtonFace() { return QColor(212, 208, 200); }

}

// The buttons and the text area are made before the pages, because PageAdded and PageSelected look
// up actions and lay out both. The frame's own tab pointer is not yet set while this runs, so the
// window's pages are read directly instead of waiting for view calls.
COutputTab::COutputTab(COutputFrame* f) : QWidget(nullptr), frame(f)
{
    QFont font = MakeQFont(GraphTextFont(96));
    setFont(font);
    bar = new QTabBar(this);
    bar->setFont(font);
    bar->setDrawBase(true);
    bar->setExpanding(false);

    bar1 = new ToolBarEx(this);
    bar1->setIconSize(QSize(24, 12));
    QAction* run = bar1->addAction(RunModelImage(), QString::fromUtf8(LoadCommandString(ID_RUN_MODEL)));
    run->setToolTip(QString::fromUtf8(LoadCommandString(ID_RUN_MODEL)));
    actions[ID_RUN_MODEL] = run;
    // The key flags are taken from the toolbar at the click, so that Ctrl reaches commands such as
    // Zoom Out and Data Points.
    connect(run, &QAction::triggered, this, [this] { OnCommand(ID_RUN_MODEL, bar1->GetFlags()); });

    bar2 = new ToolBarEx(this);
    bar2->setIconSize(QSize(12, 12));
    for (int i = 0; i < 17; ++i) {
        const int id = Buttons[i];
        QAction* a = bar2->addAction(GraphToolbarImage(i), QString::fromUtf8(LoadCommandString(id)));
        a->setToolTip(QString::fromUtf8(LoadCommandString(id)));
        // Qt flips a checkable action by itself on a click, before triggered is sent. The check
        // states are therefore set again from the page or window and never read back as the truth.
        a->setCheckable(IsCheck(id));
        a->setData(id);
        actions[id] = a;
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id, bar2->GetFlags()); });
    }
    for (ToolBarEx* t : {bar1, bar2}) {
        t->setMovable(false);
        t->setFloatable(false);
        t->setStyleSheet("QToolBar { border: 0px; spacing: 0px; }");
    }
    // A single page cannot be deleted; PageAdded and PageRemoved enable the button from two pages
    // on.
    actions[ID_DELETE_PAGE]->setEnabled(false);

    text = new QWidget(this);
    // The text area is a plain widget without a class of its own; its paint events come to
    // eventFilter.
    text->installEventFilter(this);
    runText = LoadAppString(IDS_NO_RUNS);
    // The width of the no-runs text plus a margin is what LayoutChildren keeps free for the text
    // area when the mode bar is too wide.
    textWidth = QFontMetrics(font).horizontalAdvance(QString::fromStdString(runText)) + GetSystemMetrics(SM_CXFRAME);

    GraphWindow& window = frame->Window();
    for (int i = 0; i < window.PageCount(); ++i)
        PageAdded(i);
    // Connected after the first pages are in, and ignored when the tab's page is already current.
    // A real click goes to the window, and the widgets change in PageSelected.
    connect(bar, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0 && i < PageCount() && pages[static_cast<size_t>(i)] != current) {
            SelectPage(i);
            frame->Window().SetModified();
        }
    });
    // A window without a current page starts on its first one. With no pages at all, PageSelected
    // returns at once.
    PageSelected(window.CurrentIndex() < 0 ? 0 : window.CurrentIndex());
    UpdateButtons();
}

COutputTab::~COutputTab() = default;

// Uses find because operator[] would insert a null action for an unknown id, which later loops or
// lookups could dereference.
QAction* COutputTab::Action(int id) const
{
    auto it = actions.find(id);
    return it == actions.end() ? nullptr : it->second;
}

CGraphPageWnd* COutputTab::GetPage(int index) const
{
    return index >= 0 && index < PageCount() ? pages[static_cast<size_t>(index)] : nullptr;
}

// Gives -1 when no page is current, since null is not among the pages.
int COutputTab::CurrentIndex() const
{
    auto it = std::find(pages.begin(), pages.end(), current);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

// The widget goes in at the page's index, but the new tab goes at the end with the new count as
// its number. With two pages, inserting at index 0 shifts the widgets and adds a tab numbered 3,
// so the labels keep reading 1, 2, 3.
void COutputTab::PageAdded(int index)
{
    COutputView* page = frame->Window().Page(index);
    if (!page)
        return;
    CGraphPageWnd* p = new CGraphPageWnd(frame, *page, this);
    p->hide();
    pages.insert(pages.begin() + std::min(index, PageCount()), p);
    char buf[32];
    std::snprintf(buf, sizeof buf, LoadAppString(IDS_PAGE_NUMBER), PageCount());
    // Adding the first tab to an empty bar makes it current and would emit currentChanged.
    const QSignalBlocker block(bar);
    bar->addTab(QString::fromUtf8(buf));
    actions[ID_DELETE_PAGE]->setEnabled(PageCount() >= 2);
}

// Must run while the window's page still exists, since the widget's destructor calls into it.
void COutputTab::PageRemoved(int index)
{
    if (index < 0 || index >= PageCount())
        return;
    CGraphPageWnd* gone = pages[static_cast<size_t>(index)];
    pages.erase(pages.begin() + index);
    {
        const QSignalBlocker block(bar);
        // The widget is already erased, so PageCount() is the index of the last tab: of three
        // pages two are left, and tab 2 goes.
        bar->removeTab(PageCount());   // the texts stay in order: the last tab goes
    }
    // Leaves no current page until PageSelected names one; methods called in between test for
    // null.
    if (current == gone)
        current = nullptr;
    actions[ID_DELETE_PAGE]->setEnabled(PageCount() >= 2);
    // The widget lets go of its page now: the window deletes the page after this call.
    delete gone;
}

// Only asks the window; the widgets switch in PageSelected.
void COutputTab::SelectPage(int index) { frame->Window().SelectPage(index); }

// Makes the tab follow the window's choice. Check states and button visibility are settled before
// the layout, because they decide how wide the mode bar is, and the page is shown last so that it
// appears at its final size.
void COutputTab::PageSelected(int index)
{
    CGraphPageWnd* p = GetPage(index);
    if (!p)
        return;
    if (current && current != p)
        current->hide();
    current = p;
    {
        // Without the blocker, moving the bar would look like a user's click.
        const QSignalBlocker block(bar);
        bar->setCurrentIndex(index);
    }
    UpdateChecks();
    UpdateInitialButtons();
    UpdateZoomOutButton();
    LayoutChildren();
    current->ReadoutModeChanged();
    current->show();
}

// Reads everything from the page and changes nothing in it, so it can be called after any command.
void COutputTab::UpdateChecks()
{
    if (!current)
        return;
    COutputView& v = current->Page();
    const int style = v.GetPlot().style;
    actions[ID_TABLE]->setChecked(v.TableMode());
    actions[ID_FFT]->setChecked(v.Fft());
    actions[ID_LEGEND]->setChecked(v.LegendShown());
    actions[ID_PARAMETERS]->setChecked(v.ParamsShown());
    actions[ID_OSCILLOSCOPE]->setChecked(v.Scope());
    actions[ID_COLORS]->setChecked(style & PS_Colours);
    actions[ID_DASHED_LINES]->setChecked(style & PS_Dashes);
    actions[ID_DATA_POINTS]->setChecked(style & PS_Points);
    actions[ID_GRID]->setChecked(style & PS_Grid);
    actions[ID_INITIAL_CONDITIONS]->setChecked(v.InitialConditions());
    actions[ID_READOUT]->setChecked(v.Readout());
    actions[ID_NULLCLINES]->setChecked(v.Nullclines());
    for (int id : GraphOnly)
        actions[id]->setVisible(!v.TableMode());
    // The loop above shows Oscilloscope along with the other graph buttons; this applies its
    // further conditions again.
    if (!v.TableMode())
        UpdateOscilloscopeButton();
}

// Tabs on top, below them Run Model, the mode bar and the text side by side, and the current page
// in the rest. Other pages keep their old geometry until PageSelected lays them out.
void COutputTab::LayoutChildren()
{
    const int tabH = bar->sizeHint().height();
    bar->setGeometry(0, 0, width(), tabH);
    const QRect area(0, tabH, width(), std::max(0, height() - tabH));
    const QSize s1 = bar1->sizeHint();
    bar1->setGeometry(area.left(), area.top(), s1.width(), s1.height());
    // In a tab 600 wide, with Run Model 30 wide and 100 kept for the text, the text starts at 500
    // at the latest and the mode bar may take up to 470.
    const int textLeftMax = area.right() + 1 - textWidth;
    const int avail = std::max(0, textLeftMax - (area.left() + s1.width()));
    // As wide as the visible buttons need (the hint, not the buttons' last places, which go stale
    // while the bar is narrow), at most what the text leaves.
    const QSize s2 = bar2->sizeHint();
    bar2->setGeometry(area.left() + s1.width(), area.top(), std::min(avail, s2.width()),
                      std::max(s2.height(), s1.height()));
    const int textH = QFontMetrics(font()).height();
    // The text takes all that the mode bar leaves: after a bar of 250 that starts at 30 it runs
    // from 280 to 600.
    const int tl = bar2->x() + bar2->width();
    text->setGeometry(tl, area.top(), std::max(0, area.right() + 1 - tl), textH);
    // The page starts under the taller of bar and text, plus a frame's height. Negative sizes in a
    // very small window are cut to zero.
    const int below = area.top() + std::max(bar2->height(), textH) + GetSystemMetrics(SM_CYFRAME);
    if (current)
        current->setGeometry(area.left(), below, area.width(), std::max(0, area.bottom() + 1 - below));
}

void COutputTab::resizeEvent(QResizeEvent*)
{
    if (current)
        LayoutChildren();
}

bool COutputTab::eventFilter(QObject* o, QEvent* e)
{
    // Returning true ends the event here, so the widget's own paint handling does not run after
    // PaintText.
    if (o == text && e->type() == QEvent::Paint) {
        PaintText(text);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// Shows the readout while the page is a graph in readout or initial-conditions mode, otherwise the
// run statistics.
void COutputTab::PaintText(QWidget* w)
{
    QPainter p(w);
    p.fillRect(w->rect(), ButtonFace());
    p.setFont(font());
    if (current && !current->Page().TableMode() &&
        (current->Page().Readout() || current->Page().InitialConditions())) {
        QtDrawContext dc(&p, 96, 96);
        dc.SetFont(GraphTextFont(96));
        dc.SetBackColour(MakeColour(212, 208, 200));
        dc.SetBackMode(BackMode::Transparent);
        current->GetReadout().PaintText(&dc);
        return;
    }
    const QString t = QString::fromStdString(runText);
    const int tw = p.fontMetrics().horizontalAdvance(t);
    // Right-aligned while it fits: text of 100 in a width of 320 starts at 220. Longer text starts
    // at the left margin and is cut on the right, so its beginning stays readable.
    const int x = std::max(GetSystemMetrics(SM_CXFRAME), w->width() - tw);
    p.setClipRect(w->rect());
    p.drawText(QRect(x, 0, w->width() - x, w->height()), Qt::AlignLeft | Qt::AlignTop, t);
}

void COutputTab::UpdateRunText()
{
    runText = frame->Window().RunText();
    // While the readout occupies the area, the new text is only stored and appears when the area
    // is next painted without it.
    if (!(current && !current->Page().TableMode() && current->Page().Readout()))
        text->update();
}

// Covers what depends on the window as a whole; UpdateChecks covers what depends on the page.
void COutputTab::UpdateButtons()
{
    const GraphWindow& w = frame->Window();
    actions[ID_RUN_MODEL]->setEnabled(w.RunModelEnabled());
    actions[ID_LOCK]->setChecked(w.Locked());
    actions[ID_LOCK]->setEnabled(w.LockEnabled());
    actions[ID_OVERLAY]->setChecked(w.Overlay());
    // Overlay is available under the same condition as Lock.
    actions[ID_OVERLAY]->setEnabled(w.LockEnabled());
    actions[ID_FFT]->setVisible(!w.IsParameterPlot());
    UpdateOscilloscopeButton();
    UpdateInitialButtons();
}

// Shown for a time plot whose document has a trigger symbol, on a page in graph mode, and disabled
// while the page shows its FFT.
void COutputTab::UpdateOscilloscopeButton()
{
    const GraphWindow& w = frame->Window();
    const bool show = !w.IsParameterPlot() && w.Document().TriggerSymbol() != nullptr &&
                      !(current && current->Page().TableMode());
    actions[ID_OSCILLOSCOPE]->setVisible(show);
    actions[ID_OSCILLOSCOPE]->setEnabled(!(current && current->Page().Fft()));
}

void COutputTab::UpdateZoomOutButton()
{
    actions[ID_ZOOM_OUT]->setEnabled(current && current->Page().CanZoomOut());
}

// Besides setting the buttons, this switches the page's initial-conditions and nullclines modes
// off when they are no longer possible, so a mode cannot stay on behind a disabled button. It runs
// when the axes, the window's state or the current page change.
void COutputTab::UpdateInitialButtons()
{
    if (!current)
        return;
    const bool can = current->GetReadout().PickInitialConditions(false, &frame->Window().Document());
    actions[ID_INITIAL_CONDITIONS]->setEnabled(can);
    actions[ID_NULLCLINES]->setEnabled(can);
    COutputView& v = current->Page();
    if (!can && v.InitialConditions()) {
        v.SetInitialConditions(false);
        // The marker belongs to the mode just switched off.
        current->ReadoutModeChanged();
    }
    if (!can && v.Nullclines())
        v.SetNullclines(false);
    actions[ID_INITIAL_CONDITIONS]->setChecked(v.InitialConditions());
    actions[ID_NULLCLINES]->setChecked(v.Nullclines());
}

// Toggles points, or lines with Ctrl, and never leaves the curves with neither. With only points
// on, a plain click clears them and turns lines on; with only lines on, Ctrl clears those and
// turns points on.
void COutputTab::DataPoints(bool ctrl)
{
    COutputView& v = current->Page();
    const int first = ctrl ? PS_Lines : PS_Points;
    const int other = ctrl ? PS_Points : PS_Lines;
    v.ToggleStyle(first);
    if (!(v.GetPlot().style & (PS_Lines | PS_Points)))
        v.ToggleStyle(other);
    actions[ID_DATA_POINTS]->setChecked(v.GetPlot().style & PS_Points);
}

// Window commands return from the first switch and need no page. Page commands fall to the second
// switch and share the ending, which refreshes the buttons and marks the window modified.
bool COutputTab::OnCommand(int id, Qt::KeyboardModifiers flags)
{
    const bool ctrl = flags & Qt::ControlModifier;
    GraphWindow& window = frame->Window();
    switch (id) {
    case ID_RUN_MODEL:
        // A parameter plot runs itself; a time plot leaves the run to the document.
        if (window.IsParameterPlot())
            window.RunParameterPlot();
        else
            frame->Doc()->RunModel();
        return true;
    case ID_NEW_PAGE:
        window.NewPage();
        return true;
    case ID_DELETE_PAGE:
        window.DeletePage();
        return true;
    case ID_LOCK:
        window.SetLock(!window.Locked());
        window.SetModified();
        return true;
    case ID_OVERLAY:
        window.SetOverlay(!window.Overlay());
        window.SetModified();
        return true;
    default:
        break;
    }
    // The 3D graph has no button in the mode bar and has to be let through by name.
    if (std::find(std::begin(Buttons), std::end(Buttons), id) == std::end(Buttons) && id != ID_3D_GRAPH)
        return false;
    if (!current) {
        window.SetModified();
        return true;
    }
    COutputView& v = current->Page();
    switch (id) {
    case ID_TABLE:
        // Runs before the mode flips, so the old mode gives the new visibility: a page leaving its
        // table gets the graph buttons back.
        for (int g : GraphOnly)
            actions[g]->setVisible(v.TableMode());
        v.SetTableMode(!v.TableMode());
        UpdateChecks();
        // The number of visible buttons has changed, and with it the width of the mode bar and the
        // place of the text.
        LayoutChildren();
        break;
    case ID_FFT:
        v.SetFft(!v.Fft());
        UpdateOscilloscopeButton();
        break;
    case ID_LEGEND:
        v.SetLegendShown(!v.LegendShown());
        break;
    case ID_PARAMETERS:
        v.SetParamsShown(!v.ParamsShown());
        break;
    case ID_OSCILLOSCOPE:
        v.SetScope(!v.Scope());
        break;
    case ID_COLORS:
        v.ToggleStyle(PS_Colours);
        break;
    case ID_DASHED_LINES:
        v.ToggleStyle(PS_Dashes);
        break;
    case ID_GRID:
        v.ToggleStyle(PS_Grid);
        break;
    case ID_DATA_POINTS:
        DataPoints(ctrl);
        break;
    case ID_READOUT:
        v.SetReadout(!v.Readout());
        current->ReadoutModeChanged();
        break;
    case ID_INITIAL_CONDITIONS:
        v.SetInitialConditions(!v.InitialConditions());
        current->ReadoutModeChanged();
        break;
    case ID_NULLCLINES:
        v.SetNullclines(!v.Nullclines());
        break;
    case ID_ZOOM_OUT:
        // Ctrl is handed on to the page's ZoomOut, which also decides whether a further step is
        // left for the button.
        v.ZoomOut(ctrl);
        UpdateZoomOutButton();
        break;
    case ID_3D_GRAPH: {
        // The page's table in a temporary file, shown by a Java view.
        std::string path, error;
        try {
            if (!v.WriteTableFile(path, error)) {
                // An empty error text means there is nothing to report. The break leaves the
                // switch, not just the try block, and goes on to the shared ending.
                if (!error.empty())
                    throw std::runtime_error(error);
                break;
            }
            auto* doc = dynamic_cast<CVelmoraDoc*>(&window.Document());
            CVelmoraApp::Get()->GetJava().StartJavaViewThread(path, static_cast<int>(reinterpret_cast<intptr_t>(doc)));
        } catch (const std::exception& e) {
            AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
        }
        break;
    }
    }
    // Brings the check that Qt flipped on the click back in line with what the page really did.
    UpdateChecks();
    UpdateZoomOutButton();
    text->update();
    window.SetModified();
    return true;
}
