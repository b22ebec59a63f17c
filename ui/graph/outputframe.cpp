// A graph window: its runs, Lock and Overlay, title, discarding and closing, and the
// interfaces through which the document, the pages and the stored state reach it.
#include "ui/graph/outputframe.h"

#include <QAction>
#include <QMdiArea>
#include <cstdio>

#include "app/graph/outputview.h"
#include "app/run/rundoc.h"
#include "engine/model.h"
#include "ui/graph/outputtab.h"
#include "ui/graph/graphpagewnd.h"
#include "platform/core/metrics.h"
#include "ui/resource.h"
#include "platform/widgets/msgbox.h"
#include "platform/core/strings.h"

COutputFrame* COutputFrame::Create(COutputDocument* doc, const QRect& rect, bool show)
{
    COutputFrame* f = new COutputFrame(doc, nullptr);
    f->Place(rect);
    if (show) {
        f->show();
        if (QMdiArea* area = f->mdiArea())
            area->setActiveSubWindow(f);
        f->Activate();
    }
    return f;
}

COutputFrame::COutputFrame(COutputDocument* d, const COutputFrame* source)
    : CChildFrame(d->Document(), QString()), GraphWindow(&d->Runs()), odoc(d)
{
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    if (source) {
        parameter = source->parameter;
        if (source->prmId)
            prmId.reset(new PrmID(*source->prmId));
        locked = source->locked;
        overlay = source->overlay;
        runs = source->runs;
        SyncViews();
    }
    tab = new COutputTab(this, source ? source->tab : nullptr);
    tab->setObjectName("59648");
    setWidget(tab);
    if (!canClose)
        canClose = [this](CChildFrame*) { return CanClose(); };
    connect(this, &QMdiSubWindow::aboutToActivate, this, [this] { Activate(); });
    if (QMdiArea* area = odoc->MdiArea())
        area->addSubWindow(this);
    odoc->AddWindow(this);
    UpdateTitle();
}

COutputFrame::~COutputFrame()
{
    if (!detached)
        odoc->RemoveWindow(this);
    canClose = nullptr;
    // The pages read the window while they go.
    delete tab;
    tab = nullptr;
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
    if (detached)
        return;
    odoc->RemoveWindow(this);
    detached = true;
    // The pages read the document while they go: they go now.
    setWidget(nullptr);
    delete tab;
    tab = nullptr;
    views.clear();
    progressViews.clear();
    progressRuns.clear();
    runs.clear();
    DetachAndDestroy();
}

// Runs and the views the pages read.

void COutputFrame::SyncViews()
{
    views.clear();
    for (const RCPtr<Run>& r : runs)
        views.emplace_back(new RunView(r.get()));
}

int COutputFrame::RunCount() { return static_cast<int>(views.size()); }

GraphRun* COutputFrame::RunAt(int i)
{
    return i >= 0 && static_cast<size_t>(i) < views.size() ? views[static_cast<size_t>(i)].get() : nullptr;
}

bool COutputFrame::HeldElsewhere(const Run* run) const
{
    for (const CGraphWindow* c : GraphWindow::doc->GraphWindows())
        if (const GraphWindow* w = dynamic_cast<const GraphWindow*>(c))
            if (w != this)
                for (const RCPtr<Run>& r : w->Runs())
                    if (r.get() == run)
                        return true;
    return false;
}

void COutputFrame::OnRunsChanged()
{
    if (!tab)
        return;
    if (!progressRuns.empty())
        DropShownRuns();
    SyncViews();
    for (int i = 0; i < tab->PageCount(); ++i)
        tab->GetPage(i)->Page().Refresh(COutputView::RefreshAll);
    tab->UpdateRunText();
    UpdateTitle();
}

void COutputFrame::ShowRunProgress(Run* run, bool keep)
{
    CGraphPageWnd* page = CurrentPage();
    if (!page || !run)
        return;
    progressRuns.emplace_back(run);
    progressViews.emplace_back(new RunView(run));
    page->Page().ShowRunProgress(progressViews.back().get(), keep);
}

