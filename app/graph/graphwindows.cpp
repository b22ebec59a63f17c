// A document's graph windows: the window a run shows in, numbering and committing runs, and
// the windows' records in the model state.
#include "app/graph/graphwindows.h"

#include <algorithm>

#include "app/graph/graphwindow.h"
#include "app/graph/outputview.h"
#include "app/storage/tagstream.h"
#include "engine/model.h"
#include "platform/core/msgbox.h"
#include "platform/core/strings.h"

// Puts a new window at the front of the list. A window already listed is left where it is, so no
// pointer occurs twice and the loops below reach each window once.
void GraphWindowList::Add(GraphWindow* w)
{
    if (std::find(windows.begin(), windows.end(), w) == windows.end())
        windows.insert(windows.begin(), w);
}

void GraphWindowList::Remove(GraphWindow* w) { windows.erase(std::remove(windows.begin(), windows.end(), w), windows.end()); }

// Moves the window to the front, or adds it if it was not listed. PrepareTimeRun and LastRun
// search from the front, so this order decides which window they settle on.
void GraphWindowList::Activate(GraphWindow* w)
{
    Remove(w);
    windows.insert(windows.begin(), w);
}

int GraphWindowList::LastRunNumber() const
{
    int last = 0;
    for (const GraphWindow* w : windows)
        last = std::max(last, w->LastRunNumber());
    return last;
}

void GraphWindowList::RemoveRunsOf(const GraphWindow& window, bool all)
{
    // The loop runs over a copy, so a change to the list during these calls cannot invalidate its
    // iterators.
    for (GraphWindow* w : std::vector<GraphWindow*>(windows))
        if (w != &window)
            w->RemoveRunsOf(window, all);
}

// Runs are compared by pointer, so a separate object with the same number does not count as held.
bool GraphWindowList::HeldElsewhere(const GraphWindow& window, const Run* run) const
{
    for (const GraphWindow* w : windows)
        if (w != &window)
            for (const RCPtr<Run>& r : w->Runs())
                if (r.get() == run)
                    return true;
    return false;
}

// The model state's records.

void GraphWindowList::WriteRecords(TagWriter& root, int id, bool withRects) const
{
    if (windows.empty())
        return;
    TagWriter list(root, id);
    for (int i = 0; i < Count(); ++i)
        At(i)->SaveRecord(list, i, withRects);
    list.finish();
}

void GraphWindowList::ReadRecords(const TagReader& root, int id)
{
    const TagReader list(root, id);
    const auto& entries = list.entries();
    if (entries.empty())
        return;
    std::vector<GraphWindow*> targets;
    for (const auto& e : entries) {
        TagRect rect;
        if (TagReader(list, e.first).readRect(0, rect))
            if (GraphWindow* w = doc.NewGraphWindow(rect, false, nullptr))
                targets.push_back(w);
    }
    // No entry gave both a rectangle and a window, so the records go to the windows already open.
    // Being a copy, the pairing is not upset if showing a window reorders the list.
    if (targets.empty())
        targets = windows;
    // From the back: the last window takes the last entry.
    size_t w = targets.size(), n = entries.size();
    // With three targets and two entries, target 2 takes entry 1, target 1 takes entry 0, and
    // target 0 stays as it is.
    while (w > 0 && n > 0) {
        GraphWindow& window = *targets[--w];
        window.LoadRecord(TagReader(list, entries[--n].first));
        if (!window.IsShown())
            window.Show();
    }
}

// The running side.

bool GraphWindowList::PrepareTimeRun()
{
    model* m = doc.GetModel();
    if (!m)
        return false;
    GraphWindow* first = nullptr;
    for (GraphWindow* w : windows) {
        if (w->IsParameterPlot())
            continue;
        if (w->ShowsVariables() && !w->Locked())
            return true;
        if (!first)
            first = w;
    }
    // By now no unlocked window shows variables. A locked one is not reused; a duplicate of it is
    // made for the run.
    if (first && first->Locked() && first->ShowsVariables()) {
        first->Duplicate(true);
        return true;
    }
    std::vector<YVarID> vars;
    // Collects up to eight symbols that are both variable and listed, starting at index SS_COUNT.
    // The limit covers this search alone: variables already on the window's first page are
    // appended later, so the total can pass eight.
    for (size_t i = model::SS_COUNT; i < m->symbols.size() && vars.size() < 8; ++i)
        if ((m->symbols[i].kind & (SK_VARIABLE | SK_LISTED)) == (SK_VARIABLE | SK_LISTED))
            vars.emplace_back(new SymID(&m->symbols[i]));
    if (vars.empty()) {
        AppMessageBox(IDS_NO_VARIABLES, MB_OK);
        return false;
    }
    GraphWindow* w = first;
    if (w) {
        if (w->Locked())
            w = w->Duplicate(true);
        if (w && w->PageCount() > 0)
            for (const YVarID& y : w->Page(0)->YVariables())
                vars.push_back(y);
    } else {
        w = doc.NewGraphWindow(TagRect{}, true, nullptr);
    }
    if (w) {
        w->SetFirstPageYVariables(vars);
        w->Show();
    }
    doc.SetModifiedFlag(true);
    return true;
}

void GraphWindowList::MarkOutputVariables(const ParamDefault* key)
{
    for (GraphWindow* w : windows)
        w->MarkOutputVariables(key);
}

void GraphWindowList::EnableRunControls(bool enable, const ParamDefault* key)
{
    for (GraphWindow* w : windows)
        w->EnableRunControls(enable, key);
}

void GraphWindowList::ShowRun(Run* run)
{
    for (GraphWindow* w : windows)
        w->ShowRun(run);
}

void GraphWindowList::DropShownRuns()
{
    for (GraphWindow* w : windows)
        w->DropShownRuns();
}

// A window counts only if its runs outlast the coming ones. If a locked window ends at run 4 and
// an unlocked one without overlay, with the same key, ends at run 7, the result is 4. With nothing
// kept it is 0.
int GraphWindowList::HighestKeptRunNumber(const ParamDefault* key) const
{
    int highest = 0;
    for (const GraphWindow* w : windows) {
        const Run* last = w->LastRun();
        if (!last)
            continue;
        if (!w->Locked() && !w->Overlay() && w->Parameter() == key)
            continue;   // replaces its runs by these
        highest = std::max(highest, last->number);
    }
    return highest;
}

void GraphWindowList::CommitRuns(const std::vector<RCPtr<Run>>& runs)
{
    for (GraphWindow* w : windows)
        w->CommitRuns(runs);
}

void GraphWindowList::ReplaceLastRun(const RCPtr<Run>& run)
{
    for (GraphWindow* w : windows)
        w->ReplaceLastRun(run);
}

// On equal numbers the window nearer the front wins, because only a greater number replaces the
// best. Null means that no window has a run.
Run* GraphWindowList::LastRun() const
{
    Run* best = nullptr;
    for (const GraphWindow* w : windows)
        if (Run* r = w->LastRun())
            if (!best || r->number > best->number)
                best = r;
    return best;
}
