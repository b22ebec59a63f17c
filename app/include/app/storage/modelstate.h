// The model-state record: what belongs to a model beside its equations (method, changed
// parameters, sliders, series, analysis settings, graph windows), in the document file and
// across a recompile.
#pragma once

#include <string>
#include <vector>

#include "app/data/optparm.h"
#include "app/storage/storedrecords.h"

class TagReader;
class TagWriter;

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
    // The graph windows' records under id of the root, in the order of the document's window
    // list, with their rectangles when asked; nothing without windows. Reading makes windows
    // at the stored rectangles, or takes the existing ones (a recompile).
    virtual void WriteGraphWindows(TagWriter& root, int id, bool withRects) = 0;
    virtual void ReadGraphWindows(const TagReader& root, int id) = 0;

protected:
    ~ModelStateDocument() = default;
};

// The marker byte 0x40 and a root record whose offsets count from it. The document's model must
// exist.
std::string WriteModelState(ModelStateDocument& doc, bool withRects);
// Applies the record to the document's current model and windows; names the model no longer has
// are skipped silently. An empty string changes nothing.
void ReadModelState(const std::string& state, ModelStateDocument& doc);
