// A document with a compiled model, the real worker and real graph windows, for graph-window
// tests; message boxes are recorded and answered from a list.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/appsettings.h"
#include "app/data/datasets.h"
#include "app/core/msgqueue.h"
#include "app/graph/graphwindow.h"
#include "app/graph/graphwindows.h"
#include "app/graph/outputview.h"
#include "app/run/processes.h"
#include "app/run/rundoc.h"
#include "app/run/runprogress.h"
#include "app/storage/storedrecords.h"
#include "app/core/thread.h"
#include "engine/model.h"
#include "ui/graph/outputframe.h"
#include "ui/graph/outputtab.h"
#include "ui/graph/graphpagewnd.h"
#include "graph_view_support.h"
#include "platform/widgets/msgbox.h"
#include "run_doc_support.h"

namespace graphwin_test {

using run_doc_support::NoData;

using graph_support::NumberedRun;

// A document whose graph windows are the program's frames.
class GraphDoc : public GraphDocument, public COutputDocument, public RecordDocument {
public:
    explicit GraphDoc(const std::string& text, const std::string& title = "decay.txt") : title(title)
    {
        // Graph windows are the program's frames.
        windows.create = [this](const TagRect& rect, bool show, const GraphWindow* source) {
            // With a source the new window is made from it, otherwise it starts fresh.
            GraphWindow* w = source ? new GraphWindow(*this, *source) : new GraphWindow(*this);
            // A rectangle without width counts as no stored place and gives 640 x 480 at the
            // origin.
            const QRect r = rect.right > rect.left
                                ? QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top)
                                : QRect(0, 0, 640, 480);
            // The frame becomes the window's View(), which NewWindow, Window and the destructor
            // cast back to COutputFrame.
            COutputFrame::Create(this, w, r, show);
            return w;
        };
        std::istringstream in(text);
        // The text is compiled here, so a GraphDoc has its model from the start and EnsureCompiled
        // has nothing to do.
        m.reset(new model(in, data, nullptr));
        // Needs the finished model. FindParameter searches this list.
        defaults = run_doc_support::ListedParameters(*m);
    }
    ~GraphDoc() override
    {
        // Runs are stopped before the frames and the model they use go away.
        StopAndPurge();
        // Deleting a frame takes its window out of the list, which is what ends the loop. It
        // relies on each window's view being a COutputFrame: a failed cast would delete null and
        // leave the list as it is.
        while (!list.Empty())
            delete dynamic_cast<COutputFrame*>(list.At(0)->View());
    }

    // RunDocument.
    model* GetModel() override { return m.get(); }
    void SetRunning(bool on) override { runningFlag = on; }
    bool GetSeries(symbol*, SeriesSpec&, bool&) override { return false; }
    void SetSeries(symbol*, const SeriesSpec&, bool) override {}
    bool HasCurrentSeries() const override { return false; }
    symbol* CurrentSeriesParameter() const override { return nullptr; }
    int GetBatchMode() override { return 0; }
    const std::string& GetTitle() const override { return title; }
    void SetModifiedFlag(bool on) override { modified = on; }
    bool EnsureCompiled(bool) override { return m != nullptr; }
    const std::vector<ParamDefault>& ParameterDefaults() const override { return defaults; }
    CVelmoraDoc* QueueTarget() override { return reinterpret_cast<CVelmoraDoc*>(this); }

    // GraphDocument.
    RecordDocument& Records() override { return *this; }
    DatasetManager* Datasets() override { return &datasets; }
    FontSpec ModelFont() override { return FontSpec(); }
    const AppSettings& Settings() override { return settings; }
    GraphWindowList& GraphWindows() override { return list; }
    bool OnParameterPlot(GraphWindow*) override { return false; }
    CDocWindows* Windows() const override { return &windows; }

    // COutputDocument.
    bool WorkerIdle() override { return !IsRunning(); }
    // Only counts the request, so a test can check that a run was asked for without starting one.
    void PostRunCommand() override { ++runPosts; }
    void RunModel() override { StartSingleRun(); }

    // RecordDocument.
    DatasetManager& GetDatasets() override { return datasets; }
    // Compares display names and returns null when no parameter matches.
    symbol* FindParameter(const std::string& name) override
    {
        for (const ParamDefault& d : defaults)
            if (SymbolDisplayName(d.sym) == name)
                return d.sym;
        return nullptr;
    }

    // A new window's frame, shown.
    COutputFrame* NewWindow()
    {
        return dynamic_cast<COutputFrame*>(NewGraphWindow(TagRect{0, 0, 640, 480}, true, nullptr)->View());
    }
    // In the document's list, most recently activated first.
    COutputFrame* Window(size_t i) const { return dynamic_cast<COutputFrame*>(list.At(static_cast<int>(i))->View()); }
    symbol* Sym(const std::string& name) const { return run_doc_support::SymbolNamed(*m, name); }

    // Declared before m, which is built on it, so it is also destroyed after the model.
    NoData data;
    std::unique_ptr<model> m;
    std::vector<ParamDefault> defaults;
    DatasetManager datasets;
    AppSettings settings;
    std::string title;
    bool modified = false;
    int runPosts = 0;
    bool runningFlag = false;
    // Mutable because the const Windows() hands out a non-const pointer to it.
    mutable run_doc_support::StubDocWindows windows;
    // Declared last, so it is destroyed before the members above it.
    GraphWindowList list{*this};
};

inline std::vector<int> Numbers(const COutputFrame* w) { return graph_support::Numbers(w->Window()); }

class GraphWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        worker.reset(new Thread(&AppQueue(), [] {}));
        run_doc_support::UseWorker(worker.get(), nullptr);
        // Stands in for real message boxes, which would block the test; the former handler is kept
        // for TearDown.
        previous = SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            messages.push_back(text);
            return run_doc_support::NextAnswer(answers, type);
        });
    }
    void TearDown() override
    {
        // The worker is stopped and idle before the documents go, so no job still uses a model
        // that is being deleted.
        if (worker) {
            worker->stop();
            worker->waitIdle();
        }
        // The worker stays registered and the message handler in place while documents are
        // destroyed, since their destructors still stop and purge runs.
        docs.clear();
        // Empties the application queue, which outlives the test, so that no message reaches the
        // next one.
        AppQueue().DispatchMessages();
        run_doc_support::UseWorker(nullptr, nullptr);
        worker.reset();
        SetMessageBoxHandler(previous);
    }
    // The fixture owns the document until TearDown. The pointer stays valid when more are added,
    // because the vector holds pointers and not the documents.
    GraphDoc* Doc(const std::string& text, const std::string& title = "decay.txt")
    {
        docs.emplace_back(new GraphDoc(text, title));
        return docs.back().get();
    }
    // Runs idle work and events until the worker and the queue are both at rest. There is no time
    // limit: a worker that never goes idle keeps it here.
    void Settle()
    {
        for (;;) {
            RunDocument::OnIdle();
            QApplication::processEvents();
            // Both conditions are needed: an idle worker may have left messages behind, and a busy
            // one may still post to an empty queue.
            if (worker->isIdle() && AppQueue().Count() == 0)
                return;
            // Waits only when there is nothing to dispatch, and for a short time, so new messages
            // are soon handled.
            if (AppQueue().Count() == 0)
                worker->waitIdle(20);
        }
    }

    std::unique_ptr<Thread> worker;
    std::vector<std::unique_ptr<GraphDoc>> docs;
    std::vector<std::string> messages;
    std::deque<int> answers;
    MessageBoxHandler previous;
};

}
