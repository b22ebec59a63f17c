// A graph window: runs, Lock and Overlay, the parameter, pages, title, discarding and closing,
// and its stored record.
#include "app/graph/graphwindow.h"

#include <algorithm>
#include <cstdio>

#include "app/core/format.h"
#include "app/graph/graphwindows.h"
#include "app/graph/outputview.h"
#include "app/storage/storedrecords.h"
#include "engine/model.h"
#include "platform/core/metrics.h"
#include "platform/core/msgbox.h"
#include "platform/core/strings.h"

// Keeps the runs, pages, parameter and title of one graph window, and tells an attached view about
// changes. Runs are shared by reference between windows; a locked window neither takes new ones
// nor gives them up when another window discards them. Changes to the runs go through
// OnRunsChanged, which refreshes the pages, then the view, then the title. The view is optional,
// so the state lives here and is complete without it.
RunWindows& GraphDocument::OutputWindows() { return GraphWindows(); }

GraphWindow* GraphDocument::NewGraphWindow(const TagRect& rect, bool show, const GraphWindow* source)
{
    CDocWindows* w = Windows();
    return w ? w->CreateGraphWindow(rect, show, source) : nullptr;
}

GraphWindow::GraphWindow(GraphDocument& d) : doc(d)
{
    // The title is built from the current page, so a page has to exist and be selected before
    // UpdateTitle.
    AddPage(nullptr);
    current = 0;
    doc.GraphWindows().Add(this);
    UpdateTitle();
}

GraphWindow::GraphWindow(GraphDocument& d, const GraphWindow& source) : doc(d)
{
    parameter = source.parameter;
    if (source.prmId)
        prmId.reset(new PrmID(*source.prmId));
    locked = source.locked;
    overlay = source.overlay;
    // Copying the vector shares the runs themselves, so both windows then hold the same ones and
    // HeldElsewhere can find them.
    runs = source.runs;
    for (const auto& p : source.pages)
        AddPage(p.get());
    current = source.current;
    doc.GraphWindows().Add(this);
    OnRunsChanged();
}

GraphWindow::~GraphWindow()
{
    // The window leaves the document's list first, so nothing reaches it through the list while
    // its pages go.
    doc.GraphWindows().Remove(this);
    // The pages read the window while they go.
    pages.clear();
}

// Runs.

void GraphWindow::CommitRuns(const std::vector<RCPtr<Run>>& add)
{
    // The first run's key stands for the whole batch, so the runs of one call must share it. Keys
    // are compared as pointers, and null marks a window without a parameter.
    if (locked || add.empty() || add.front()->key != parameter)
        return;
    if (!overlay)
        runs.clear();
    runs.insert(runs.end(), add.begin(), add.end());
    OnRunsChanged();
}

void GraphWindow::ShowRun(Run* run)
{
    if (locked || !run || run->key != parameter)
        return;
    COutputView* page = CurrentPage();
    if (!page)
        return;
    // The reference keeps the run alive while the page draws its progress.
    shownRuns.emplace_back(run);
    page->ShowRunProgress(run, overlay);
}

void GraphWindow::DropShownRuns()
{
    // Progress ends before the references are released, since the page may still be drawing one of
    // these runs.
    if (COutputView* page = CurrentPage())
        if (page->RunInProgress())
            page->EndRunProgress();
    shownRuns.clear();
}

void GraphWindow::ReplaceLastRun(const RCPtr<Run>& run)
{
    // Only the same run, known by its number, is replaced; the rest of the list keeps its order.
    if (runs.empty() || !run || runs.back()->number != run->number)
        return;
    runs.back() = run;
    OnRunsChanged();
}

void GraphWindow::RemoveRunsOf(const GraphWindow& other, bool all)
{
    if (locked || &other == this)
        return;
    const size_t before = runs.size();
    // The other window's list is read here, so it must still be complete: Discard calls this
    // before it removes its own runs.
    const Run* last = other.LastRun();
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [&](const RCPtr<Run>& r) {
                                  if (!all)
                                      return r.get() == last;
                                  for (const RCPtr<Run>& o : other.runs)
                                      if (o.get() == r.get())
                                          return true;
                                  return false;
                              }),
               runs.end());
    if (runs.size() != before)
        OnRunsChanged();
}

