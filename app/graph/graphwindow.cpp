// The run list of a graph window and what the document asks of it.
#include "app/graph/graphwindow.h"

#include <algorithm>

#include "app/run/rundoc.h"
#include "engine/model.h"

GraphWindow::GraphWindow(RunDocument* d) : doc(d) {}
GraphWindow::~GraphWindow() = default;

void GraphWindow::CommitRuns(const std::vector<RCPtr<Run>>& add)
{
    if (locked || add.empty() || add.front()->key != parameter)
        return;
    if (!overlay)
        runs.clear();
    runs.insert(runs.end(), add.begin(), add.end());
    OnRunsChanged();
}

void GraphWindow::ShowRun(Run* run)
{
    if (!locked && run && run->key == parameter)
        ShowRunProgress(run, overlay);
}

void GraphWindow::ReplaceLastRun(const RCPtr<Run>& run)
{
    if (runs.empty() || !run || runs.back()->number != run->number)
        return;
    runs.back() = run;
    OnRunsChanged();
}

void GraphWindow::RemoveRunsOf(const GraphWindow* other, bool all)
{
    if (locked || !other || other == this)
        return;
    const size_t before = runs.size();
    const Run* last = other->LastRun();
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [&](const RCPtr<Run>& r) {
                                  if (!all)
                                      return r.get() == last;
                                  for (const RCPtr<Run>& o : other->runs)
                                      if (o.get() == r.get())
                                          return true;
                                  return false;
                              }),
               runs.end());
    if (runs.size() != before)
        OnRunsChanged();
}

void GraphWindow::MarkOutputVariables(const ParamDefault* key)
{
    if (locked || key != parameter)
        return;
    for (int p = 0; p < PageCount(); ++p) {
        if (!parameter) {
            const VarID* x = PageXVariable(p);
            if (const SymID* s = x ? x->asSymID() : nullptr)
                if (s->sym)
                    s->sym->kind |= SK_OUTPUT;
        }
        for (const YVarID& y : PageYVariables(p)) {
            const SymID* s = y.get() ? y.get()->asSymID() : nullptr;
            if (!s || !s->sym)
                continue;
            s->sym->kind |= SK_OUTPUT;
            if (parameter && doc)
                doc->RequestElement(*s);
        }
    }
}

void GraphWindow::DropAllRuns()
{
    if (runs.empty())
        return;
    runs.clear();
    OnRunsChanged();
}

void GraphWindow::DropAllRuns(bool hasTrigger)
{
    DropAllRuns();
    UpdateOscilloscope(hasTrigger);
}

void GraphWindow::SetParameter(symbol* param)
{
    parameter = nullptr;
    if (param && doc)
        for (const ParamDefault& p : doc->ParameterDefaults())
            if (p.sym == param)
                parameter = &p;
    OnParameterChanged();
}

void GraphWindow::SetLock(bool on)
{
    locked = on;
    OnFlagsChanged();
}

void GraphWindow::SetOverlay(bool on)
{
    overlay = on;
    OnFlagsChanged();
}

int GraphWindow::LastRunNumber() const { return runs.empty() ? 0 : runs.back()->number; }

bool GraphWindow::ShowsVariables() const
{
    GraphWindow* self = const_cast<GraphWindow*>(this);   // PageCount is the record's
    for (int p = 0; p < self->PageCount(); ++p)
        for (const YVarID& y : PageYVariables(p))
            if (y.get() && y.get()->asSymID())
                return true;
    return false;
}
