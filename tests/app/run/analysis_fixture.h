// A program document with a graph window of its own that keeps its runs, a host that answers the
// analysis dialogs, and the real worker and queue, for the analyses' tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/appsettings.h"
#include "app/doc/headlesswindows.h"
#include "app/doc/velmoradoc.h"
#include "app/graph/graphwindow.h"
#include "app/graph/outputview.h"
#include "app/run/analysisruns.h"
#include "app/run/processes.h"
#include "app/run/runprogress.h"
#include "app/run/solvers.h"
#include "doc/doc_support.h"
#include "graph_view_support.h"
#include "run_doc_support.h"

namespace analysis_test {

// Dialog answers: each runs its hook (which may store settings) and answers as it says.
class AnalysisHost : public CDocHost {
public:
    const AppSettings& Settings() override { return settings; }
    bool BoundaryValueDialog(CVelmoraDoc& d) override { return Answer(bvp, d); }
    bool CurveFitDialog(CVelmoraDoc& d) override { return Answer(fit, d); }
    bool OptimizeDialog(CVelmoraDoc& d) override { return Answer(optimize, d); }
    bool SensitivityDialog(CVelmoraDoc& d) override { return Answer(sensitivity, d); }
    bool ParameterPlotDialog(CVelmoraDoc& d, GraphWindow* from, const ParamDefault*& key) override
    {
        plotFrom = from;
        key = plotKey;
        ++asked;
        (void)d;
        return plotKey != nullptr;
    }
    bool CheckDTReport(CVelmoraDoc&, const CheckDTReportTexts& report) override
    {
        reports.push_back(report);
        return true;
    }

    AppSettings settings;
    std::function<bool(CVelmoraDoc&)> bvp, fit, optimize, sensitivity;
    const ParamDefault* plotKey = nullptr;
    GraphWindow* plotFrom = nullptr;
    std::vector<CheckDTReportTexts> reports;
    int asked = 0;

private:
    bool Answer(const std::function<bool(CVelmoraDoc&)>& hook, CVelmoraDoc& d)
    {
        ++asked;
        return hook ? hook(d) : false;
    }
};

// Shows the document's graph window and names the variables that join its first page after the
// test last set the page's variables itself (the document shows a solver's variables there).
class DocWindow : public graph_support::RecordingView {
public:
    explicit DocWindow(GraphWindow& w) : RecordingView(w) { SetY({}); }
    // The first page's y variables become ys, which count as shown.
    void SetY(const std::vector<YVarID>& ys)
    {
        window->Page(0)->SetYVariables(ys);
        seen.clear();
        for (const YVarID& y : ys)
            seen.emplace_back(y.get()->clone());
        added.clear();
    }
    void TitleChanged() override
    {
        RecordingView::TitleChanged();
        for (const YVarID& y : window->Page(0)->YVariables()) {
            bool known = false;
            for (const std::unique_ptr<VarID>& s : seen)
                known = known || s->matches(*y.get());
            if (known)
                continue;
            seen.emplace_back(y.get()->clone());
            added.push_back(y.get()->displayName());
        }
    }
    std::vector<std::unique_ptr<VarID>> seen;
    std::vector<std::string> added;   // names of the variables the document showed
};

// Records the counters when a solver's final run resets them.
class SolverProgress : public RunProgress {
public:
    void show(RunDocument* doc, bool solverMode) override
    {
        if (!doc)
            evaluations = counter;
        RunProgress::show(doc, solverMode);
    }
    int evaluations = -1;
};

class AnalysisFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        worker.reset(new Thread(&AppQueue(), [] {}));
        run_doc_support::UseWorker(worker.get(), &progress);
    }
    void TearDown() override
    {
        RunSingle::stopProbe = nullptr;
        RunSimplex::pointProbe = nullptr;
        RunNewton::startProbe = nullptr;
        if (worker) {
            worker->stop();
            worker->waitIdle();
        }
        if (doc)
            doc->DeleteContents();
        view.reset();
        window = nullptr;
        doc.reset();
        AppQueue().DispatchMessages();
        run_doc_support::UseWorker(nullptr, nullptr);
        worker.reset();
    }
    // A document over the text, compiled, with its window: TIME against no variables, Overlay
    // on, so that it keeps every run.
    CVelmoraDoc& Open(const std::string& text)
    {
        doc.reset(new CVelmoraDoc(&host));
        doc->SetWindows(new CHeadlessWindows(*doc));
        doc->LoadEquations(PlainText(text));
        if (!doc->CompileModel(false))
            throw std::runtime_error("the model does not compile");
        doc->SetFastExecution(!interpreted);
        window = doc->NewGraphWindow(TagRect{}, true, nullptr);
        if (!window)
            throw std::runtime_error("no graph window");
        window->SetOverlay(true);
        view.reset(new DocWindow(*window));
        return *doc;
    }
    void Settle()
    {
        for (;;) {
            RunDocument::OnIdle();
            if (worker->isIdle() && AppQueue().Count() == 0)
                return;
            if (AppQueue().Count() == 0)
                worker->waitIdle(20);
        }
    }
    symbol* Sym(const std::string& name) { return doc->GetModel() ? &doc->GetModel()->symbols[static_cast<size_t>(doc->GetModel()->find(name))] : nullptr; }
    const std::vector<RCPtr<::Run>>& Runs() const { return window->Runs(); }
    // Column of a symbol's element 0 in a run.
    std::vector<double> Column(const ::Run& r, const std::string& name)
    {
        std::vector<double> v;
        const Run::Result* res = r.findResult(SymID(Sym(name)));
        if (!res)
            return v;
        for (int i = 0; i < r.output.rows; ++i)
            v.push_back(r.output.row(i)[res->firstColumn]);
        return v;
    }

    bool interpreted = false;
    AnalysisHost host;
    SolverProgress progress;
    doc_test::MessageBoxes boxes;
    std::unique_ptr<Thread> worker;
    std::unique_ptr<CVelmoraDoc> doc;
    GraphWindow* window = nullptr;   // the document's windows own it
    std::unique_ptr<DocWindow> view;
};

// Every test of a fixture derived from this runs with the generated code and the interpreter.
class BothWays : public AnalysisFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        interpreted = GetParam();
        AnalysisFixture::SetUp();
    }
};

}  // namespace analysis_test
