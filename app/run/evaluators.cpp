// Evaluators for the boundary-value solver, the curve fit and the optimiser.
#include "app/run/evaluators.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "app/core/fields.h"
#include "app/data/datasets.h"
#include "app/run/rundoc.h"
#include "engine/model.h"

namespace Evaluator {

Exception::~Exception() = default;
RootEval::~RootEval() = default;
MinEval::~MinEval() = default;

void ExMath::what(std::string& text) const { text = FPExceptionText(error); }

BaseEval::BaseEval(model* m) : m(m) { results.resize(0, 1); }
BaseEval::~BaseEval() = default;

// Turns the outcomes of a model run into the evaluator's exceptions. The kind matters to the
// caller: RunNewton takes ExMath as a bad point and tries another start, while ExFail ends its
// search.
void BaseEval::run()
{
    model::run_info info{0, 0};
    bool ok = false;
    try {
        ok = m->run(results, info, false);
    } catch (const std::exception& e) {
        throw ExFail(e.what());
    }
    // Tested before ok, so a run that raised floating-point flags counts as a math error even when
    // it also reports failure.
    if (info.fp_flags)
        throw ExMath(info.fp_flags);
    if (!ok)
        throw ExFail();
}

}  // namespace Evaluator

namespace {

// Marks the symbol for output.
void Mark(symbol* s) { s->kind |= SK_OUTPUT; }

// Output column of each marked symbol, counted in symbol order from 0 (TIME's is 0).
int ColumnOf(const model& m, const symbol* s)
{
    // Counts the marked symbols ahead of s, so all marks must be set before the first call. With
    // TIME, A and C marked and B between them unmarked, C is in column 2. A symbol that is not an
    // element of this model gives -1.
    int column = 0;
    for (const symbol& t : m.symbols) {
        if (&t == s)
            return column;
        if (t.has(SK_OUTPUT))
            ++column;
    }
    return -1;
}

}  // namespace

// BVPEval

BVPEval::BVPEval(RunDocument* d, const BVPInfo& info)
    : RootEval(d->GetModel()), doc(d), conditions(info.conditions)
{
    m->clear_results();
    Mark(&m->symbols[model::SS_TIME]);
    // Starting from STARTTIME keeps the end of the run from falling before its start. Conditions
    // at 2 and 5 with a start of 0 make the run end at 5.
    double xmax = m->symbols[model::SS_STARTTIME].param();
    for (const BVPInfo::Cond& c : conditions) {
        Mark(c.var);
        xmax = std::max(xmax, c.x);
    }
    symbol* stop = &m->symbols[model::SS_STOPTIME];
    savedStop = stop->param();
    doc->SetParam(stop, xmax, true);
    // A separate loop, because the column of one variable depends on the marks of all the others,
    // later conditions included.
    for (const BVPInfo::Cond& c : conditions)
        columns.push_back(ColumnOf(*m, c.var));
}

// STOPTIME stays changed in the document for as long as the evaluator lives and gets its old value
// back here.
BVPEval::~BVPEval() { doc->SetParam(&m->symbols[model::SS_STOPTIME], savedStop, true); }

void BVPEval::evaluate(std::vector<double>& residuals)
{
    run();
    // If the run gave no rows, the residuals stay NaN, which RunNewton::Attempt rejects as not
    // finite.
    residuals.assign(conditions.size(), NAN);
    const int rows = results.rows;
    if (rows < 1)
        return;
    for (size_t k = 0; k < conditions.size(); ++k) {
        const double x = conditions[k].x;
        const int c = columns[k];
        // Bisection for the rows around x, relying on increasing times in column 0. For times 0,
        // 1, 2, 3 and x = 1.5 it ends with lo = 1 and hi = 2. A single row leaves lo and hi equal,
        // and its value is used without interpolation.
        int lo = 0, hi = rows - 1;
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            if (x >= results.row(mid)[0])
                lo = mid;
            else
                hi = mid;
        }
        double y = results.row(lo)[c];
        if (hi > lo) {
            const double t0 = results.row(lo)[0], t1 = results.row(hi)[0];
            const double y1 = results.row(hi)[c];
            y += (y1 - y) * (x - t0) / (t1 - t0);
        }
        const double v = conditions[k].target;
        // The residual is relative to the target where that is possible: 5 against a target of 4
        // gives 0.25. For a target of 0 it is the value itself.
        residuals[k] = v != 0 ? (y - v) / v : y;
    }
}

