// A graph window as the document sees it: the counted runs it shows, Lock and Overlay, its
// parameter, and the variables of its pages. The window classes derive from it.
#pragma once

#include <vector>

#include "app/run/run.h"
#include "app/varid.h"
#include "engine/rcobj.h"

class RunDocument;

class GraphWindow {
public:
    explicit GraphWindow(RunDocument* doc);
    virtual ~GraphWindow();
    GraphWindow(const GraphWindow&) = delete;
    GraphWindow& operator=(const GraphWindow&) = delete;

    // Ignored when locked, for no runs, or for runs of another parameter; unless Overlay is
    // on the runs held so far go first. Then OnRunsChanged.
    void CommitRuns(const std::vector<RCPtr<Run>>& runs);
    // A finished run of a sequence, drawn at once unless locked or of another parameter.
    void ShowRun(Run* run);
    // The last run, when it has the given run's number, becomes the given run.
    void ReplaceLastRun(const RCPtr<Run>& run);
    // Unless locked: drops the runs the other window holds (all) or its last run.
    void RemoveRunsOf(const GraphWindow* other, bool all);
    // Unless locked or set up for another parameter: the output flag on the symbols the pages
    // show; in a parameter plot each y variable's measure is requested from the document.
    void MarkOutputVariables(const ParamDefault* key);
    // Releases every run (a recompile, Discard All Runs); OnRunsChanged when any was held.
    void DropAllRuns();
    // Whether any page has a y variable that is a model symbol.
    bool ShowsVariables() const;

    const std::vector<RCPtr<Run>>& Runs() const { return runs; }
    Run* LastRun() const { return runs.empty() ? nullptr : runs.back().get(); }
    RunDocument* Document() const { return doc; }

    bool locked = false;
    bool overlay = false;
    const ParamDefault* parameter = nullptr;   // set up for a parameter plot, else null

    // Pages and window operations the window classes supply.
    virtual int PageCount() const = 0;
    virtual const VarID* PageXVariable(int page) const = 0;
    virtual const std::vector<YVarID>& PageYVariables(int page) const = 0;
    // The first page's y variables become these; the page is refreshed.
    virtual void SetFirstPageYVariables(const std::vector<YVarID>& vars) = 0;
    // A copy over the same document and parameter sharing the runs; reset clears Lock and
    // Overlay. Shown; it joins the document's window list.
    virtual GraphWindow* Duplicate(bool reset) = 0;
    virtual void Activate() = 0;
    // The run controls of the tabs, disabled while the document runs (key: its parameter).
    virtual void EnableRunControls(bool enable, const ParamDefault* key) { (void)enable; (void)key; }
    // The current page draws a finished run of a sequence at once (keep: Overlay).
    virtual void ShowRunProgress(Run* run, bool keep) { (void)run; (void)keep; }
    // The runs drawn by ShowRunProgress are dropped again (a retry discards them).
    virtual void DropShownRuns() {}
    // Refresh pages, run text and title after the run list changed.
    virtual void OnRunsChanged() {}

protected:
    RunDocument* doc;
    std::vector<RCPtr<Run>> runs;   // oldest first
};
