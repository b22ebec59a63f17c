// Runs: executing the model into a run, its results and the dataset views over its output.
#include "app/run/run.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>

#include "app/run/nullclines.h"
#include "app/run/rundoc.h"
#include "engine/model.h"

// Executes the model into a matrix of output rows and describes which columns belong to which
// variable. execute() fills the matrix and, the first time, lays out the results; copyShape() and
// buildParametricResults() lay them out for averaged and parametric runs. The dataset views read
// straight from the run's matrix by column number, so layout and matrix must agree. Ranges,
// spectra and nullclines are computed on first request and then kept, which means they should be
// asked for once the output is complete.
Run::Run() { output.resize(0, 1); }
Run::~Run() = default;

bool Run::execute(model* m, Run* previous, RunDocument* doc)
{
    try {
        float startSeconds = 0;
        model::run_info info{0, 0};
        // A continuation starts from a copy of the earlier output and carries on its time and step
        // count. When a run continues itself the rows are already in place, so only the totals are
        // taken over.
        if (previous && previous != this) {
            output = previous->output;
            startSeconds = previous->seconds;
            info.steps = previous->steps;
        } else if (previous) {
            startSeconds = seconds;
            info.steps = steps;
        }
        const auto t0 = std::chrono::steady_clock::now();
        ok = m->run(output, info, previous != nullptr);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        seconds = static_cast<float>(ms.count() * 0.001 + startSeconds);
        steps = info.steps;
        error = info.fp_flags;
        // Any floating-point flag marks the run as not ok, whatever the model returned.
        if (error)
            ok = false;
        // The layout is made once and kept when the same Run is executed again, as
        // hasShapeChanged() needs the original dimensions for its comparison. Columns follow
        // symbol order: sizes 1, 3 and 1 start at columns 0, 1 and 4.
        if (results.empty()) {
            int column = 0;
            for (symbol& s : m->symbols) {
                if (!s.has(SK_OUTPUT))
                    continue;
                auto r = std::make_unique<Result>(this, new SymID(&s), column);
                for (int d = 0; d < s.dimensions; ++d)
                    r->dims.emplace_back(s.get_idx(d), s.get_nel(d));
                r->elements = s.element_count();
                column += r->elements;
                results.push_back(std::move(r));
            }
        }
        recordParameterRanges(doc, previous);
        if (doc && !nullclineModel)
            nullclineModel = RCPtr<NullclineModel>(doc->NullclineSource());
        // True means that no exception occurred, not that the run succeeded; callers look at ok
        // and error for that.
        return true;
    } catch (const std::exception& e) {
        if (doc)
            doc->QueueErrorMessage(e.what());
        return false;
    }
}

Run::Result* Run::findResult(const VarID& v) const
{
    for (const auto& r : results)
        if (r->var && r->var->matches(v))
            return r.get();
    return nullptr;
}

// Compares the dimensions recorded with the results to those the symbols have now. Both first
// index and length count, so an array going from 0..4 to 1..5 has changed although it still has
// five elements.
bool Run::hasShapeChanged() const
{
    for (const auto& r : results) {
        const SymID* s = r->var ? r->var->asSymID() : nullptr;
        if (!s || !s->sym)
            continue;
        // A negative dimension count is read as none, matching execute(), whose loop records no
        // dimensions for it.
        if (static_cast<int>(r->dims.size()) != (s->sym->dimensions > 0 ? s->sym->dimensions : 0))
            return true;
        for (size_t d = 0; d < r->dims.size(); ++d)
            if (r->dims[d].first != s->sym->get_idx(static_cast<int>(d)) ||
                r->dims[d].second != s->sym->get_nel(static_cast<int>(d)))
                return true;
    }
    return false;
}

// Gives this run the same matrix size and column layout as the source, with results of its own
// that point back to this run. Cell values, time, steps, ok and label are left to the caller.
void Run::copyShape(const Run& source, RunDocument* doc)
{
    (void)doc;
    output.resize(source.output.rows, source.output.columns);
    results.clear();
    for (const auto& r : source.results) {
        auto c = std::make_unique<Result>(this, r->var ? r->var->clone() : nullptr, r->firstColumn);
        c->dims = r->dims;
        c->elements = r->elements;
        results.push_back(std::move(c));
    }
    paramRanges = source.paramRanges;
    nullclineModel = source.nullclineModel;
}