// CurveFitEval

CurveFitEval::CurveFitEval(RunDocument* d, DatasetManager& datasets, const CurveFitInfo& info)
    : MinEval(d->GetModel())
{
    m->clear_results();
    Mark(&m->symbols[model::SS_TIME]);
    // With a single fit only TIME and the variable are marked, hence column 1.
    if (!info.multiple) {
        Mark(info.var);
        AddFit(datasets, info.dataset, 1, 1);
        return;
    }
    for (const CurveFitInfo::FitSpec& f : info.fits)
        Mark(f.var);
    // Keeps the same count as ColumnOf in one pass. A variable listed in several fits gets one Fit
    // for each, all on the same column.
    int column = 0;
    for (const symbol& s : m->symbols) {
        if (!s.has(SK_OUTPUT))
            continue;
        for (const CurveFitInfo::FitSpec& f : info.fits)
            if (f.var == &s)
                AddFit(datasets, f.dataset, column, f.weight);
        ++column;
    }
}

CurveFitEval::~CurveFitEval() = default;

void CurveFitEval::AddFit(DatasetManager& datasets, int id, int column, double weight)
{
    Fit f;
    f.data = datasets.get1D(id);
    // Built once on the address of results; evaluate depends on it showing the rows of the latest
    // run.
    f.output = RCPtr<XYDataset>(new DS(&results, column));
    const double start = m->symbols[model::SS_STARTTIME].param();
    const double stop = m->symbols[model::SS_STOPTIME].param();
    const int n = f.data->count();
    f.first = 0;
    // Narrows the fit to the data points within the run's time span: x values -1, 0, 5, 12 and a
    // span of 0 to 10 give first = 1 and last = 2. The negated comparisons also pass over NaN at
    // either end.
    while (f.first < n && !(f.data->x(f.first) >= start))
        ++f.first;
    f.last = n - 1;
    while (f.last >= 0 && !(f.data->x(f.last) <= stop))
        --f.last;
    // Also catches an empty dataset, where first is 0 and last is -1. Past this test the divisor
    // in evaluate is at least 1.
    if (f.last < f.first)
        throw std::runtime_error("Dataset \"" + datasets.name(id) + "\" is disjoint");
    f.weight = weight;
    fits.push_back(f);
}

double CurveFitEval::evaluate()
{
    run();
    double total = 0;
    for (const Fit& f : fits) {
        interpolate.attach(f.output);
        double s = 0;
        for (int i = f.first; i <= f.last; ++i) {
            const double d = f.data->y(i) - interpolate(f.data->x(i));
            s += d * d;
        }
        // Each fit adds its root mean square deviation times its weight: deviations 3 and 4 with
        // weight 2 add 2 * sqrt(25 / 2), about 7.07.
        total += std::sqrt(s / (f.last - f.first + 1)) * f.weight;
    }
    return total;
}

// OptimizeEval

OptimizeEval::OptimizeEval(model* target, const std::string& expression)
    : MinEval(target), tree(ParseExpressionText(expression, target))
{
    m->clear_results();
}

OptimizeEval::~OptimizeEval() = default;

// The expression is evaluated after the run, on what the run left in the model. Its exceptions
// become ExFail, so the caller meets the same kinds of exception from both steps.
double OptimizeEval::evaluate()
{
    run();
    try {
        return tree->eval();
    } catch (const std::exception& e) {
        throw Evaluator::ExFail(e.what());
    }
}