// Clears the runs even in a locked window, unlike the other ways of removing them from outside.
void GraphWindow::DropAllRuns()
{
    if (!runs.empty()) {
        runs.clear();
        OnRunsChanged();
    }
    // The new model may or may not have a trigger.
    if (view)
        view->StateChanged();
}

void GraphWindow::Discard(bool all)
{
    if (runs.empty())
        return;
    // The lock does not forbid discarding from the window itself, but the user must confirm, with
    // the affected run or runs named.
    if (locked) {
        std::string list;
        if (all) {
            list = RunList(false);
        } else {
            char buf[48];
            std::snprintf(buf, sizeof buf, LoadAppString(IDS_RUN_NUMBER), runs.back()->number);
            list = buf;
        }
        if (AppMessageBox(FormatAppString1(IDS_DISCARD_LOCKED, list), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
            return;
    }
    doc.GraphWindows().RemoveRunsOf(*this, all);
    // The newest run is at the back, so discarding one takes the last entry. The early return
    // above ensures that there is one.
    if (all)
        runs.clear();
    else
        runs.pop_back();
    OnRunsChanged();
}

bool GraphWindow::HeldElsewhere(const Run* run) const { return doc.GraphWindows().HeldElsewhere(*this, run); }

bool GraphWindow::CanClose()
{
    // Runs that another window also holds survive the closing, so the question lists only those
    // held here alone.
    const std::string list = RunList(true);
    if (list.empty())
        return true;
    return AppMessageBox(FormatAppString1(IDS_CLOSE_DISCARDS, list), MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

void GraphWindow::MarkOutputVariables(const ParamDefault* key)
{
    if (locked || key != parameter)
        return;
    for (const auto& page : pages) {
        // Without a parameter the x variable can be any model variable and must be recorded too.
        // With one, x is the parameter and only the y variables are marked.
        if (!parameter) {
            const VarID* x = page->XVariable();
            if (const SymID* s = x ? x->asSymID() : nullptr)
                if (s->sym)
                    s->sym->kind |= SK_OUTPUT;
        }
        for (const YVarID& y : page->YVariables()) {
            const SymID* s = y.get() ? y.get()->asSymID() : nullptr;
            if (!s || !s->sym)
                continue;
            s->sym->kind |= SK_OUTPUT;
            // In a parameter plot each y symbol is also requested from the document, because it
            // needs an element of its own in the runs.
            if (parameter)
                doc.RequestElement(*s);
        }
    }
}

bool GraphWindow::ShowsVariables() const
{
    for (const auto& page : pages)
        for (const YVarID& y : page->YVariables())
            if (y.get() && y.get()->asSymID())
                return true;
    return false;
}

// An empty keep takes all runs. The result is empty text if none remain, which callers use as
// their test.
std::string RunListText(const std::vector<RCPtr<Run>>& all, const std::function<bool(const Run*)>& keep)
{
    std::vector<int> numbers;
    for (const RCPtr<Run>& r : all)
        if (r && (!keep || keep(r.get())))
            numbers.push_back(r->number);
    char buf[96];
    if (numbers.empty())
        return std::string();
    if (numbers.size() == 1) {
        std::snprintf(buf, sizeof buf, LoadAppString(IDS_RUN_NUMBER), numbers[0]);
        return buf;
    }
    bool consecutive = true;
    for (size_t i = 1; i < numbers.size(); ++i)
        if (numbers[i] != numbers[i - 1] + 1)
            consecutive = false;
    // Runs 3, 4, 5 give "-" between 3 and 5, runs 3 and 7 give ",", and runs 3, 5, 9 give ".."
    // between 3 and 9.
    const char* sep = consecutive ? "-" : numbers.size() == 2 ? "," : "..";
    std::snprintf(buf, sizeof buf, LoadAppString(IDS_RUN_RANGE), numbers.front(), sep, numbers.back());
    return buf;
}

std::string GraphWindow::RunList(bool onlyHeldHere) const
{
    if (!onlyHeldHere)
        return RunListText(runs);
    return RunListText(runs, [this](const Run* r) { return !HeldElsewhere(r); });
}

std::string GraphWindow::RunText() const
{
    const Run* last = LastRun();
    if (!last)
        return LoadAppString(IDS_NO_RUNS);
    char buf[160];
    std::snprintf(buf, sizeof buf, LoadAppString(IDS_RUN_STATISTICS), last->number, last->steps,
                  FormatNumber(last->seconds, 3, false).c_str());
    return buf;
}

void GraphWindow::EnableRunControls(bool enable, const ParamDefault* key)
{
    running = !enable;
    // Kept apart from running so that a window can tell whether the run under way uses its own
    // parameter.
    runningSameKey = key == parameter;
    if (view)
        view->StateChanged();
}

bool GraphWindow::RunParameterPlot()
{
    if (!parameter || !doc.EnsureCompiled(false))
        return false;
    const COutputView* page = CurrentPage();
    // With nothing on the y axis there is nothing to compute, so the document's parameter plot
    // command is called for this window instead.
    if (!page || page->YVariables().empty())
        return doc.OnParameterPlot(this);
    return doc.StartParametricRuns(parameter);
}

// Lock, Overlay, parameter.

void GraphWindow::SetLock(bool on)
{
    locked = on;
    if (view)
        view->StateChanged();
}

void GraphWindow::SetOverlay(bool on)
{
    overlay = on;
    if (view)
        view->StateChanged();
}

// Null turns the window back to plotting against time. Runs are left as they are, but later ones
// are accepted only with the new key.
void GraphWindow::SetParameter(const ParamDefault* p)
{
    parameter = p;
    prmId.reset(parameter ? new PrmID(parameter->sym) : nullptr);
    model* m = Model();
    // All pages share the window's parameter, so the x axis of each is changed, each with an
    // identifier object of its own.
    for (const auto& page : pages) {
        // The time symbol may be absent before a model is compiled; the pages then keep their x
        // variable.
        if (parameter)
            page->SetXVariable(new PrmID(parameter->sym));
        else if (m && m->symbols.size() > static_cast<size_t>(model::SS_TIME))
            page->SetXVariable(new SymID(&m->symbols[model::SS_TIME]));
    }
    if (view)
        view->StateChanged();
}

void GraphWindow::SetParameterSymbol(symbol* param)
{
    const ParamDefault* p = nullptr;
    if (param)
        for (const ParamDefault& d : doc.ParameterDefaults())
            if (d.sym == param)
                p = &d;
    // A symbol that matches no default entry ends up as null, the same as asking for no parameter.
    SetParameter(p);
}

// Pages.

COutputView* GraphWindow::Page(int index) const
{
    return index >= 0 && index < PageCount() ? pages[static_cast<size_t>(index)].get() : nullptr;
}

bool GraphWindow::IsCurrentPage(const COutputView* page) const { return page && page == CurrentPage(); }

// Appends a page, blank or copied, without selecting it. The pointer stays valid when further
// pages are added, since the vector holds owning pointers and not the pages.
COutputView* GraphWindow::AddPage(const COutputView* copyOf)
{
    pages.emplace_back(copyOf ? new COutputView(this, nullptr, *copyOf) : new COutputView(this));
    if (view)
        view->PageAdded(PageCount() - 1);
    return pages.back().get();
}

void GraphWindow::NewPage()
{
    if (const COutputView* page = CurrentPage()) {
        AddPage(page);
        SelectPage(PageCount() - 1);
    }
    SetModified();
}

COutputView* GraphWindow::GetOrAddPage(int index)
{
    // Only the next free index creates a page. A larger one gives null, so pages must be asked for
    // in rising order without gaps.
    if (index == PageCount())
        AddPage(nullptr);
    return Page(index);
}

void GraphWindow::DeletePage()
{
    const int i = current;
    // The last remaining page cannot be deleted, so a window never ends up without one.
    if (i < 0 || PageCount() < 2)
        return;
    // The page is taken out of the list but kept alive until the view has dealt with its removal.
    std::unique_ptr<COutputView> gone = std::move(pages[static_cast<size_t>(i)]);
    pages.erase(pages.begin() + i);
    // With -1, CurrentPage finds nothing while the view reacts, rather than the page that moved
    // into this index.
    current = -1;
    // The view lets go of the page before it goes.
    if (view)
        view->PageRemoved(i);
    gone.reset();
    // The following page takes over, or the new last one: deleting index 2 of three pages selects
    // min(2, 1) = 1.
    SelectPage(std::min(i, PageCount() - 1));
    SetModified();
}

void GraphWindow::SelectPage(int index)
{
    if (!Page(index))
        return;
    current = index;
    if (view)
        view->PageSelected(index);
    UpdateTitle();
}

void GraphWindow::SetFirstPageYVariables(const std::vector<YVarID>& vars)
{
    if (COutputView* p = Page(0)) {
        p->SetYVariables(vars);
        p->Refresh(COutputView::RefreshData);
        UpdateTitle();
    }
}

int GraphWindow::CountShown(int page, const std::vector<const VarID*>& ids) const
{
    const COutputView* p = Page(page);
    if (!p)
        return 0;
    int n = 0;
    for (const VarID* id : ids)
        for (const YVarID& y : p->YVariables())
            if (y.shown && y.get() && id && y.get()->matches(*id)) {
                ++n;
                // Leaving the inner loop counts an id once, even if the page shows it twice.
                break;
            }
    return n;
}

void GraphWindow::AddVariables(int page, const std::vector<const VarID*>& ids)
{
    COutputView* p = Page(page);
    if (!p)
        return;
    std::vector<YVarID> ys = p->YVariables();
    for (const VarID* id : ids)
        if (id)
            ys.emplace_back(id->clone(), true, false);
    p->SetYVariables(ys);
    p->Refresh(COutputView::RefreshData);
    UpdateTitle();
}

// Title and run changes.

void GraphWindow::UpdateTitle()
{
    // Two consecutive runs and two shown variables give the run range, ": ", both names joined by
    // ", ", then " vs. " and the x name. A page showing nothing gets "?" in place of the names.
    std::string t = RunList(false);
    if (!t.empty())
        t += ": ";
    const COutputView* page = CurrentPage();
    std::string ys;
    if (page)
        for (const YVarID& y : page->YVariables())
            if (y.shown && y.get()) {
                if (!ys.empty())
                    ys += ", ";
                ys += y.get()->displayName();
            }
    t += ys.empty() ? "?" : ys;
    t += " vs. ";
    if (page && page->Fft())
        t += "FREQ";
    else if (page && page->XVariable())
        t += page->XVariable()->displayName();
    title = t;
    if (view)
        view->TitleChanged();
}

void GraphWindow::OnRunsChanged()
{
    // The progress display is ended before the pages refresh, so they redraw from the final list.
    if (!shownRuns.empty())
        DropShownRuns();
    for (const auto& page : pages)
        page->Refresh(COutputView::RefreshAll);
    if (view)
        view->RunsChanged();
    UpdateTitle();
}

void GraphWindow::SetModelFont(const FontSpec& font)
{
    for (const auto& page : pages)
        page->SetModelFont(font);
}

void GraphWindow::DatasetChanged(int id)
{
    // A page drops a y variable of a dataset that has gone, and shows the others anew.
    for (const auto& page : pages)
        page->DatasetRemoved(id);
}

void GraphWindow::Redraw()
{
    for (const auto& page : pages)
        page->Refresh(COutputView::RefreshAll);
}

// What the pages read.

model* GraphWindow::Model() const { return doc.GetModel(); }
DatasetManager* GraphWindow::Datasets() const { return doc.Datasets(); }
FontSpec GraphWindow::ModelFont() const { return doc.ModelFont(); }
const AppSettings& GraphWindow::Settings() const { return doc.Settings(); }
std::string GraphWindow::DocTitle() const { return doc.GetTitle(); }

std::vector<std::string> GraphWindow::ParameterNames() const
{
    std::vector<std::string> names;
    for (const ParamDefault& d : doc.ParameterDefaults())
        names.push_back(SymbolDisplayName(d.sym));
    return names;
}

void GraphWindow::SetModified() { doc.SetModifiedFlag(true); }

void GraphWindow::ReportError(const std::string& text) { AppMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }

void GraphWindow::UpdateButtons()
{
    if (view)
        view->AxesChanged();
}

void GraphWindow::RepaintReadout()
{
    if (view)
        view->RepaintReadout();
}

// Placement.

GraphWindow* GraphWindow::Duplicate(bool reset)
{
    TagRect r = PlacementRect();
    const int dx = GetSystemMetrics(SM_CXSIZE) + GetSystemMetrics(SM_CXFRAME);
    const int dy = GetSystemMetrics(SM_CYSIZE) + GetSystemMetrics(SM_CYFRAME);
    // The shift by a caption button and a frame keeps the title bar of the window underneath
    // visible.
    r = TagRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    // The copy is created hidden, so lock and overlay can be reset before it first appears.
    GraphWindow* w = doc.NewGraphWindow(r, false, this);
    if (!w)
        return nullptr;
    if (reset) {
        w->SetLock(false);
        w->SetOverlay(false);
    }
    w->Show();
    SetModified();
    return w;
}

void GraphWindow::Activate() { doc.GraphWindows().Activate(this); }

// A live view knows the current rectangle; without one the stored placement is used.
TagRect GraphWindow::PlacementRect() const { return view ? view->PlacementRect() : placement; }

bool GraphWindow::IsShown() const { return view ? view->IsShown() : shown; }

void GraphWindow::Show()
{
    shown = true;
    if (view)
        view->ShowWindow();
    Activate();
}

// The stored record.

void GraphWindow::SaveRecord(TagWriter& parent, int id, bool withRect)
{
    // The field numbers here must match those in LoadRecord: 1 parameter, 2 lock, 3 overlay, 4
    // pages, 5 current page. The rectangle, 0, is not read there.
    TagWriter w(parent, id);
    if (withRect)
        w.writeRect(0, PlacementRect());
    // The parameter is stored by name because pointers mean nothing in a later session; loading
    // looks it up again.
    if (parameter && parameter->sym)
        w.writeString(1, parameter->sym->name);
    w.writeBool(2, locked);
    w.writeBool(3, overlay);
    TagWriter pw(w, 4);
    for (int i = 0; i < PageCount(); ++i)
        pages[static_cast<size_t>(i)]->SaveState(pw, i);
    pw.finish();
    if (current >= 0)
        w.writeInt(5, current);
    w.finish();
}

void GraphWindow::LoadRecord(const TagReader& r)
{
    const std::string param = r.readString(1);
    // The parameter comes before the pages because SetParameter replaces their x variable, which
    // would overwrite what LoadState restores.
    SetParameterSymbol(param.empty() ? nullptr : doc.Records().FindParameter(param));
    SetLock(r.readBool(2, false));
    SetOverlay(r.readBool(3, false));
    const TagReader pr(r, 4);
    for (const auto& e : pr.entries())
        if (COutputView* page = GetOrAddPage(e.first))
            page->LoadState(pr, e.first, doc.Records());
    int shownPage = r.readInt(5, 0);
    // A damaged index selects the first page rather than one that is not there.
    if (shownPage < 0 || shownPage >= PageCount())
        shownPage = 0;
    SelectPage(shownPage);
}
