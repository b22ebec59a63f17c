// Graph windows in tests: the one stand-in of a window's view, which records what the window
// told it, and small helpers over real windows and runs.
#pragma once

#include <string>
#include <vector>

#include "app/graph/graphwindow.h"
#include "app/graph/outputview.h"
#include "app/run/run.h"

namespace graph_support {

// Shows a graph window as far as a test needs: records the window's notices.
class RecordingView : public GraphWindowView {
public:
    explicit RecordingView(GraphWindow& w) : window(&w) { w.SetView(this); }
    ~RecordingView() { Detach(); }
    RecordingView(const RecordingView&) = delete;
    RecordingView& operator=(const RecordingView&) = delete;
    void Detach()
    {
        if (window)
            window->SetView(nullptr);
        window = nullptr;
    }

    void PageAdded(int index) override { added.push_back(index); }
    void PageRemoved(int index) override { removed.push_back(index); }
    void PageSelected(int index) override { selected.push_back(index); }
    void RunsChanged() override { ++runsChanged; }
    void StateChanged() override { ++stateChanged; }
    void TitleChanged() override { titles.push_back(window ? window->Title() : std::string()); }
    void AxesChanged() override { ++axesChanged; }
    void RepaintReadout() override { ++readoutRepaints; }
    TagRect PlacementRect() const override { return rect; }
    bool IsShown() const override { return shown; }
    void ShowWindow() override
    {
        shown = true;
        ++shows;
    }

    GraphWindow* window;
    std::vector<int> added, removed, selected;
    std::vector<std::string> titles;
    int runsChanged = 0, stateChanged = 0, axesChanged = 0, readoutRepaints = 0, shows = 0;
    TagRect rect;
    bool shown = false;
};

// A finished run of a given number, without results.
inline RCPtr<Run> NumberedRun(int number, const ParamDefault* key = nullptr)
{
    Run* r = new Run;
    r->number = number;
    r->key = key;
    return RCPtr<Run>(r);
}

// The numbers of the runs a window holds, oldest first.
inline std::vector<int> Numbers(const GraphWindow& w)
{
    std::vector<int> n;
    for (const RCPtr<Run>& r : w.Runs())
        n.push_back(r->number);
    return n;
}

// The names of a page's y variables.
inline std::vector<std::string> YNames(const COutputView& page)
{
    std::vector<std::string> names;
    for (const YVarID& y : page.YVariables())
        names.push_back(y.get() ? y.get()->displayName() : std::string());
    return names;
}

// Appends a shown y variable (taken over) to a page.
inline void AddY(COutputView& page, VarID* v)
{
    std::vector<YVarID> ys = page.YVariables();
    ys.emplace_back(v);
    page.SetYVariables(ys);
}

}  // namespace graph_support
