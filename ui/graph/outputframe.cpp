// A graph window's frame: caption, placement, the window's commands and its view side.
#include "ui/graph/outputframe.h"

#include <QAction>
#include <QMdiArea>

#include "app/graph/outputview.h"
#include "ui/graph/outputtab.h"
#include "ui/graph/graphpagewnd.h"
#include "ui/resource.h"

// Builds a graph window's frame and then carries traffic both ways between the graph window it
// owns and the tab that shows its pages. Menu commands go first to the current page's own actions,
// then to the window or page; notifications from the window come back through the view methods and
// are handed to the tab. Both the tab and the window may already be gone while the frame still
// exists, so nearly every entry point tests one of them. Teardown runs in a fixed order: the tab,
// the window's view pointer, then the window.
COutputFrame* COutputFrame::Create(COutputDocument* host, GraphWindow* window, const QRect& rect, bool show)
{
    COutputFrame* f = new COutputFrame(host, window);
    f->Place(rect);
    if (show)
        f->Window().Show();
    return f;
}

// The window is stored before the body runs because the tab's constructor reads it through
// Window() to build its pages. SetView follows the tab, so view calls find a tab to go to.
COutputFrame::COutputFrame(COutputDocument* d, GraphWindow* w)
    : CChildFrame(d->Document(), QString()), odoc(d), window(w)
{
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    tab = new COutputTab(this);
    tab->setObjectName(QString::number(IDW_PANE_FIRST));
    setWidget(tab);
    window->SetView(this);
    // A close hook that is already set is kept.
    if (!canClose)
        canClose = [this](CChildFrame*) { return Window().CanClose(); };
    // The test covers a frame whose window was released by DetachFromDocument and which is
    // activated before it is destroyed.
    connect(this, &QMdiSubWindow::aboutToActivate, this, [this] {
        if (window)
            window->Activate();
    });
    if (QMdiArea* area = odoc->MdiArea())
        area->addSubWindow(this);
    TitleChanged();
}

// The close hook calls Window(), so it is dropped before the window is. Clearing the view before
// the reset keeps the dying window from calling into a frame that is being destroyed.
COutputFrame::~COutputFrame()
{
    canClose = nullptr;
    // The page widgets let go of the pages before the window goes.
    delete tab;
    tab = nullptr;
    if (window)
        window->SetView(nullptr);
    window.reset();
}

void COutputFrame::Place(const QRect& rect)
{
    if (!rect.isEmpty()) {
        setGeometry(rect);
        return;
    }
    // The default place, cascaded inside the MDI area (the area's own placement may put it
    // beside the other windows, out of sight).
    setGeometry(DefaultRect(mdiArea(), QSize(640, 440)));
}

void COutputFrame::DetachFromDocument()
{
    // A second call finds no window and does nothing.
    if (!window)
        return;
    // The pages read the document while they go: they go now, and the window with them.
    setWidget(nullptr);
    // setWidget(nullptr) only releases the tab from the subwindow and does not delete it, so it is
    // deleted by hand.
    delete tab;
    tab = nullptr;
    window->SetView(nullptr);
    window.reset();
    DetachAndDestroy();
}

// Null when the tab is gone or has no current page; callers test for it.
CGraphPageWnd* COutputFrame::CurrentPage() const { return tab ? tab->CurrentPage() : nullptr; }

void COutputFrame::ChooseVariables()
{
    if (CGraphPageWnd* p = CurrentPage())
        p->ChooseVariables();
}

// Commands.

namespace {

// The page's own action behind a File or Edit menu command, or null.
QAction* PageAction(CGraphPageWnd* p, int id)
{
    if (!p)
        return nullptr;
    switch (id) {
    case ID_EDIT_COPY: return p->CopyAction();
    case ID_SAVE_WINDOW_AS: return p->SaveAction();
    case ID_FILE_PRINT: return p->PrintAction();
    case ID_FILE_PRINT_PREVIEW: return p->PrintPreviewAction();
    default: return nullptr;
    }
}

}

