// A document with a compiled model, real graph windows without a view and the real worker, for
// run tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/appsettings.h"
#include "app/core/msgqueue.h"
#include "app/data/datasets.h"
#include "app/graph/graphwindow.h"
#include "app/graph/graphwindows.h"
#include "app/graph/outputview.h"
#include "app/storage/storedrecords.h"
#include "app/run/processes.h"
#include "app/run/rundoc.h"
#include "app/run/series.h"
#include "app/run/runprogress.h"
#include "app/core/thread.h"
#include "engine/model.h"
#include "graph_view_support.h"
#include "platform/core/msgbox.h"
#include "run_doc_support.h"

namespace run_test {

using run_doc_support::NoData;

using graph_support::AddY;
using graph_support::Numbers;
using graph_support::YNames;

// Stands in for the application's document in the run tests: it compiles a model from text, owns
// the graph windows and answers the run code's questions from plain fields that a test can set or
// read. RunFixture makes these documents and connects them to a real worker and queue. A test adds
// windows and curves, starts a run, and calls Settle, which alternates idle passes with short
// waits until the worker and the queue are both empty. Only then are the results ready to be read.
class TestDoc : public GraphDocument, public RecordDocument {
public:
    explicit TestDoc(const std::string& text, const std::string& title = "Doc")
        : title(title)
    {
        // New windows come through this hook, whoever asks for them. The document keeps ownership
        // in windows and hands out a plain pointer, valid until the document goes. Given a source,
        // the new window is a copy of it.
        win.create = [this](const TagRect& rect, bool show, const GraphWindow* source) {
            windows.emplace_back(source ? new GraphWindow(*this, *source) : new GraphWindow(*this));
            GraphWindow* w = windows.back().get();
            w->SetPlacement(rect);
            if (show)
                w->Show();
            return w;
        };
        Compile(text);
    }
    ~TestDoc() override
    {
        // Runs are stopped first, so that none can still reach a window. The windows go next,
        // while the members of the document they refer to still exist.
        StopAndPurge();
        windows.clear();
    }
    void Compile(const std::string& text)
    {
        std::istringstream in(text);
        m.reset(new model(in, data, nullptr));
        // Listed again after each compilation, because the entries point to symbols of the model
        // just replaced. Pointers got earlier from Sym or Param must not be used afterwards.
        defaults = run_doc_support::ListedParameters(*m);
    }

    model* GetModel() override { return m.get(); }
    const std::string& GetTitle() const override { return title; }
    void SetModifiedFlag(bool on) override { modified = on; }
    // Never compiles: the constructor has already done it, so the model's presence is the whole
    // answer.
    bool EnsureCompiled(bool) override { return m != nullptr; }
    const std::vector<ParamDefault>& ParameterDefaults() const override { return defaults; }
    CVelmoraDoc* QueueTarget() override { return reinterpret_cast<CVelmoraDoc*>(this); }
    void SetRunning(bool on) override { runningFlag = on; }
    bool GetSeries(symbol* p, SeriesSpec& spec, bool& current) override { return series.Get(p, spec, current); }
    void SetSeries(symbol* p, const SeriesSpec& spec, bool makeCurrent) override { series.Set(p, spec, makeCurrent); }
    bool HasCurrentSeries() const override { return series.HasCurrent(); }
    symbol* CurrentSeriesParameter() const override { return series.CurrentParameter(); }
    int GetBatchMode() override { return batchMode; }
    void ClearSeries() { series.Clear(); }
    CDocWindows* Windows() const override { return &win; }

    // RecordDocument.
    DatasetManager& GetDatasets() override { return datasets; }
    // An unknown name gives null rather than a failure.
    symbol* FindParameter(const std::string& name) override
    {
        const ParamDefault* p = FindParameterDefault(name);
        return p ? p->sym : nullptr;
    }

    // GraphDocument: the windows belong to the document.
    RecordDocument& Records() override { return *this; }
    DatasetManager* Datasets() override { return &datasets; }
    FontSpec ModelFont() override { return FontSpec(); }
    const AppSettings& Settings() override { return settings; }
    GraphWindowList& GraphWindows() override { return list; }
    bool OnParameterPlot(GraphWindow*) override { return false; }

    // A new window, most recent in the list.
    GraphWindow* AddWindow() { return NewGraphWindow(TagRect{}, false, nullptr); }
    // In the order they were made.
    GraphWindow* Window(size_t i) const { return windows[i].get(); }
    symbol* Sym(const std::string& name) const { return run_doc_support::SymbolNamed(*m, name); }
    // Points into defaults, so its distance from defaults.data() is the parameter's index; the
    // range tests rely on this.
    const ParamDefault* Param(const std::string& name) const { return FindParameterDefault(name); }

    // Declared before the model, which is constructed with it, so that it is destroyed after the
    // model.
    NoData data;
    std::unique_ptr<model> m;
    std::vector<ParamDefault> defaults;
    std::string title;
    bool modified = false;
    // Records the running state and the parameters refreshed; makes the graph windows.
    mutable run_doc_support::StubDocWindows win;
    DatasetManager datasets;
    AppSettings settings;
    GraphWindowList list{*this};
    std::vector<std::unique_ptr<GraphWindow>> windows;
    bool runningFlag = false;
    SeriesTable series;
    // 0 keeps the runs separate, 1 commits their mean, and 2 adds the curves one standard
    // deviation below and above it.
    int batchMode = 0;
};

// Records show calls and what the worker wrote.
class TestProgress : public RunProgress {
public:
    void show(RunDocument* doc, bool solverMode) override
    {
        RunProgress::show(doc, solverMode);
        // A call without a document is passed on but not counted, so shows gives the number of
        // times progress was shown for a document.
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
        // The handler replaced here is kept, so that TearDown can put it back for other tests.
        previous = SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            messages.push_back(text);
            types.push_back(type);
            return run_doc_support::NextAnswer(answers, type);
        });
    }
    void TearDown() override
    {
        // The probe may refer to locals of a test that has ended.
        RunSingle::stopProbe = nullptr;
        if (worker) {
            worker->stop();
            // No job may still be running when the documents are destroyed below.
            worker->waitIdle();
        }
        docs.clear();
        // Dispatched while the worker is still registered and the message box handler still
        // records, so that leftovers cannot reach the next test or open a real box.
        AppQueue().DispatchMessages();
        run_doc_support::UseWorker(nullptr, nullptr);
        worker.reset();
        SetMessageBoxHandler(previous);
    }
    TestDoc* Doc(const std::string& text, const std::string& title = "Doc")
    {
        docs.emplace_back(new TestDoc(text, title));
        // Copied once: changing interpretedRuns later does not affect documents already made.
        docs.back()->m->fast_execution = !interpretedRuns;
        return docs.back().get();
    }
    // Idle passes until the worker has no job and the queue is empty.
    void Settle()
    {
        // A job may wait for the user-interface thread: dispatch whenever something is queued.
        for (;;) {
            RunDocument::OnIdle();
            // Both conditions are needed: an idle worker may have left messages behind, and an
            // empty queue may yet be filled by a running job.
            if (worker->isIdle() && AppQueue().Count() == 0)
                return;
            // The wait is limited because the job may itself queue something and wait for this
            // thread; an unlimited wait would then never end.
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
    // Set before the start by tests that expect a question.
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