// Lays out the parametric result with one row per run: the parameter in column 0, then a block of
// columns for each requested measure. A scalar with two measures takes columns 1 and 2, and a
// three-element array with one measure then takes 3 to 5.
void Run::buildParametricResults(RunDocument* doc, const ParamDefault* k)
{
    model* m = doc->GetModel();
    results.clear();
    results.push_back(std::make_unique<Result>(this, new PrmID(k ? k->sym : nullptr), 0));
    int column = 1;
    // System symbols come before SS_COUNT and are skipped.
    for (size_t i = model::SS_COUNT; i < m->symbols.size(); ++i) {
        symbol& s = m->symbols[i];
        if (!s.has(SK_OUTPUT))
            continue;
        const unsigned kinds = doc->RequestedElements(&s);
        for (int kind = 0; kind < MEASURE_COUNT; ++kind) {
            if (!(kinds & (1u << kind)))
                continue;
            auto r = std::make_unique<Result>(this, new SymID(&s, kind), column);
            for (int d = 0; d < s.dimensions; ++d)
                r->dims.emplace_back(s.get_idx(d), s.get_nel(d));
            r->elements = s.element_count();
            column += r->elements;
            results.push_back(std::move(r));
        }
    }
    // Starts with no rows; RunParametric::runOne() adds one for each successful run.
    output.resize(0, column);
    key = k;
    recordParameterRanges(doc, nullptr);
}

void Run::recordParameterRanges(RunDocument* doc, const Run* previous)
{
    if (!doc)
        return;
    const std::vector<ParamDefault>& defaults = doc->ParameterDefaults();
    const double inf = std::numeric_limits<double>::infinity();
    paramRanges.resize(defaults.size());
    for (size_t i = 0; i < defaults.size(); ++i) {
        // A continued run widens the earlier range: 2..2 followed by a value of 5 becomes 2..5.
        // Otherwise the range starts inverted, so that the first value sets both ends.
        if (previous && i < previous->paramRanges.size())
            paramRanges[i] = previous->paramRanges[i];
        else
            paramRanges[i] = {inf, -inf};
        // A system symbol that the current method does not use keeps its inverted range, which
        // marks it as having no value.
        if (defaults[i].sym && doc->IsSystemSymbolUsed(defaults[i].index)) {
            const double v = defaults[i].sym->param();
            if (v < paramRanges[i].first)
                paramRanges[i].first = v;
            if (v > paramRanges[i].second)
                paramRanges[i].second = v;
        }
    }
}

// Run 3 labelled "mean" gives ":3(mean)", and without a label just ":3".
std::string Run::curveSuffix() const
{
    char buf[16];
    std::snprintf(buf, sizeof buf, ":%d", number);
    std::string s = buf;
    if (!label.empty())
        s += "(" + label + ")";
    return s;
}

// Views.

Run::DS::DS(Run* r, int x, int y) : run(r), xc(x), yc(y) {}
Run::DS::~DS() = default;
int32_t Run::DS::count() const { return run->output.rows; }
double Run::DS::x(int32_t i) const { return run->output.row(i)[xc]; }
double Run::DS::y(int32_t i) const { return run->output.row(i)[yc]; }

Run::Result::DSrev::DSrev(Run* r, int x, int y) : DS(r, x, y) {}
// Reads the rows from last to first, so x rises for a run whose x column falls. y() must mirror
// the index in the same way to keep the pairs together.
double Run::Result::DSrev::x(int32_t i) const { return run->output.row(run->output.rows - 1 - i)[xc]; }
double Run::Result::DSrev::y(int32_t i) const { return run->output.row(run->output.rows - 1 - i)[yc]; }

Run::Result::DSVF::DSVF(const Result& r)
    : run(r.run), elements(r.elements), low(r.dims.empty() ? 0 : r.dims.back().first), first(r.firstColumn)
{
}
Run::Result::DSVF::~DSVF() = default;
// No rows, no points: nothing is read past the run's end.
int32_t Run::Result::DSVF::count() const { return run->output.rows > 0 ? elements : 0; }
// The x values are the array's own indices: a last dimension starting at 1 with three elements
// gives 1, 2, 3.
double Run::Result::DSVF::x(int32_t i) const { return low + i; }
// Plots the array as it stands in the last row. That row exists for any valid i, since count() is
// 0 without rows.
double Run::Result::DSVF::y(int32_t i) const { return run->output.row(run->output.rows - 1)[first + i]; }

// Results.

Run::Result::Result(Run* r, VarID* v, int first) : run(r), var(v), firstColumn(first) {}
Run::Result::~Result() = default;

RCPtr<XYDataset> Run::Result::dataset(const Result* xResult, int element) const
{
    const int xc = xResult ? xResult->firstColumn : 0;
    const int yc = firstColumn + element;
    const matrix<float>& out = run->output;
    // Only the two end values decide the direction; an x that wanders in between is not sorted.
    if (out.rows > 0 && out.row(out.rows - 1)[xc] < out.row(0)[xc])
        return RCPtr<XYDataset>(new DSrev(run, xc, yc));
    return RCPtr<XYDataset>(new DS(run, xc, yc));
}

