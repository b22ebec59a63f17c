// A document for the stored-record tests: a compiled model, datasets, settings and graph windows
// held as plain values.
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

class FakeWindow : public GraphWindowRecord {
public:
    TagRect GetPlacementRect() override { return rect; }
    symbol* GetParameter() override { return param; }
    void SetParameter(symbol* p) override { param = p; }
    bool GetLock() override { return lock; }
    bool GetOverlay() override { return overlay; }
    void SetLock(bool on) override { lock = on; }
    void SetOverlay(bool on) override { overlay = on; }
    int PageCount() override { return static_cast<int>(pages.size()); }
    void SavePage(TagWriter& w, int id, int page) override
    {
        TagWriter p(w, id);
        p.writeString(0, pages[page]);
        p.finish();
    }
    bool GetOrAddPage(int page) override
    {
        if (page == PageCount())
            pages.emplace_back();
        return page < PageCount();
    }
    void LoadPage(const TagReader& r, int id, int page) override { pages[page] = TagReader(r, id).readString(0); }
    int ShownPage() override { return shown; }
    void SelectPage(int page) override { shown = page; }
    bool IsVisible() override { return visible; }
    void ShowFirstTime() override
    {
        visible = true;
        ++firstShows;
    }

    TagRect rect;
    symbol* param = nullptr;
    bool lock = false;
    bool overlay = false;
    std::vector<std::string> pages{"page 0"};
    int shown = 0;
    bool visible = true;
    int firstShows = 0;
};

class FakeDocument : public ModelStateDocument {
public:
    explicit FakeDocument(const std::string& text) : m(Compile(text))
    {
        for (size_t i = 0; i < m->symbols.size(); ++i) {
            symbol& s = m->symbols[i];
            if (s.has(SK_PARAMETER))
                defaults.push_back(ParamDefault{static_cast<int>(i), &s, s.param()});
        }
    }

    model* GetModel() override { return m.get(); }
    DatasetManager& GetDatasets() override { return datasets; }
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
    const CurveFitInfo* GetCurveFit() override { return curveFit.get(); }
    const OptimizeInfo* GetOptimize() override { return optimize.get(); }
    const BVPInfo* GetBVP() override { return bvp.get(); }
    const std::vector<symbol*>* GetSensitivity() override { return sensitivity.get(); }
    void SetCurveFit(const CurveFitInfo& i) override { curveFit.reset(new CurveFitInfo(i)); }
    void SetOptimize(const OptimizeInfo& i) override { optimize.reset(new OptimizeInfo(i)); }
    void SetBVP(const BVPInfo& i) override { bvp.reset(new BVPInfo(i)); }
    void SetSensitivity(const std::vector<symbol*>& p) override { sensitivity.reset(new std::vector<symbol*>(p)); }
    int GraphWindowCount() override { return static_cast<int>(windows.size()); }
    GraphWindowRecord* GraphWindow(int i) override { return windows[i].get(); }
    GraphWindowRecord* CreateGraphWindow(const TagRect& rect) override
    {
        windows.emplace_back(new FakeWindow);
        windows.back()->rect = rect;
        windows.back()->visible = false;
        windows.back()->pages.clear();
        ++created;
        return windows.back().get();
    }

    symbol* Sym(const std::string& name) { return app_test::Sym(*m, name); }
    FakeWindow& Window(int i) { return *windows[i]; }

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
    std::vector<std::unique_ptr<FakeWindow>> windows;
    int created = 0;
};

}