void COutputFrame::DropShownRuns()
{
    if (CGraphPageWnd* page = CurrentPage())
        if (page->Page().RunInProgress())
            page->Page().EndRunProgress();
    progressViews.clear();
    progressRuns.clear();
}

void COutputFrame::Discard(bool all)
{
    if (runs.empty())
        return;
    if (locked) {
        std::string list;
        if (all) {
            list = RunListText(runs);
        } else {
            char buf[48];
            std::snprintf(buf, sizeof buf, LoadAppString(261), runs.back()->number);
            list = buf;
        }
        if (AppMessageBox(FormatAppString1(260, list), MB_OKCANCEL | MB_ICONEXCLAMATION, this) != IDOK)
            return;
    }
    GraphWindow::doc->DiscardRunsInOtherWindows(this, all);
    if (all)
        runs.clear();
    else
        runs.pop_back();
    OnRunsChanged();
}

bool COutputFrame::CanClose()
{
    const std::string list = RunListText(runs, [this](const Run* r) { return !HeldElsewhere(r); });
    if (list.empty())
        return true;
    return AppMessageBox(FormatAppString1(256, list), MB_OKCANCEL | MB_ICONEXCLAMATION, this) == IDOK;
}

// Title.

void COutputFrame::UpdateTitle()
{
    std::string t = RunListText(runs);
    if (!t.empty())
        t += ": ";
    CGraphPageWnd* page = CurrentPage();
    std::string ys;
    if (page)
        for (const YVarID& y : page->Page().YVariables())
            if (y.shown && y.get()) {
                if (!ys.empty())
                    ys += ", ";
                ys += y.get()->displayName();
            }
    t += ys.empty() ? "?" : ys;
    t += " vs. ";
    if (page && page->Page().Fft())
        t += "FREQ";
    else if (page && page->Page().XVariable())
        t += page->Page().XVariable()->displayName();
    title = t;
    SetFrameTitle(QString::fromStdString(title));
    if (!GetDocument())
        setWindowTitle(QString::fromStdString(GraphWindow::doc->GetTitle() + " - " + title));
}

// Parameter, Lock, Overlay.

void COutputFrame::SetParameter(const ParamDefault* p)
{
    parameter = p;
    OnParameterChanged();
}

void COutputFrame::OnParameterChanged()
{
    prmId.reset(parameter ? new PrmID(parameter->sym) : nullptr);
    if (!tab)
        return;
    tab->UpdateFftButton();
    tab->UpdateOscilloscopeButton();
    model* m = Model();
    for (int i = 0; i < tab->PageCount(); ++i) {
        COutputView& v = tab->GetPage(i)->Page();
        if (parameter)
            v.SetXVariable(new PrmID(parameter->sym));
        else if (m && m->symbols.size() > static_cast<size_t>(model::SS_TIME))
            v.SetXVariable(new SymID(&m->symbols[model::SS_TIME]));
    }
}

void COutputFrame::OnFlagsChanged()
{
    if (!tab)
        return;
    tab->UpdateLockButton();
    tab->UpdateOverlayButton();
    tab->UpdateInitialButtons();
}

void COutputFrame::UpdateOscilloscope(bool)
{
    if (tab)
        tab->UpdateOscilloscopeButton();
}

void COutputFrame::SetModelFont(const FontSpec& font)
{
    for (int i = 0; i < tab->PageCount(); ++i)
        tab->GetPage(i)->Page().SetModelFont(font);
}

void COutputFrame::DatasetRemoved(int id)
{
    for (int i = 0; i < tab->PageCount(); ++i)
        tab->GetPage(i)->Page().DatasetRemoved(id);
}

CGraphPageWnd* COutputFrame::CurrentPage() const { return tab ? tab->CurrentPage() : nullptr; }

// Commands.

