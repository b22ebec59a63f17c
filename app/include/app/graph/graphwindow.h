// A graph window: the runs it shows, Lock and Overlay, the parameter of a parameter plot, its
// pages and its stored record. The program's frame and tab control show one through
// GraphWindowView; without a display a window lives alone (vrun, tests).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/appsettings.h"
#include "app/core/fontspec.h"
#include "app/data/varid.h"
#include "app/run/rundoc.h"
#include "app/storage/tagstream.h"
#include "engine/rcobj.h"

class COutputView;
class DatasetManager;
class GraphWindow;
class GraphWindowList;
class RecordDocument;

// What shows a graph window: the program's frame with its tab control.
class GraphWindowView {
public:
    // Page index was added at the end, or removed (the page still exists during the call).
    virtual void PageAdded(int index) = 0;
    virtual void PageRemoved(int index) = 0;
    // Page index became the current page.
    virtual void PageSelected(int index) = 0;
    // The run list changed: the run text follows.
    virtual void RunsChanged() = 0;
    // Lock, Overlay, the parameter or the run state changed: the buttons follow.
    virtual void StateChanged() = 0;
    // The title was rebuilt.
    virtual void TitleChanged() = 0;
    // The Zoom Out, Initial Conditions and Nullclines buttons follow the current page's axes.
    virtual void AxesChanged() = 0;
    // The text area repaints the readout's values.
    virtual void RepaintReadout() = 0;
    // The window's normal rectangle; whether it is shown; showing and activating it.
    virtual TagRect PlacementRect() const = 0;
    virtual bool IsShown() const = 0;
    virtual void ShowWindow() = 0;

protected:
    ~GraphWindowView() = default;
};

// A document with graph windows: the running side, and what its windows read and ask of it.
class GraphDocument : public RunDocument {
public:
    virtual RecordDocument& Records() = 0;
    virtual DatasetManager* Datasets() = 0;
    virtual FontSpec ModelFont() = 0;
    virtual const AppSettings& Settings() = 0;
    virtual GraphWindowList& GraphWindows() = 0;
    // A new graph window at rect (empty: the default place), a copy of source when one is given,
    // shown when asked, made by the document's windows; it has joined the list. Null when the
    // document has no windows.
    GraphWindow* NewGraphWindow(const TagRect& rect, bool show, const GraphWindow* source);
    // The Parameter Plot dialog over the document and from, then the parametric runs it chose;
    // false when nothing started.
    virtual bool OnParameterPlot(GraphWindow* from) = 0;

    // The running side reaches the windows through their list.
    RunWindows& OutputWindows() final;
};

// One graph window of a document; whoever makes it owns it (the program's frame, the windows of
// a document without a display).
class GraphWindow {
public:
    // A new window of doc with one default page; it joins the document's list.
    explicit GraphWindow(GraphDocument& doc);
    // A copy of source (Duplicate Window): the same parameter, a copy of every page with the
    // same page current, the runs shared, Lock and Overlay copied.
    GraphWindow(GraphDocument& doc, const GraphWindow& source);
    // Leaves the document's list; a view lets go of the window before it goes.
    ~GraphWindow();
    GraphWindow(const GraphWindow&) = delete;
    GraphWindow& operator=(const GraphWindow&) = delete;

    GraphDocument& Document() const { return doc; }
    GraphWindowView* View() const { return view; }
    void SetView(GraphWindowView* v) { view = v; }

    // Runs, oldest first.
    const std::vector<RCPtr<Run>>& Runs() const { return runs; }
    Run* LastRun() const { return runs.empty() ? nullptr : runs.back().get(); }
    int LastRunNumber() const { return runs.empty() ? 0 : runs.back()->number; }
    // Ignored when locked, for no runs, or for runs of another parameter; unless Overlay is on
    // the runs held so far go first.
    void CommitRuns(const std::vector<RCPtr<Run>>& add);
    // A finished run of a sequence: the current page draws it at once, unless locked or of
    // another parameter.
    void ShowRun(Run* run);
    const std::vector<RCPtr<Run>>& ShownRuns() const { return shownRuns; }
    // The runs drawn by ShowRun go again.
    void DropShownRuns();
    // The last run, when it has the given run's number, becomes the given run (Continue).
    void ReplaceLastRun(const RCPtr<Run>& run);
    // Unless locked: drops the runs other holds (all) or other's last run.
    void RemoveRunsOf(const GraphWindow& other, bool all);
    // Every run goes (a recompile); the Oscilloscope button follows the new model.
    void DropAllRuns();
    // Discard Last Run or Discard All Runs, asked first when locked; the document's other
    // windows drop the same runs.
    void Discard(bool all);
    // Asks before runs that no other window holds go; false keeps the window.
    bool CanClose();
    // Unless locked or set up for another parameter: the output flag on the symbols the pages
    // show; in a parameter plot each y variable's measure is requested from the document.
    void MarkOutputVariables(const ParamDefault* key);
    // Whether any page has a y variable that is a model symbol.
    bool ShowsVariables() const;
    // "Run 2", "Runs 3-5" and the like, of every run or of those no other window holds.
    std::string RunList(bool onlyHeldHere) const;
    // "Run %d: %d steps in %s seconds" of the last run, "No runs" without one.
    std::string RunText() const;

