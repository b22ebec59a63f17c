// A graph window as the document sees it: the counted runs it shows, Lock and Overlay, its
// parameter, and the variables of its pages. The window classes derive from it.
#pragma once

#include <vector>

#include "app/doc/velmoradoc.h"
#include "app/run/run.h"
#include "app/data/varid.h"
#include "engine/rcobj.h"

class RunDocument;

class GraphWindow : public CGraphWindow {
public:
    explicit GraphWindow(RunDocument* doc);
    ~GraphWindow() override;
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
    // A recompile: all runs go; the Oscilloscope button follows the trigger.
    void DropAllRuns(bool hasTrigger) override;
    int LastRunNumber() const override;
    // The flags and the parameter as the window's stored record reads and sets them.
    symbol* GetParameter() override { return parameter ? parameter->sym : nullptr; }
    // The parameter-default record of that symbol, or none.
    void SetParameter(symbol* param) override;
    bool GetLock() override { return locked; }
    bool GetOverlay() override { return overlay; }
    void SetLock(bool on) override;
    void SetOverlay(bool on) override;
    // Whether any page has a y variable that is a model symbol.
    bool ShowsVariables() const;

    const std::vector<RCPtr<Run>>& Runs() const { return runs; }
    Run* LastRun() const { return runs.empty() ? nullptr : runs.back().get(); }
    RunDocument* Document() const { return doc; }

    bool locked = false;
    bool overlay = false;
    const ParamDefault* parameter = nullptr;   // set up for a parameter plot, else null

    // Pages (PageCount) and window operations the window classes supply.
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
    // The Oscilloscope button, shown only for a time plot of a model with a trigger.
    virtual void UpdateOscilloscope(bool hasTrigger) { (void)hasTrigger; }
    // The Lock and Overlay buttons follow the flags; the x variables follow the parameter.
    virtual void OnFlagsChanged() {}
    virtual void OnParameterChanged() {}

protected:
    RunDocument* doc;
    std::vector<RCPtr<Run>> runs;   // oldest first
};