namespace {

// The page's own action behind a File or Edit menu command, or null.
QAction* PageAction(CGraphPageWnd* p, int id)
{
    if (!p)
        return nullptr;
    switch (id) {
    case COutputViewWnd::ID_EDIT_COPY: return p->CopyAction();
    case COutputViewWnd::ID_FILE_SAVE_WINDOW_AS: return p->SaveAction();
    case COutputViewWnd::ID_FILE_PRINT: return p->PrintAction();
    case COutputViewWnd::ID_FILE_PRINT_PREVIEW: return p->PrintPreviewAction();
    default: return nullptr;
    }
}

}

bool COutputFrame::OnCommand(int id)
{
    if (QAction* a = PageAction(CurrentPage(), id)) {
        if (a->isEnabled())
            a->trigger();
        return true;
    }
    switch (id) {
    case ID_VARBUTTONS:
        if (CGraphPageWnd* p = CurrentPage())
            p->ToggleVarButtons();
        SetModified();
        return true;
    case ID_DISCARD_LAST:
    case ID_DISCARD_ALL:
        Discard(id == ID_DISCARD_ALL);
        return true;
    case ID_DUPLICATE:
        Duplicate(false);
        return true;
    case 32775:
        ChooseVariables();
        return true;
    case ID_AXIS_SETTINGS:
        if (CGraphPageWnd* p = CurrentPage())
            p->AxisSettings(-1);   // the page shown last
        return true;
    default:
        return tab && tab->OnCommand(id);
    }
}

bool COutputFrame::OnUpdateCommand(CCmdUI& ui)
{
    if (QAction* a = PageAction(CurrentPage(), ui.id)) {
        ui.Enable(a->isEnabled());
        ui.SetText(a->text());   // "Print Graph...", "Copy Table" and the like
        return true;
    }
    switch (ui.id) {
    case ID_VARBUTTONS:
        ui.SetCheck(CurrentPage() && CurrentPage()->Page().VarButtons());
        return true;
    case ID_AXIS_SETTINGS:
        ui.Enable(CurrentPage() && !CurrentPage()->Page().TableMode() && CGraphPageWnd::axisSettings);
        return true;
    case ID_DISCARD_LAST:
    case ID_DISCARD_ALL:
        ui.Enable(!runs.empty());
        return true;
    case ID_DUPLICATE:
        return true;
    default:
        return false;
    }
}

// GraphWindow.

int COutputFrame::PageCount() { return tab ? tab->PageCount() : 0; }

const VarID* COutputFrame::PageXVariable(int page) const
{
    CGraphPageWnd* p = tab ? tab->GetPage(page) : nullptr;
    return p ? p->Page().XVariable() : nullptr;
}

const std::vector<YVarID>& COutputFrame::PageYVariables(int page) const
{
    static const std::vector<YVarID> none;
    CGraphPageWnd* p = tab ? tab->GetPage(page) : nullptr;
    return p ? p->Page().YVariables() : none;
}

void COutputFrame::SetFirstPageYVariables(const std::vector<YVarID>& vars)
{
    if (CGraphPageWnd* p = tab->GetPage(0)) {
        p->Page().SetYVariables(vars);
        p->Page().Refresh(COutputView::RefreshData);
        UpdateTitle();
    }
}

GraphWindow* COutputFrame::Duplicate(bool reset)
{
    COutputFrame* f = new COutputFrame(odoc, this);
    if (reset) {
        f->SetLock(false);
        f->SetOverlay(false);
    }
    const QRect r = NormalRect().translated(GetSystemMetrics(SM_CXSIZE) + GetSystemMetrics(SM_CXFRAME),
                                            GetSystemMetrics(SM_CYSIZE) + GetSystemMetrics(SM_CYFRAME));
    f->setGeometry(r);
    f->show();
    f->OnRunsChanged();
    SetModified();
    return f;
}

void COutputFrame::Activate() { GraphWindow::doc->ActivateOutputWindow(this); }

void COutputFrame::EnableRunControls(bool enable, const ParamDefault* key)
{
    if (tab)
        tab->UpdateRunState(!enable, key == parameter);
}

// COutputWindow.