    // The document's run state: the Run Model button is off while it runs, Lock and Overlay too
    // when the running process is this window's parameter.
    void EnableRunControls(bool enable, const ParamDefault* key);
    bool RunModelEnabled() const { return !locked && !running; }
    bool LockEnabled() const { return !(running && runningSameKey); }
    // Run Model of a parameter-plot window: compiled when needed, the parameter-plot runs when
    // the current page has y variables, else the document's Parameter Plot from this window.
    // False when nothing started.
    bool RunParameterPlot();

    bool Locked() const { return locked; }
    bool Overlay() const { return overlay; }
    void SetLock(bool on);
    void SetOverlay(bool on);
    // The parameter of a parameter plot (the document's record, compared by identity), or null.
    const ParamDefault* Parameter() const { return parameter; }
    const PrmID* ParameterId() const { return prmId.get(); }
    bool IsParameterPlot() const { return parameter != nullptr; }
    // Every page's x variable follows: the parameter, or TIME without one.
    void SetParameter(const ParamDefault* p);
    // The document's record of that symbol, or none.
    void SetParameterSymbol(symbol* param);

    // Pages in tab order.
    int PageCount() const { return static_cast<int>(pages.size()); }
    COutputView* Page(int index) const;
    COutputView* CurrentPage() const { return Page(current); }
    int CurrentIndex() const { return current; }
    bool IsCurrentPage(const COutputView* page) const;
    // New Page: a copy of the current page at the end, made current.
    void NewPage();
    // Page index, a default page added first when index is the page count (a stored record).
    COutputView* GetOrAddPage(int index);
    // Delete Page: the current page goes (not the last one); the next one, or the new last
    // one, becomes current.
    void DeletePage();
    void SelectPage(int index);
    // The first page's y variables become these; the page is refreshed.
    void SetFirstPageYVariables(const std::vector<YVarID>& vars);
    // How many of the identifiers page shows; copies of ids appended to its y variables.
    int CountShown(int page, const std::vector<const VarID*>& ids) const;
    void AddVariables(int page, const std::vector<const VarID*>& ids);

    // The run list, ": ", the current page's shown y variables (or "?"), " vs. " and its x axis.
    void UpdateTitle();
    const std::string& Title() const { return title; }
    // Refresh pages, run text and title after the run list changed.
    void OnRunsChanged();

    // The document's changes.
    void SetModelFont(const FontSpec& font);
    // A dataset changed or went: every page updates its curves of it.
    void DatasetChanged(int id);
    // Every page refreshed (numbers printed anew).
    void Redraw();

    // What the pages read and ask.
    model* Model() const;
    DatasetManager* Datasets() const;
    FontSpec ModelFont() const;
    const AppSettings& Settings() const;
    std::string DocTitle() const;
    // The document's parameters in order (the order of a run's parameter ranges).
    std::vector<std::string> ParameterNames() const;
    void SetModified();
    void ReportError(const std::string& text);
    void UpdateButtons();
    void RepaintReadout();

    // Duplicate Window: a copy placed down and right of this one and shown; reset clears Lock
    // and Overlay. The document is marked modified.
    GraphWindow* Duplicate(bool reset);
    // The window moves to the front of the document's list.
    void Activate();
    // Where the window is: its view's normal rectangle, or the one it was made at.
    TagRect PlacementRect() const;
    void SetPlacement(const TagRect& rect) { placement = rect; }
    bool IsShown() const;
    // Shown and activated.
    void Show();

    // The graph-window record: 0 rectangle (when asked), 1 parameter name, 2 Lock, 3 Overlay,
    // 4 pages, 5 page shown.
    void SaveRecord(TagWriter& parent, int id, bool withRect);
    void LoadRecord(const TagReader& r);

private:
    COutputView* AddPage(const COutputView* copyOf);
    bool HeldElsewhere(const Run* run) const;

    GraphDocument& doc;
    GraphWindowView* view = nullptr;
    std::vector<RCPtr<Run>> runs;
    std::vector<RCPtr<Run>> shownRuns;
    bool locked = false;
    bool overlay = false;
    const ParamDefault* parameter = nullptr;
    std::unique_ptr<PrmID> prmId;
    std::vector<std::unique_ptr<COutputView>> pages;
    int current = -1;
    std::string title;
    bool running = false;
    bool runningSameKey = false;
    TagRect placement;
    bool shown = false;
};

// "Run 2", "Runs 3-5", "Runs 3,7", "Runs 3..7", or empty; only the runs for which keep answers
// true are listed when it is given.
std::string RunListText(const std::vector<RCPtr<Run>>& runs, const std::function<bool(const Run*)>& keep = {});
