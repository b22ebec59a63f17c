// A graph window for page tests, held as the program holds one: a document without a display
// compiled from a text, its graph window with the window's own pages, and runs of the model
// made and committed as the document makes them.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/appsettings.h"
#include "app/data/datasets.h"
#include "app/doc/headlesswindows.h"
#include "app/doc/velmoradoc.h"
#include "app/graph/graphwindow.h"
#include "app/graph/outputview.h"
#include "app/run/run.h"
#include "engine/model.h"
#include "graph_view_support.h"
#include "platform/core/msgbox.h"
#include "doc_access.h"

// Preferences the test sets before the window is made.
class PageHost : public CDocHost {
public:
    const AppSettings& Settings() override { return settings; }
    AppSettings settings;
};

class PageDoc {
public:
    // The model of text; its lines are joined with line breaks.
    explicit PageDoc(const std::string& text)
    {
        previous = SetMessageBoxHandler([this](const std::string& t, unsigned) {
            errors.push_back(t);
            return int(IDOK);
        });
        doc.SetWindows(new CHeadlessWindows(doc));
        doc.SetModelFont(AppSettings::DefaultFontSpec());
        doc.SetTitle("model.txt");
        doc.LoadEquations(PlainText(text));
        doc.CompileModel(true);
        m = doc.GetModel();
        if (!m)
            throw std::runtime_error("the test model does not compile");
    }
    ~PageDoc()
    {
        view.reset();
        SetMessageBoxHandler(previous);
    }

    // The document's graph window, made at the first call (with the preferences then set).
    GraphWindow& Window()
    {
        if (!window) {
            window = doc.NewGraphWindow(TagRect{}, true, nullptr);
            window->SetOverlay(true);   // the runs added accumulate
            view.reset(new graph_support::RecordingView(*window));
        }
        return *window;
    }
    // Its first page.
    COutputView& Page() { return *Window().Page(0); }
    // What the window has told its view.
    graph_support::RecordingView& View()
    {
        Window();
        return *view;
    }
    // How many titles the window has given its view.
    int Retitled() { return static_cast<int>(View().titles.size()); }

    // The name must exist in the model, because the position found is used directly as an index.
    symbol* Sym(const std::string& name) { return &m->symbols[static_cast<size_t>(m->find(name))]; }

    // A run of the model with TIME and the named symbols recorded, as the document makes one;
    // maxRows cuts the output short. Committed to the window unless asked not to.
    RCPtr<Run> AddRun(const std::vector<std::string>& recorded, int maxRows = -1, bool commit = true)
    {
        Window();
        m->clear_results();
        m->symbols[model::SS_TIME].kind |= SK_OUTPUT;
        for (const std::string& n : recorded)
            Sym(n)->kind |= SK_OUTPUT;
        RCPtr<Run> r(new Run);
        r->execute(m, nullptr, &doc);
        if (maxRows >= 0 && r->output.rows > maxRows)
            r->output.rows = maxRows;
        r->number = ++made;
        if (commit)
            window->CommitRuns({r});
        return r;
    }

    PageHost host;
    CVelmoraDoc doc{&host};
    AppSettings& settings = host.settings;
    DatasetManager& datasets = doc.GetDatasets();
    model* m = nullptr;
    std::vector<std::string> errors;

private:
    GraphWindow* window = nullptr;
    std::unique_ptr<graph_support::RecordingView> view;
    MessageBoxHandler previous;
    int made = 0;
};

inline std::vector<YVarID> SymVars(PageDoc& w, const std::vector<std::string>& names)
{
    std::vector<YVarID> v;
    for (const std::string& n : names)
        v.emplace_back(new SymID(w.Sym(n)));
    return v;
}

// A dataset of n points (i, i) added to the document's manager; its id.
inline int AddDataset(PageDoc& w, const std::string& name, int n)
{
    const int id = w.datasets.add(name);
    matrix<float> values;
    values.resize(n, 2);
    values.rows = n;
    for (int i = 0; i < n; ++i) {
        values.row(i)[0] = static_cast<float>(i);
        values.row(i)[1] = static_cast<float>(i);
    }
    w.datasets.create1D(id, values, 0, 1);
    return id;
}
