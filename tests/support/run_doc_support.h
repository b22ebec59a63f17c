// Pieces shared by the fixtures that compile a test document and run it on the real worker.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/run/docwindows.h"
#include "app/run/processes.h"
#include "app/run/rundoc.h"
#include "app/run/runprogress.h"
#include "app/core/thread.h"
#include "engine/model.h"
#include "platform/core/msgbox.h"

namespace run_doc_support {

// A model client without datasets.
class NoData : public ModelClient {
public:
    RCPtr<XYDataset> getXYDataset(const std::string& n) override { throw xerr(n + ": no dataset"); }
    RCPtr<XYZDataset> getXYZDataset(const std::string& n) override { throw xerr(n + ": no dataset"); }
};

// The windows of a test document that is no model document: no single windows; they record
// the running state and the parameters refreshed, and make graph windows through create.
class StubDocWindows : public CDocWindows {
public:
    bool IsOpen(DocWindowKind) const override { return false; }
    bool GetNormalRect(DocWindowKind, TagRect&) const override { return false; }
    void OpenWindow(DocWindowKind) override {}
    void OpenEquationsWindow(bool) override {}
    void DestroySliderBar() override {}
    bool HasAnyWindow() const override { return false; }
    void SaveView(DocWindowKind, TWStorage&) override {}
    void LoadView(DocWindowKind, const TWStorage&) override {}
    long long EquationsRevision() const override { return -1; }
    void SetEquationsText(const std::string&, bool) override {}
    void SetEquationsReadOnly(bool) override {}
    void SelectEquations(int, int) override {}
    void TitleChanged() override {}
    void ModelFontChanged() override {}
    void EnableRunInput(bool enable) override { runInput = enable; }
    void RefreshParameter(symbol* sym) override { refreshed.push_back(sym); }
    void RefreshModelWindows() override {}
    void UpdateDatasetEntry(int) override {}
    GraphWindow* CreateGraphWindow(const TagRect& rect, bool show, const GraphWindow* source) override
    {
        return create ? create(rect, show, source) : nullptr;
    }

    bool runInput = true;
    std::vector<symbol*> refreshed;
    std::function<GraphWindow*(const TagRect&, bool, const GraphWindow*)> create;
};

// The listed parameters of a compiled model, with their defaults, in symbol order.
inline std::vector<ParamDefault> ListedParameters(model& m)
{
    std::vector<ParamDefault> defaults;
    for (size_t i = 0; i < m.symbols.size(); ++i) {
        symbol& s = m.symbols[i];
        if ((s.kind & (SK_PARAMETER | SK_LISTED)) == (SK_PARAMETER | SK_LISTED))
            defaults.push_back({static_cast<int>(i), &s, s.param()});
    }
    return defaults;
}

// The symbol of that name, or null.
inline symbol* SymbolNamed(model& m, const std::string& name)
{
    const int i = m.find(name);
    return i < 0 ? nullptr : &m.symbols[static_cast<size_t>(i)];
}

// A recorded message box's answer: the next from the list, else No to a yes/no question and OK to the rest.
inline int NextAnswer(std::deque<int>& answers, unsigned type)
{
    if (answers.empty())
        return static_cast<int>((type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK);
    const int a = answers.front();
    answers.pop_front();
    return a;
}

// Points the run context at a worker and progress dialog, with no document running; nulls clear it.
inline void UseWorker(Thread* worker, RunProgress* dialog)
{
    RunContext& ctx = AppRunContext();
    ctx.worker = worker;
    ctx.dialog = dialog;
    ctx.running = nullptr;
    ctx.submitter = nullptr;
}

}
