// A document for the stored-record tests: a compiled model, datasets and settings held as plain
// values; its graph windows' records are plain texts (the windows' own record is the graph
// window's, tested with real windows).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/data/datasets.h"
#include "app/storage/modelstate.h"
#include "app/run/series.h"
#include "app/storage/tagstream.h"
#include "app_model.h"

namespace app_test {

// Compiles a model from text and serves it, with datasets and settings, through the
// ModelStateDocument interface that the record code reads and writes. The fields behind the
// overrides are public, so a test fills or inspects them directly while WriteModelState and
// ReadModelState go through the virtual methods. Parameter defaults are captured once, at
// construction, and parameter lookups by name walk that same list. The document owns the model,
// and the symbol pointers in its other fields point into it.
class FakeDocument : public ModelStateDocument {
public:
    explicit FakeDocument(const std::string& text) : m(Compile(text))
    {
        // Each entry keeps the symbol's address and its value at this moment. A later change
        // through param() therefore shows up as a difference from the default, and the symbols
        // must stay in place as long as defaults is used.
        for (size_t i = 0; i < m->symbols.size(); ++i) {
            symbol& s = m->symbols[i];
            if (s.has(SK_PARAMETER))
                defaults.push_back(ParamDefault{static_cast<int>(i), &s, s.param()});
        }
    }

    model* GetModel() override { return m.get(); }
    DatasetManager& GetDatasets() override { return datasets; }
    // Only symbols listed in defaults are found, so the name of a plain variable gives null just
    // as an unknown name does.
    symbol* FindParameter(const std::string& name) override
    {
        for (const ParamDefault& p : defaults)
            if (cstring::cmp(p.sym->name, name) == 0)
                return p.sym;
        return nullptr;
    }
    const std::vector<ParamDefault>& GetParamDefaults() override { return defaults; }
    std::vector<SliderDef>& Sliders() override { return sliders; }
    int GetBatchMode() override { return batch; }
    void SetBatchMode(int mode) override { batch = mode; }
    bool GetSeries(symbol* p, SeriesSpec& spec, bool& current) override { return series.Get(p, spec, current); }
    void SetSeries(symbol* p, const SeriesSpec& spec, bool makeCurrent) override { series.Set(p, spec, makeCurrent); }
    // Null means that no such settings were ever handed over. The document keeps ownership, and
    // the next SetCurveFit frees what this pointer refers to; the three getters below work the
    // same way.
    const CurveFitInfo* GetCurveFit() override { return curveFit.get(); }
    const OptimizeInfo* GetOptimize() override { return optimize.get(); }
    const BVPInfo* GetBVP() override { return bvp.get(); }
    const std::vector<symbol*>* GetSensitivity() override { return sensitivity.get(); }
    void SetCurveFit(const CurveFitInfo& i) override { curveFit.reset(new CurveFitInfo(i)); }
    void SetOptimize(const OptimizeInfo& i) override { optimize.reset(new OptimizeInfo(i)); }
    void SetBVP(const BVPInfo& i) override { bvp.reset(new BVPInfo(i)); }
    void SetSensitivity(const std::vector<symbol*>& p) override { sensitivity.reset(new std::vector<symbol*>(p)); }
    // Record i of the list holds text i (and whether rectangles were asked for).
    void WriteGraphWindows(TagWriter& root, int id, bool withRects) override
    {
        // With no windows the item is left out altogether, which a reader can tell from a list
        // that was written.
        if (windows.empty())
            return;
        TagWriter list(root, id);
        for (size_t i = 0; i < windows.size(); ++i) {
            TagWriter w(list, static_cast<int>(i));
            w.writeString(0, windows[i]);
            w.writeBool(1, withRects);
            // Each window's record is finished before the next one starts, and the list only after
            // the last of them.
            w.finish();
        }
        list.finish();
    }
    void ReadGraphWindows(const TagReader& root, int id) override
    {
        // Counted before the early return, so a call that finds no list counts too.
        ++windowReads;
        const TagReader list(root, id);
        // An absent or empty list keeps the windows the document already has.
        if (list.entries().empty())
            return;
        windows.clear();
        for (const auto& e : list.entries())
            windows.push_back(TagReader(list, e.first).readString(0));
    }

    // The qualification is needed because this member hides the namespace function of the same
    // name.
    symbol* Sym(const std::string& name) { return app_test::Sym(*m, name); }

    std::unique_ptr<model> m;
    DatasetManager datasets;
    std::vector<ParamDefault> defaults;
    std::vector<SliderDef> sliders;
    int batch = 0;
    SeriesTable series;
    std::unique_ptr<CurveFitInfo> curveFit;
    std::unique_ptr<OptimizeInfo> optimize;
    std::unique_ptr<BVPInfo> bvp;
    std::unique_ptr<std::vector<symbol*>> sensitivity;
    std::vector<std::string> windows;
    int windowReads = 0;
};

}
