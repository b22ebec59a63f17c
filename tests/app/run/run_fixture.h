// A document with a compiled model, stand-in graph windows and the real worker, for run tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/msgqueue.h"
#include "app/graph/headlessgraph.h"
#include "app/run/processes.h"
#include "app/run/rundoc.h"
#include "app/run/series.h"
#include "app/run/runprogress.h"
#include "app/core/thread.h"
#include "engine/model.h"
#include "platform/core/msgbox.h"
#include "run_doc_support.h"

namespace run_test {

using run_doc_support::NoData;

class TestDoc;

// One page: TIME (or the parameter) against the y variables; records what the document did.
class TestWindow : public CHeadlessGraphWindow {
public:
    explicit TestWindow(TestDoc* doc);
    ~TestWindow() override;
    GraphWindow* Duplicate(bool reset) override;
    void Activate() override;
    void ShowRunProgress(Run* run, bool) override { shown.emplace_back(run); }
    void DropShownRuns() override { shown.clear(); }
    void EnableRunControls(bool enable, const ParamDefault*) override { runControls = enable; }
    // Numbers of the runs held.
    std::vector<int> Numbers() const;

    TestDoc* owner;
    std::vector<RCPtr<Run>> shown;
    bool runControls = true;
    std::vector<std::unique_ptr<TestWindow>>* store = nullptr;
};

class TestDoc : public RunDocument {
public:
    explicit TestDoc(const std::string& text, const std::string& title = "Doc")
        : title(title)
    {
        Compile(text);
    }
    ~TestDoc() override
    {
        StopAndPurge();
        list.clear();
    }
    void Compile(const std::string& text)
    {
        std::istringstream in(text);
        m.reset(new model(in, data, nullptr));
        defaults = run_doc_support::ListedParameters(*m);
    }

    model* GetModel() override { return m.get(); }
    const std::string& GetTitle() const override { return title; }
    void SetModifiedFlag(bool on) override { modified = on; }
    bool EnsureCompiled(bool) override { return m != nullptr; }
    const std::vector<ParamDefault>& ParameterDefaults() const override { return defaults; }
    CVelmoraDoc* QueueTarget() override { return reinterpret_cast<CVelmoraDoc*>(this); }
    GraphWindow* CreateOutputWindow() override { return AddWindow(); }
    const std::vector<CGraphWindow*>& GraphWindows() const override { return list; }
    void ActivateOutputWindow(CGraphWindow* w) override
    {
        list.erase(std::remove(list.begin(), list.end(), w), list.end());
        list.insert(list.begin(), w);
    }
    void SetRunning(bool on) override { runningFlag = on; }
    bool GetSeries(symbol* p, SeriesSpec& spec, bool& current) override { return series.Get(p, spec, current); }
    void SetSeries(symbol* p, const SeriesSpec& spec, bool makeCurrent) override { series.Set(p, spec, makeCurrent); }
    bool HasCurrentSeries() const override { return series.HasCurrent(); }
    symbol* CurrentSeriesParameter() const override { return series.CurrentParameter(); }
    int GetBatchMode() override { return batchMode; }
    void ClearSeries() { series.Clear(); }
    void EnableRunInput(bool enable) override { runInput = enable; }
    void RefreshParameter(symbol* s) override { refreshed.push_back(s); }

    TestWindow* AddWindow()
    {
        windows.emplace_back(new TestWindow(this));
        TestWindow* w = windows.back().get();
        w->store = &windows;
        list.insert(list.begin(), w);
        return w;
    }
    TestWindow* Window(size_t i) const { return windows[i].get(); }
    symbol* Sym(const std::string& name) const { return run_doc_support::SymbolNamed(*m, name); }
    const ParamDefault* Param(const std::string& name) const { return FindParameterDefault(name); }

    NoData data;
    std::unique_ptr<model> m;
    std::vector<ParamDefault> defaults;
    std::string title;
    bool modified = false;
    bool runInput = true;
    std::vector<symbol*> refreshed;
    std::vector<std::unique_ptr<TestWindow>> windows;
    std::vector<CGraphWindow*> list;
    bool runningFlag = false;
    SeriesTable series;
    int batchMode = 0;
};

inline TestWindow::TestWindow(TestDoc* d) : CHeadlessGraphWindow(d), owner(d)
{
    x.reset(new SymID(&d->m->symbols[model::SS_TIME]));
}
inline TestWindow::~TestWindow() = default;
inline GraphWindow* TestWindow::Duplicate(bool reset)
{
    TestWindow* w = owner->AddWindow();
    w->x.reset(x ? x->clone() : nullptr);
    w->y = y;
    w->runs = runs;
    w->parameter = parameter;
    w->locked = reset ? false : locked;
    w->overlay = reset ? false : overlay;
    return w;
}
inline void TestWindow::Activate() { owner->ActivateOutputWindow(this); }
inline std::vector<int> TestWindow::Numbers() const
{
    std::vector<int> n;
    for (const RCPtr<Run>& r : runs)
        n.push_back(r->number);
    return n;
}

// Records show calls and what the worker wrote.
class TestProgress : public RunProgress {
public:
    void show(RunDocument* doc, bool solverMode) override
    {
        RunProgress::show(doc, solverMode);
        if (doc)
            ++shows;
    }
    int shows = 0;
};

// The real worker and queue; message boxes are recorded and answered from a list.
class RunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        worker.reset(new Thread(&AppQueue(), [] {}));
        run_doc_support::UseWorker(worker.get(), &progress);
        previous = SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            messages.push_back(text);
            types.push_back(type);
            return run_doc_support::NextAnswer(answers, type);
        });
    }
    void TearDown() override
    {
        RunSingle::stopProbe = nullptr;
        if (worker) {
            worker->stop();
            worker->waitIdle();
        }
        docs.clear();
        AppQueue().DispatchMessages();
        run_doc_support::UseWorker(nullptr, nullptr);
        worker.reset();
        SetMessageBoxHandler(previous);
    }
    TestDoc* Doc(const std::string& text, const std::string& title = "Doc")
    {
        docs.emplace_back(new TestDoc(text, title));
        docs.back()->m->fast_execution = !interpretedRuns;
        return docs.back().get();
    }
    // Idle passes until the worker has no job and the queue is empty.
    void Settle()
    {
        // A job may wait for the user-interface thread: dispatch whenever something is queued.
        for (;;) {
            RunDocument::OnIdle();
            if (worker->isIdle() && AppQueue().Count() == 0)
                return;
            if (AppQueue().Count() == 0)
                worker->waitIdle(20);
        }
    }

    bool interpretedRuns = false;   // evaluate the trees instead of the generated code
    TestProgress progress;
    std::unique_ptr<Thread> worker;
    std::vector<std::unique_ptr<TestDoc>> docs;
    std::vector<std::string> messages;
    std::vector<unsigned> types;
    std::deque<int> answers;
    MessageBoxHandler previous;
};

// Column c of every row.
inline std::vector<double> Column(const Run& r, int c)
{
    std::vector<double> v;
    for (int i = 0; i < r.output.rows; ++i)
        v.push_back(r.output.row(i)[c]);
    return v;
}

}
