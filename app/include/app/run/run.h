// The result of one model run (or of a parameter-plot series) and its dataset views.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/data/dsfft.h"
#include "app/data/valuerange.h"
#include "app/storage/modelstate.h"
#include "app/data/varid.h"
#include "engine/matrix.h"
#include "engine/rcobj.h"
#include "engine/xydataset.h"

class model;
class symbol;
class RunDocument;
class DSNC;
class NullclineModel;

class Run : public RCObj {
public:
    class Result;

    Run();
    ~Run() override;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Runs the model once into this run, continuing previous when given. False only when an
    // exception escaped; its text has been queued for the document.
    bool execute(model* m, Run* previous, RunDocument* doc);
    // The first result whose variable matches v, or null.
    Result* findResult(const VarID& v) const;
    // Whether a symbol result's stored dimensions differ from its symbol's present ones.
    bool hasShapeChanged() const;
    // The source's rows and columns (contents not copied), cloned results and parameter ranges.
    void copyShape(const Run& source, RunDocument* doc);
    // The results of a parameter-plot run over key: column 0 the parameter, then one group
    // per output kind chosen for each recorded symbol.
    void buildParametricResults(RunDocument* doc, const ParamDefault* key);
    // Widens each parameter's range (from previous's when given) by its present value.
    void recordParameterRanges(RunDocument* doc, const Run* previous);
    // ":N", then "(label)" when there is one.
    std::string curveSuffix() const;

    // Fields.
    const ParamDefault* key = nullptr;   // parameter of a parameter-plot run, else null
    int number = 0;                      // given at commit
    std::string label;
    float seconds = 0;
    int error = 0;                       // floating-point flags of the run
    int steps = 0;
    bool ok = false;
    std::vector<std::unique_ptr<Result>> results;
    matrix<float> output;                // column 0 the independent variable
    std::vector<std::pair<double, double>> paramRanges;   // per parameter default: min, max
    int spectrumPoints = 0;
    // The document's model for nullclines, taken when the run executes (none without one).
    RCPtr<NullclineModel> nullclineModel;

    // View of two columns of a run's output, holding the run.
    class DS : public XYDataset {
    public:
        DS(Run* run, int xColumn, int yColumn);
        ~DS() override;
        int32_t count() const override;
        double x(int32_t i) const override;
        double y(int32_t i) const override;

    protected:
        RCPtr<Run> run;
        int xc, yc;
    };
};

class Run::Result {
public:
    // The same columns with x decreasing: row (last - i).
    class DSrev : public DS {
    public:
        DSrev(Run* run, int xColumn, int yColumn);
        double x(int32_t i) const override;
        double y(int32_t i) const override;
    };
    // An array's elements at the final output time against their index.
    class DSVF : public XYDataset {
    public:
        explicit DSVF(const Result& r);
        ~DSVF() override;
        int32_t count() const override;
        double x(int32_t i) const override;
        double y(int32_t i) const override;

    private:
        RCPtr<Run> run;
        int elements, low, first;
    };

    Result(Run* run, VarID* var, int firstColumn);
    ~Result();

    // x column from xResult (default column 0), y column this result's element; a DSrev when
    // x falls from the first row to the last.
    RCPtr<XYDataset> dataset(const Result* xResult = nullptr, int element = 0) const;
    RCPtr<XYDataset> arrayDataset() const;
    // Over every element and row, computed once: bounds, smallest magnitude, zero and
    // non-finite values, as an axis takes them.
    const ValueRange& range();
    // Spectrum of an element over time; all spectra are made at the first call.
    RCPtr<DSFFT> fft(int element);
    void fftRanges(ValueRange& x, ValueRange& y);
    // The x- and y-nullcline of an element of this (the y) variable against the x variable of
    // the same run, both scalar reservoirs, over the two results' value ranges, computed on the
    // run's nullcline model; all elements' are made at the first call for that x variable. Null
    // without a nullcline model or when either variable is no symbol result of the run.
    RCPtr<XYDataset> nullclineX(const VarID& x, int element);
    RCPtr<XYDataset> nullclineY(const VarID& x, int element);
    // Adds the points of all of them to ranges.
    void nullclineRanges(const VarID& x, XYRange& ranges);

    Run* run;                                  // the owner
    std::unique_ptr<VarID> var;
    int firstColumn;
    std::vector<std::pair<int, int>> dims;     // per dimension: lowest index, count
    int elements = 1;
    ValueRange valueRange;
    bool rangeComputed = false;
    std::vector<RCPtr<DSFFT>> spectra;
    ValueRange spectraX, spectraY;
    // Nullclines against one x result: per element the x- and y-nullcline, and their ranges.
    struct Nullclines {
        const Result* x = nullptr;
        std::vector<std::pair<RCPtr<DSNC>, RCPtr<DSNC>>> sets;
        XYRange ranges;
    };
    std::vector<Nullclines> nullclines;

private:
    void buildSpectra();
    // Those against x, made on the first call; null without a model or a symbol on either side.
    Nullclines* nullclinesAgainst(const VarID& x);
};
