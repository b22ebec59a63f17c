// The model-state record: what belongs to a model beside its equations (method, changed
// parameters, sliders, series, analysis settings, graph windows), in the document file and
// across a recompile.
#pragma once

#include <string>
#include <vector>

#include "app/data/optparm.h"
#include "app/storage/storedrecords.h"

struct TagRect;

// One of the document's parameter defaults: the symbol and its value as compiled.
struct ParamDefault {
    int index;
    symbol* sym;
    double value;
};

// A slider definition; logarithmic sliders keep ln|minimum|, ln|maximum| and ln(multiplier), and
// the step is negated when the minimum is above the maximum.
struct SliderDef {
    symbol* param = nullptr;
    double minimum = 0;
    double maximum = 0;
    double step = 0;
    bool logarithmic = false;
    bool negative = false;
};

// What the slider dialog accepts, in stored form: finite limits that differ and a finite step
// that leads from the minimum towards the maximum.
bool SliderIsUsable(const SliderDef& d);

// A parameter series: kind 1 geometric, otherwise arithmetic.
struct SeriesSpec {
    int kind = 0;
    int runs = 0;
    double initial = 0;
    double final = 0;
};
// What the series editor accepts: 2 to 1000 runs; for a parameter also finite bounds and, for a
// geometric series, bounds of one sign and not zero.
bool SeriesIsUsable(const SeriesSpec& s, bool withParameter);

struct CurveFitInfo {
    struct FitSpec {
        symbol* var;
        int dataset;
        float weight;
    };
    std::vector<OptParm> params;
    std::vector<FitSpec> fits;
    bool multiple = false;
    symbol* var = nullptr;
    int dataset = -1;
    double tolerance = 0.001;
};

struct OptimizeInfo {
    std::vector<OptParm> params;
    std::string expression;
    double tolerance = 0.001;
};

struct BVPInfo {
    struct Cond {
        symbol* var;
        double target;
        double x;
    };
    std::vector<Cond> conditions;
    std::vector<OptParm> unknowns;
    double tolerance = 0.001;
};

// A graph window as its record sees it, filled by the graph window.
class GraphWindowRecord {
public:
    // The normal rectangle of the window.
    virtual TagRect GetPlacementRect() = 0;
    // The parameter of a parameter-plot window, null for a time plot.
    virtual symbol* GetParameter() = 0;
    virtual void SetParameter(symbol* param) = 0;
    virtual bool GetLock() = 0;
    virtual bool GetOverlay() = 0;
    // Set the flag and bring its button up to date.
    virtual void SetLock(bool on) = 0;
    virtual void SetOverlay(bool on) = 0;
    virtual int PageCount() = 0;
    // The page's graph-page record under id of w.
    virtual void SavePage(TagWriter& w, int id, int page) = 0;
    // Page i, added when i equals the page count; false when there is no such page.
    virtual bool GetOrAddPage(int page) = 0;
    virtual void LoadPage(const TagReader& r, int id, int page) = 0;
    // The page shown, -1 for none.
    virtual int ShownPage() = 0;
    virtual void SelectPage(int page) = 0;
    virtual bool IsVisible() = 0;
    // First update, then shown.
    virtual void ShowFirstTime() = 0;

protected:
    ~GraphWindowRecord() = default;
};

// What the model-state record reads and sets in a document.
class ModelStateDocument : public RecordDocument {
public:
    // In order of symbol index.
    virtual const std::vector<ParamDefault>& GetParamDefaults() = 0;
    virtual std::vector<SliderDef>& Sliders() = 0;
    virtual int GetBatchMode() = 0;
    virtual void SetBatchMode(int mode) = 0;
    // The series kept for a parameter (null: the one without), and whether it is current.
    virtual bool GetSeries(symbol* param, SeriesSpec& spec, bool& current) = 0;
    virtual void SetSeries(symbol* param, const SeriesSpec& spec, bool makeCurrent) = 0;
    // Null when the document has no such settings.
    virtual const CurveFitInfo* GetCurveFit() = 0;
    virtual const OptimizeInfo* GetOptimize() = 0;
    virtual const BVPInfo* GetBVP() = 0;
    virtual const std::vector<symbol*>* GetSensitivity() = 0;
    virtual void SetCurveFit(const CurveFitInfo& info) = 0;
    virtual void SetOptimize(const OptimizeInfo& info) = 0;
    virtual void SetBVP(const BVPInfo& info) = 0;
    virtual void SetSensitivity(const std::vector<symbol*>& params) = 0;
    // Graph windows in the order of the document's window list.
    virtual int GraphWindowCount() = 0;
    virtual GraphWindowRecord* GraphWindow(int i) = 0;
    // A new graph window at that rectangle, not yet shown.
    virtual GraphWindowRecord* CreateGraphWindow(const TagRect& rect) = 0;

protected:
    ~ModelStateDocument() = default;
};

// 0 rectangle (when asked), 1 parameter name, 2 Lock, 3 Overlay, 4 pages, 5 page shown.
void WriteGraphWindowState(TagWriter& w, int id, GraphWindowRecord& window, bool withRect);
void ReadGraphWindowState(const TagReader& r, GraphWindowRecord& window, RecordDocument& doc);

// The marker byte 0x40 and a root record whose offsets count from it. The document's model must
// exist.
std::string WriteModelState(ModelStateDocument& doc, bool withRects);
// Applies the record to the document's current model and windows; names the model no longer has
// are skipped silently. An empty string changes nothing.
void ReadModelState(const std::string& state, ModelStateDocument& doc);
