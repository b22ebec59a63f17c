// Evaluators: one model run as a function of some parameters, reduced to residuals (boundary
// values) or to one number to minimise (curve fit, optimisation). They run the model into a
// private matrix: no run is made and nothing is shown.
#pragma once

#include <string>
#include <vector>

#include "app/storage/modelstate.h"
#include "engine/enode.h"
#include "engine/matrix.h"
#include "engine/rcobj.h"
#include "engine/xydataset.h"

class DatasetManager;
class RunDocument;
class model;
class symbol;

namespace Evaluator {

// Root of the failures of an evaluation; not a standard exception, so callers catch it by name.
class Exception {
public:
    // ORDER VIRTUAL: what, destructor.
    virtual void what(std::string& text) const = 0;
    virtual ~Exception();
    std::string text() const
    {
        std::string s;
        what(s);
        return s;
    }
};

// The run failed; an empty message when it only stopped (a stop request).
class ExFail : public Exception {
public:
    explicit ExFail(const std::string& message = std::string()) : message(message) {}
    void what(std::string& text) const override { text = message; }
    std::string message;
};

// The run ended with floating-point flags (1 invalid, 2 overflow, 4 divide by zero).
class ExMath : public Exception {
public:
    explicit ExMath(int error) : error(error) {}
    void what(std::string& text) const override;
    int error;
};

class BaseEval {
public:
    explicit BaseEval(model* m);
    BaseEval(const BaseEval&) = delete;
    BaseEval& operator=(const BaseEval&) = delete;

protected:
    ~BaseEval();
    // One run from the start into the matrix: ExMath for floating-point flags, ExFail with an
    // empty message for a run that returned false, ExFail with its text for an engine error.
    void run();

    model* m;
    matrix<float> results;   // 0 rows, 1 column until the first run
};

class RootEval : public BaseEval {
public:
    using BaseEval::BaseEval;
    // ORDER VIRTUAL: evaluate, destructor.
    // One residual per equation.
    virtual void evaluate(std::vector<double>& residuals) = 0;
    virtual ~RootEval();
    // The number of residuals evaluate gives.
    virtual int size() const = 0;
};

class MinEval : public BaseEval {
public:
    using BaseEval::BaseEval;
    // ORDER VIRTUAL: evaluate, destructor.
    virtual double evaluate() = 0;
    virtual ~MinEval();
};

}  // namespace Evaluator

// Residuals of the boundary conditions: (y - v) / v, or y for a target v of 0, with y the
// condition variable at its x, interpolated (or extrapolated) between output rows. It sets
// STOPTIME to the largest x for its life.
class BVPEval : public Evaluator::RootEval {
public:
    BVPEval(RunDocument* doc, const BVPInfo& info);
    ~BVPEval() override;
    void evaluate(std::vector<double>& residuals) override;
    int size() const override { return static_cast<int>(conditions.size()); }

private:
    RunDocument* doc;
    std::vector<BVPInfo::Cond> conditions;
    std::vector<int> columns;   // one output column per condition
    double savedStop;
};

// The weighted sum of the fits' root-mean-square misfits between the data points within
// [STARTTIME, STOPTIME] and the fitted variables interpolated at their x.
class CurveFitEval : public Evaluator::MinEval {
public:
    // The x values of the output and one of its columns.
    class DS : public XYDataset {
    public:
        DS(const matrix<float>* m, int column) : m(m), column(column) {}
        int32_t count() const override { return m->rows; }
        double x(int32_t i) const override { return m->row(i)[0]; }
        double y(int32_t i) const override { return m->row(i)[column]; }

    private:
        const matrix<float>* m;
        int column;
    };

    // runtime_error "Dataset "#NAME" is disjoint" for a dataset without a point in the time range.
    CurveFitEval(RunDocument* doc, DatasetManager& datasets, const CurveFitInfo& info);
    ~CurveFitEval() override;
    double evaluate() override;

private:
    struct Fit {
        RCPtr<XYDataset> data;
        RCPtr<XYDataset> output;   // a DS over the fit's column
        int first, last;
        double weight;
    };
    void AddFit(DatasetManager& datasets, int dataset, int column, double weight);

    std::vector<Fit> fits;
    XYInterpolate interpolate;
};

// The value of an expression in the model's state at the end of the run.
class OptimizeEval : public Evaluator::MinEval {
public:
    // The expression parsed against the model (its parse error propagates).
    OptimizeEval(model* m, const std::string& expression);
    ~OptimizeEval() override;
    double evaluate() override;

private:
    eholder tree;
};
