// A document's graph windows, most recently activated first: what the running side asks of
// them, and their records in the model state.
#pragma once

#include <vector>

#include "app/run/rundoc.h"

class GraphDocument;
class GraphWindow;
class TagReader;
class TagWriter;

class GraphWindowList : public RunWindows {
public:
    explicit GraphWindowList(GraphDocument& doc) : doc(doc) {}
    GraphWindowList(const GraphWindowList&) = delete;
    GraphWindowList& operator=(const GraphWindowList&) = delete;

    // The windows do not belong to the list: they join when made and leave when they go.
    const std::vector<GraphWindow*>& Windows() const { return windows; }
    std::vector<GraphWindow*>::const_iterator begin() const { return windows.begin(); }
    std::vector<GraphWindow*>::const_iterator end() const { return windows.end(); }
    int Count() const { return static_cast<int>(windows.size()); }
    bool Empty() const { return windows.empty(); }
    GraphWindow* At(int i) const { return windows[static_cast<size_t>(i)]; }
    // A window joins at the front; activating moves it there.
    void Add(GraphWindow* w);
    void Remove(GraphWindow* w);
    void Activate(GraphWindow* w);

    // The highest number of the windows' last runs, 0 when none holds a run.
    int LastRunNumber() const;
    // After window discarded its runs (all, or its last one) the others drop the same runs.
    void RemoveRunsOf(const GraphWindow& window, bool all);
    // Whether a window other than window holds run.
    bool HeldElsewhere(const GraphWindow& window, const Run* run) const;

    // Item id of the model state: record i is the graph-window record of window i in list
    // order, with the windows' rectangles when asked (the document file) or without (a
    // recompile). Nothing is written without windows.
    void WriteRecords(TagWriter& root, int id, bool withRects) const;
    // Every entry with a rectangle makes a window there, not yet shown; without any, the
    // existing windows are taken in list order. Windows and entries are matched from the back;
    // each window reads its record and is shown.
    void ReadRecords(const TagReader& root, int id);

    // RunWindows.
    bool PrepareTimeRun() override;
    void MarkOutputVariables(const ParamDefault* key) override;
    void EnableRunControls(bool enable, const ParamDefault* key) override;
    void ShowRun(Run* run) override;
    void DropShownRuns() override;
    int HighestKeptRunNumber(const ParamDefault* key) const override;
    void CommitRuns(const std::vector<RCPtr<Run>>& runs) override;
    void ReplaceLastRun(const RCPtr<Run>& run) override;
    Run* LastRun() const override;

private:
    GraphDocument& doc;
    std::vector<GraphWindow*> windows;
};
