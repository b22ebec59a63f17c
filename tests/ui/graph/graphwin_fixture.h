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
#include "platform/widgets/msgbox.h"
#include "run_doc_support.h"

namespace graphwin_test {

using run_doc_support::NoData;

class GraphDoc : public RunDocument, public COutputDocument, public RecordDocument {
public:
    explicit GraphDoc(const std::string& text, const std::string& title = "decay.txt") : title(title)
    {
        std::istringstream in(text);
        m.reset(new model(in, data, nullptr));
        defaults = run_doc_support::ListedParameters(*m);
    }
    ~GraphDoc() override
    {
        StopAndPurge();
        while (!OutputWindows().empty())
            delete dynamic_cast<COutputFrame*>(OutputWindows().front());
    }

    // RunDocument.
    model* GetModel() override { return m.get(); }
    const std::vector<CGraphWindow*>& GraphWindows() const override { return list; }
    void ActivateOutputWindow(CGraphWindow* w) override
    {
        list.erase(std::remove(list.begin(), list.end(), w), list.end());
        list.insert(list.begin(), w);
    }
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
    GraphWindow* CreateOutputWindow() override { return NewWindow(); }

    // COutputDocument.
    RunDocument& Runs() override { return *this; }
    RecordDocument& Records() override { return *this; }
    DatasetManager* Datasets() override { return &datasets; }
    FontSpec ModelFont() override { return FontSpec(); }
    const AppSettings& Settings() override { return settings; }
    bool WorkerIdle() override { return !IsRunning(); }
    void PostRunCommand() override { ++runPosts; }
    void RunModel() override { StartSingleRun(); }
    void AddWindow(COutputFrame* w) override { list.insert(list.begin(), w); }
    void RemoveWindow(COutputFrame* w) override { list.erase(std::remove(list.begin(), list.end(), w), list.end()); }

    // RecordDocument.
    DatasetManager& GetDatasets() override { return datasets; }
    symbol* FindParameter(const std::string& name) override
    {
        for (const ParamDefault& d : defaults)
            if (SymbolDisplayName(d.sym) == name)
                return d.sym;
        return nullptr;
    }

    COutputFrame* NewWindow()
    {
        COutputFrame* f = COutputFrame::Create(this, QRect(0, 0, 640, 480), true);
        return f;
    }
    // In the document's list, most recently activated first.
    COutputFrame* Window(size_t i) const { return dynamic_cast<COutputFrame*>(OutputWindows()[i]); }
    symbol* Sym(const std::string& name) const { return run_doc_support::SymbolNamed(*m, name); }

    NoData data;
    std::unique_ptr<model> m;
    std::vector<ParamDefault> defaults;
    DatasetManager datasets;
    AppSettings settings;
    std::string title;
    bool modified = false;
    int runPosts = 0;
    bool runningFlag = false;
    std::vector<CGraphWindow*> list;
};

// A finished run of a given number, without results.
inline RCPtr<Run> NumberedRun(int number, const ParamDefault* key = nullptr)
{
    Run* r = new Run;
    r->number = number;
    r->key = key;
    return RCPtr<Run>(r);
}

inline std::vector<int> Numbers(const GraphWindow* w)
{
    std::vector<int> n;
    for (const RCPtr<Run>& r : w->Runs())
        n.push_back(r->number);
    return n;
}

class GraphWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        worker.reset(new Thread(&AppQueue(), [] {}));
        run_doc_support::UseWorker(worker.get(), nullptr);
        previous = SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            messages.push_back(text);
            return run_doc_support::NextAnswer(answers, type);
        });
    }
    void TearDown() override
    {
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
    GraphDoc* Doc(const std::string& text, const std::string& title = "decay.txt")
    {
        docs.emplace_back(new GraphDoc(text, title));
        return docs.back().get();
    }
    void Settle()
    {
        for (;;) {
            RunDocument::OnIdle();
            QApplication::processEvents();
            if (worker->isIdle() && AppQueue().Count() == 0)
                return;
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