bool COutputFrame::OnCommand(int id)
{
    if (!window)
        return false;
    // A page action that is disabled still counts as handled, so the command is not offered to
    // anyone else.
    if (QAction* a = PageAction(CurrentPage(), id)) {
        if (a->isEnabled())
            a->trigger();
        return true;
    }
    switch (id) {
    case ID_VARIABLE_BUTTONS:
        if (CGraphPageWnd* p = CurrentPage())
            p->ToggleVarButtons();
        window->SetModified();
        return true;
    case ID_DISCARD_LAST_RUN:
    case ID_DISCARD_ALL_RUNS:
        window->Discard(id == ID_DISCARD_ALL_RUNS);
        return true;
    case ID_DUPLICATE_WINDOW:
        window->Duplicate(false);
        return true;
    case ID_CHOOSE_VARIABLES:
        ChooseVariables();
        return true;
    case ID_PARAMETER_PLOT:
        // False leaves the command to the document, in step with OnUpdateCommand, which claims it
        // under the same condition.
        if (!window->IsParameterPlot())
            return false;
        ChooseVariables();
        return true;
    case ID_AXIS_SETTINGS:
        if (CGraphPageWnd* p = CurrentPage())
            p->AxisSettings(-1);   // the page shown last
        return true;
    default:
        return false;
    }
}

bool COutputFrame::OnUpdateCommand(CCmdUI& ui)
{
    if (!window)
        return false;
    if (QAction* a = PageAction(CurrentPage(), ui.id)) {
        ui.Enable(a->isEnabled());
        ui.SetText(a->text());   // "Print Graph...", "Copy Table" and the like
        return true;
    }
    switch (ui.id) {
    case ID_VARIABLE_BUTTONS:
        ui.SetCheck(CurrentPage() && CurrentPage()->Page().VarButtons());
        return true;
    case ID_AXIS_SETTINGS:
        // Needs a page in graph mode and an installed settings sheet; an empty std::function tests
        // as false.
        ui.Enable(CurrentPage() && !CurrentPage()->Page().TableMode() && CGraphPageWnd::axisSettings);
        return true;
    case ID_DISCARD_LAST_RUN:
    case ID_DISCARD_ALL_RUNS:
        ui.Enable(!window->Runs().empty());
        return true;
    case ID_DUPLICATE_WINDOW:
    case ID_CHOOSE_VARIABLES:
        return true;
    case ID_PARAMETER_PLOT:
        // The document's command, unless this window plots against a parameter.
        return window->IsParameterPlot();
    default:
        return false;
    }
}

// The view of the window.

void COutputFrame::PageAdded(int index)
{
    if (tab)
        tab->PageAdded(index);
}

void COutputFrame::PageRemoved(int index)
{
    if (tab)
        tab->PageRemoved(index);
}

void COutputFrame::PageSelected(int index)
{
    if (tab)
        tab->PageSelected(index);
}

void COutputFrame::RunsChanged()
{
    if (tab)
        tab->UpdateRunText();
}

void COutputFrame::StateChanged()
{
    if (tab)
        tab->UpdateButtons();
}

// Without a document the caption is composed here, for example "Model - Graph" from the document
// title "Model" and the window title "Graph".
void COutputFrame::TitleChanged()
{
    if (!window)
        return;
    SetFrameTitle(QString::fromStdString(window->Title()));
    if (!GetDocument())
        setWindowTitle(QString::fromStdString(window->DocTitle() + " - " + window->Title()));
}

void COutputFrame::AxesChanged()
{
    if (!tab)
        return;
    tab->UpdateZoomOutButton();
    tab->UpdateInitialButtons();
}

// The update ends in COutputTab::PaintText, which draws the readout.
void COutputFrame::RepaintReadout()
{
    if (tab && tab->TextArea())
        tab->TextArea()->update();
}

TagRect COutputFrame::PlacementRect() const
{
    // QRect's right and bottom are inclusive while TagRect gets exclusive edges: a frame at 0,0 of
    // 640 x 440 has right() 639 and is stored as 640.
    const QRect r = CChildFrame::NormalRect();
    return TagRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

void COutputFrame::ShowWindow()
{
    show();
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
}