model* COutputFrame::Model() { return GraphWindow::doc->GetModel(); }
DatasetManager* COutputFrame::Datasets() { return odoc->Datasets(); }
FontSpec COutputFrame::ModelFont() { return odoc->ModelFont(); }
std::string COutputFrame::DocTitle() { return GraphWindow::doc->GetTitle(); }
const AppSettings& COutputFrame::Settings() { return odoc->Settings(); }

std::vector<std::string> COutputFrame::ParameterNames()
{
    std::vector<std::string> names;
    for (const ParamDefault& d : GraphWindow::doc->ParameterDefaults())
        names.push_back(SymbolDisplayName(d.sym));
    return names;
}

void COutputFrame::SetModified() { GraphWindow::doc->SetModifiedFlag(true); }

bool COutputFrame::IsCurrentPage(const COutputView* page)
{
    CGraphPageWnd* p = CurrentPage();
    return p && &p->Page() == page;
}

void COutputFrame::UpdateButtons()
{
    if (!tab)
        return;
    tab->UpdateZoomOutButton();
    tab->UpdateInitialButtons();
}

void COutputFrame::RepaintReadout()
{
    if (tab && tab->TextArea())
        tab->TextArea()->update();
}

void COutputFrame::ChooseVariables()
{
    if (CGraphPageWnd* p = CurrentPage())
        p->ChooseVariables();
}

// CGraphWindow.

int COutputFrame::CountShown(int page, const std::vector<const VarID*>& ids) const
{
    int n = 0;
    for (const VarID* id : ids)
        for (const YVarID& y : PageYVariables(page))
            if (y.shown && y.get() && id && y.get()->matches(*id)) {
                ++n;
                break;
            }
    return n;
}

void COutputFrame::AddVariables(int page, const std::vector<const VarID*>& ids)
{
    CGraphPageWnd* p = tab->GetPage(page);
    if (!p)
        return;
    std::vector<YVarID> ys = p->Page().YVariables();
    for (const VarID* id : ids)
        if (id)
            ys.emplace_back(id->clone(), true, false);
    p->Page().SetYVariables(ys);
    p->Page().Refresh(COutputView::RefreshData);
    UpdateTitle();
}

void COutputFrame::ShowPage(int page)
{
    tab->SelectPage(page);
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
    Activate();
}

void COutputFrame::UpdateDataset(int)
{
    for (int i = 0; i < tab->PageCount(); ++i)
        tab->GetPage(i)->Page().Refresh(COutputView::RefreshData);
}

void COutputFrame::Redraw()
{
    for (int i = 0; i < tab->PageCount(); ++i)
        tab->GetPage(i)->Page().Refresh(COutputView::RefreshAll);
}

// GraphWindowRecord.

TagRect COutputFrame::GetPlacementRect()
{
    const QRect r = NormalRect();
    return TagRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

void COutputFrame::SavePage(TagWriter& w, int id, int page)
{
    if (CGraphPageWnd* p = tab->GetPage(page))
        p->Page().SaveState(w, id);
}

bool COutputFrame::GetOrAddPage(int page) { return tab->GetOrAddPage(page) != nullptr; }

void COutputFrame::LoadPage(const TagReader& r, int id, int page)
{
    if (CGraphPageWnd* p = tab->GetPage(page)) {
        p->Page().LoadState(r, id, odoc->Records());
        p->ReadoutModeChanged();
        if (p == CurrentPage())
            tab->SelectPage(page);
    }
}

int COutputFrame::ShownPage() { return tab->CurrentIndex(); }

void COutputFrame::SelectPage(int page) { tab->SelectPage(page); }

void COutputFrame::ShowFirstTime()
{
    show();
    Activate();
}

void COutputFrame::ReportError(const std::string& text) { AppMessageBox(text, MB_OK | MB_ICONEXCLAMATION, this); }

COutputView* COutputFrame::CurrentOutputView()
{
    CGraphPageWnd* page = CurrentPage();
    return page ? &page->Page() : nullptr;
}