RCPtr<XYDataset> Run::Result::arrayDataset() const { return RCPtr<XYDataset>(new DSVF(*this)); }

const ValueRange& Run::Result::range()
{
    // The range covers all elements and is computed once, so rows added afterwards would not be
    // seen.
    if (!rangeComputed) {
        const matrix<float>& out = run->output;
        for (int r = 0; r < out.rows; ++r)
            for (int e = 0; e < elements; ++e)
                valueRange.Add(out.row(r)[firstColumn + e]);
        rangeComputed = true;
    }
    return valueRange;
}

void Run::Result::buildSpectra()
{
    if (!spectra.empty())
        return;
    // The spectra are collected in a local list first. If one of them throws, the member stays
    // empty and the next request starts the build again.
    std::vector<RCPtr<DSFFT>> made;
    for (int e = 0; e < elements; ++e) {
        RCPtr<DSFFT> f(new DSFFT(dataset(nullptr, e)));
        for (int32_t k = 0; k < f->count(); ++k) {
            spectraX.Add(f->x(k));
            spectraY.Add(f->y(k));
        }
        run->spectrumPoints = f->count();
        made.push_back(f);
    }
    spectra = std::move(made);
}

RCPtr<DSFFT> Run::Result::fft(int element)
{
    buildSpectra();
    // An element out of range gives a null pointer, not an error.
    return element >= 0 && element < static_cast<int>(spectra.size()) ? spectra[static_cast<size_t>(element)] : RCPtr<DSFFT>();
}

void Run::Result::fftRanges(ValueRange& x, ValueRange& y)
{
    buildSpectra();
    x = spectraX;
    y = spectraY;
}

// Finds or computes the nullclines of this result against xVar. The set is cached by the x result,
// so the same plane is computed once. Null means there is no model, no such result, or a result
// that is not tied to a symbol.
Run::Result::Nullclines* Run::Result::nullclinesAgainst(const VarID& xVar)
{
    model* m = run->nullclineModel ? run->nullclineModel->Get() : nullptr;
    Result* x = run->findResult(xVar);
    if (!m || !x)
        return nullptr;
    for (Nullclines& n : nullclines)
        if (n.x == x)
            return &n;
    const SymID* xs = x->var ? x->var->asSymID() : nullptr;
    const SymID* ys = var ? var->asSymID() : nullptr;
    if (!xs || !xs->sym || !ys || !ys->sym)
        return nullptr;
    Nullclines made;
    made.x = x;
    // The value ranges of the two results bound the plane in which nullclines are sought.
    const ValueRange rx = x->range();
    const ValueRange ry = range();
    for (int e = 0; e < elements; ++e) {
        NullclineCalc calc(m, xs->sym->name, ys->sym->name, rx.min, rx.max, ry.min, ry.max);
        // A plane without values (no rows) has no nullclines.
        if (!rx.Empty() && !ry.Empty())
            calc.ComputeNullclines();
        RCPtr<DSNC> nx = calc.xNullcline();
        RCPtr<DSNC> ny = calc.yNullcline();
        for (const RCPtr<DSNC>& d : {nx, ny})
            made.ranges.AddDataset(*d);
        made.sets.emplace_back(nx, ny);
    }
    nullclines.push_back(std::move(made));
    return &nullclines.back();
}

RCPtr<XYDataset> Run::Result::nullclineX(const VarID& x, int element)
{
    Nullclines* n = nullclinesAgainst(x);
    if (!n || element < 0 || element >= static_cast<int>(n->sets.size()))
        return RCPtr<XYDataset>();
    return RCPtr<XYDataset>(n->sets[static_cast<size_t>(element)].first);
}

RCPtr<XYDataset> Run::Result::nullclineY(const VarID& x, int element)
{
    Nullclines* n = nullclinesAgainst(x);
    if (!n || element < 0 || element >= static_cast<int>(n->sets.size()))
        return RCPtr<XYDataset>();
    return RCPtr<XYDataset>(n->sets[static_cast<size_t>(element)].second);
}

// Merges into the caller's ranges, which stay as they were when there are no nullclines.
void Run::Result::nullclineRanges(const VarID& x, XYRange& ranges)
{
    if (Nullclines* n = nullclinesAgainst(x)) {
        ranges.x.Merge(n->ranges.x);
        ranges.y.Merge(n->ranges.y);
    }
}
