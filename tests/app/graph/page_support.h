// A graph window for page tests: models compiled from text, their runs, datasets, settings.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/data/datasets.h"
#include "app/graph/matrixrun.h"
#include "app/graph/outputview.h"
#include "engine/model.h"

class NoDatasets : public ModelClient {
public:
    RCPtr<XYDataset> getXYDataset(const std::string& name) override { throw std::runtime_error(name); }
    RCPtr<XYZDataset> getXYZDataset(const std::string& name) override { throw std::runtime_error(name); }
};

class TestWindow : public COutputWindow {
public:
    // The model of text; its lines are joined with line breaks.
    explicit TestWindow(const std::string& text)
    {
        std::istringstream in(text);
        m = std::make_unique<model>(in, client, nullptr);
    }

    symbol* Sym(const std::string& name) { return &m->symbols[static_cast<size_t>(m->find(name))]; }

    // Runs the model with TIME and the named symbols recorded; the run joins the window.
    // maxRows cuts the output short.
    MatrixRun* AddRun(const std::vector<std::string>& recorded, int maxRows = -1)
    {
        m->clear_results();
        for (symbol& s : m->symbols)
            s.kind &= ~SK_OUTPUT;
        m->symbols[model::SS_TIME].kind |= SK_OUTPUT;
        for (const std::string& n : recorded)
            Sym(n)->kind |= SK_OUTPUT;
        matrix<float> out;
        model::run_info info{0, 0};
        m->run(out, info, false);
        if (maxRows >= 0 && out.rows > maxRows)
            out.rows = maxRows;
        runs.push_back(std::make_unique<MatrixRun>(*m, out, static_cast<int>(runs.size()) + 1));
        return runs.back().get();
    }

    model* Model() override { return m.get(); }
    DatasetManager* Datasets() override { return &datasets; }
    FontSpec ModelFont() override { return settings.DefaultFont; }
    std::string DocTitle() override { return title; }
    const AppSettings& Settings() override { return settings; }
    std::vector<std::string> ParameterNames() override { return parameterNames; }
    void SetModified() override { ++modified; }
    void ReportError(const std::string& text) override { errors.push_back(text); }
    int RunCount() override { return static_cast<int>(runs.size()); }
    GraphRun* RunAt(int i) override { return runs[static_cast<size_t>(i)].get(); }
    const PrmID* Parameter() override { return parameter.get(); }
    bool Locked() override { return false; }
    bool IsCurrentPage(const COutputView*) override { return true; }
    void Retitle() override { ++retitled; }
    std::string GraphTitle() override { return "x vs. TIME"; }
    void UpdateButtons() override { ++buttonUpdates; }
    void RepaintReadout() override {}
    void ChooseVariables() override { ++chooseVariables; }

    NoDatasets client;
    std::unique_ptr<model> m;
    std::vector<std::unique_ptr<MatrixRun>> runs;
    DatasetManager datasets;
    AppSettings settings;
    std::string title = "model.txt";
    std::vector<std::string> parameterNames;
    std::unique_ptr<PrmID> parameter;
    std::vector<std::string> errors;
    int modified = 0, retitled = 0, buttonUpdates = 0, chooseVariables = 0;
};

inline std::vector<YVarID> SymVars(TestWindow& w, const std::vector<std::string>& names)
{
    std::vector<YVarID> v;
    for (const std::string& n : names)
        v.emplace_back(new SymID(w.Sym(n)));
    return v;
}

// A dataset of n points (i, i) added to the window's manager; its id.
inline int AddDataset(TestWindow& w, const std::string& name, int n)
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
