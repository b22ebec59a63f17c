// Single and batch run processes.
#include "app/run/processes.h"

#include <cmath>
#include <exception>

#include "app/core/fields.h"
#include "app/core/format.h"
#include "app/run/retry.h"
#include "app/run/rundoc.h"
#include "app/run/runprogress.h"
#include "platform/core/strings.h"

// Runs the model on a worker, once or as a batch, and hands the outcome to the document through
// queued messages. A batch goes through one loop in RunMultiple::run(): RunSeries sets the
// parameter value for the step, then runOne() of the concrete class executes the model and keeps,
// sums or measures the output. The shared index i counts the runs completed so far. After the loop
// finish() restores the swept parameter before done() saves the results and queues either a commit
// or a retry offer.
std::function<void()> RunSingle::stopProbe;

// Both kinds weight the two ends by step, so i = 0 gives initial and i = runs - 1 gives final.
// Linear from 0 to 10 in 5 runs has m = 4, and i = 2 gives (2*0 + 2*10)/4 = 5.
double SeriesValue(const SeriesSpec& s, int i)
{
    const int m = s.runs - 1;
    // A series of one run has no interval to divide by, so it stays at initial.
    if (m < 1)
        return s.initial;
    if (s.kind == SERIES_GEOMETRIC) {
        // Interpolates the logarithms of the magnitudes: 1 to 100 in 3 runs gives exp((0 +
        // 4.605)/2) = 10 at i = 1. The sign comes back from initial alone.
        const double v = std::exp(((m - i) * std::log(std::fabs(s.initial)) + i * std::log(std::fabs(s.final))) / m);
        return s.initial < 0 ? -v : v;
    }
    return ((m - i) * s.initial + i * s.final) / m;
}

namespace {

void CountRun()
{
    if (RunProgress* d = AppRunContext().dialog)
        d->nextRun();
}

}

// RunSingle

RunSingle::RunSingle(RunDocument* d, Run* c) : doc(d), m(d->GetModel()), cont(c) { target = d->QueueTarget(); }
RunSingle::~RunSingle() = default;

bool RunSingle::abortRequested()
{
    // The probe runs before the flag is read, so an abort it raises takes effect in this same
    // call.
    if (stopProbe)
        stopProbe();
    return thread && thread->abortFlag();
}

bool RunSingle::stop() { return abortRequested(); }

// Progress is reported in thousandths: a model progress of 0.25 gives 250.
int RunSingle::progress() { return static_cast<int>(std::lround(m->progress() * 1000)); }

void RunSingle::run()
{
    m->notifier = this;
    RCPtr<Run> r(new Run);
    // The guard clears the notifier on each way out, including the early return, so the model
    // keeps no pointer to this process once run() has ended.
    struct Detach {
        model* m;
        ~Detach() { m->notifier = nullptr; }
    } detach{m};
    if (!r->execute(m, cont.get(), doc))
        return;
    // A fresh run is queued for saving even when it failed, because the message that follows
    // settles its fate: the commit keeps it, while an accepted retry discards the pending runs
    // first. Kind 1 marks it as a run that can be continued.
    if (!cont) {
        doc->QueueSaveRun(r.get(), false);
        if (r->error == 0)
            doc->QueueCommitRuns(1);
        else
            AppQueue().QueueMessage(new QMRetry(doc, new RunSingle(doc), r->error, 1, true));
    } else {
        // A failed continuation reports its error without offering a retry, and what was computed
        // still replaces the last run.
        if (r->error)
            doc->QueueErrorMessage(FPExceptionText(r->error));
        doc->QueueSaveCont(r.get());
    }
}

// RunMultiple

RunMultiple::RunMultiple(RunDocument* d) : RunSingle(d) {}

bool RunMultiple::stop()
{
    // A stop query marks the current run as under way. Until then progress() leaves out the
    // model's own progress, which could still be that of the previous run.
    inRun = true;
    return abortRequested();
}

int RunMultiple::progress()
{
    const double part = inRun ? m->progress() : 0;
    // With N = 4 the share is 250, so one finished run and a second one half done give (1 + 0.5) *
    // 250 = 375.
    return static_cast<int>(std::lround((i + part) * share.load()));
}

void RunMultiple::run()
{
    N = count();
    // Leaving here skips finish() as well, so a count() that returns 0 must not have changed
    // anything that needs restoring.
    if (N < 1)
        return;
    share = 1000.0 / N;
    m->notifier = this;
    CountRun();
    if (next()) {
        for (;;) {
            // i advances only after next() succeeded. When a run fails or is stopped, i is
            // therefore the number of good runs before it, which RunAverage::done() uses as its
            // divisor.
            i = i + 1;
            inRun = false;
            if (i >= N)
                break;
            CountRun();
            if (!next())
                break;
        }
    }
    m->notifier = nullptr;
    finish();
}

// RunSeries

RunSeries::RunSeries(RunDocument* d, const ParamDefault* key, bool useKey, CustomBatchRecord* c)
    : RunMultiple(d), custom(c), batchParam(c ? nullptr : useKey ? key : d->GetCurrentSeriesParameter())
{
}

int RunSeries::count()
{
    if (custom)
        return custom->count;
    bool current = false;
    // Without a parameter the series still supplies the number of runs, and the model is then
    // repeated with nothing swept.
    if (!doc->GetSeries(batchParam ? batchParam->sym : nullptr, spec, current))
        return 0;
    // The value has to be taken here, before the first next() overwrites it; finish() puts it
    // back.
    if (batchParam)
        saved = batchParam->sym->param();
    return spec.runs;
}

bool RunSeries::next()
{
    if (batchParam)
        doc->SetParam(batchParam->sym, SeriesValue(spec, i), true);
    if (custom) {
        // A custom batch sets its own parameters. An exception from it becomes an error message
        // and ends the batch, and the runs already made still go through finish().
        try {
            custom->SetParameters(i);
        } catch (const std::exception& e) {
            doc->QueueErrorMessage(e.what());
            return false;
        }
    }
    return runOne();
}

void RunSeries::finish()
{
    // Restoring comes before done() because QMRetry reads the step symbol when it is built, and
    // its proposed value must not start from a value of the sweep.
    if (batchParam)
        doc->SetParam(batchParam->sym, saved, true);
    done();
}

// A retry works by lowering the tolerance or the time step. If the series sweeps that same symbol,
// SetParam() in next() would overwrite the lowered value, so no retry is offered.
bool RunSeries::RetryOffered() const
{
    if (!batchParam)
        return true;
    const int step = doc->IsVariableStepMethod() ? model::SS_TOLERANCE : model::SS_DT;
    return batchParam->sym != &m->symbols[static_cast<size_t>(step)];
}

// RunSeparate

RunSeparate::RunSeparate(RunDocument* d, CustomBatchRecord* c) : RunSeries(d, nullptr, false, c) {}

bool RunSeparate::runOne()
{
    RCPtr<Run> r(new Run);
    // execute() has already queued the message for its exception. Clearing error makes done()
    // commit the earlier runs instead of offering a retry.
    if (!r->execute(m, nullptr, doc)) {
        error = 0;
        return false;
    }
    if (batchParam)
        r->label = FormatNumber(batchParam->sym->param(), 6);
    // The run is saved and shown before ok is looked at, so the partial output of a failed or
    // stopped run is kept too.
    doc->QueueSaveRun(r.get(), true);
    error = r->error;
    return r->ok;
}

void RunSeparate::done()
{
    if (error)
        AppQueue().QueueMessage(new QMRetry(doc, new RunSeparate(doc, custom), error, 0, RetryOffered()));
    else
        doc->QueueCommitRuns(0);
}

// RunAverage

RunAverage::RunAverage(RunDocument* d, bool sd, CustomBatchRecord* c) : RunSeries(d, nullptr, false, c), withSD(sd) {}

bool RunAverage::runOne()
{
    RCPtr<Run> r(new Run);
    if (!r->execute(m, nullptr, doc))
        return false;
    // An incomplete run is not added, so the mean covers the complete runs before it.
    if (!r->ok) {
        error = r->error;
        return false;
    }
    // The first run itself becomes the accumulator, and its size is the one later runs must match.
    if (i == 0) {
        sum = r;
        rows = r->output.rows;
        columns = r->output.columns;
        return true;
    }
    // A run of another shape, or with other rows or columns, cannot be added cell by cell.
    if (sum->hasShapeChanged() || r->output.rows != rows || r->output.columns != columns) {
        AppQueue().QueueMessage(new QMErrorMsg(doc->QueueTarget(), LoadAppString(IDS_DIMENSIONS_CHANGED)));
        return false;
    }
    // The second run's matrix is reused to hold the sums of squares, which saves allocating one.
    // At that moment s[c] still holds the plain first value, so both squares can be formed: values
    // 1 and 3 leave 4 in sum and 10 in sumSq.
    const bool firstSquares = withSD && i == 1;
    for (int row = 0; row < rows; ++row) {
        float* s = sum->output.row(row);
        float* x = r->output.row(row);
        float* q = withSD && !firstSquares ? sumSq->output.row(row) : nullptr;
        // Column 0 is left out of the sums, so it keeps the first run's values, and sumSq keeps
        // those of the second.
        for (int c = 1; c < columns; ++c) {
            const float v = x[c];
            if (firstSquares) {
                const float f = s[c];
                s[c] = f + v;
                x[c] = v * v + f * f;
            } else {
                s[c] += v;
                if (q)
                    q[c] += v * v;
            }
        }
    }
    if (firstSquares)
        sumSq = r;
    sum->seconds += r->seconds;
    sum->steps += r->steps;
    return true;
}

void RunAverage::done()
{
    const int k = i;
    // The third run's rows may not be had: the mean alone is saved then.
    RCPtr<Run> plus;
    if (sumSq) {
        try {
            plus = RCPtr<Run>(new Run);
            plus->copyShape(*sumSq, doc);
        } catch (const std::exception& e) {
            doc->QueueErrorMessage(e.what());
            plus.reset();
            sumSq.reset();
        }
    }
    if (sumSq) {
        for (int row = 0; row < rows; ++row) {
            float* s = sum->output.row(row);
            float* q = sumSq->output.row(row);
            float* p = plus->output.row(row);
            p[0] = q[0];
            for (int c = 1; c < columns; ++c) {
                const float mean = s[c] / k;
                // Sample deviation from the sums: for 1 and 3, k = 2 and mean = 2, so (10 - 2*4)/1
                // = 2 and sd = 1.414. fabs keeps a small negative rounding result out of the root.
                // k is at least 2 here, because sumSq exists only after two good runs.
                const float sd = std::sqrt(std::fabs(q[c] - k * mean * mean) / (k - 1));
                s[c] = mean;
                q[c] = mean - sd;
                p[c] = mean + sd;
            }
        }
        sumSq->seconds = plus->seconds = sum->seconds;
        sumSq->steps = plus->steps = sum->steps;
        plus->ok = sum->ok;
        sum->label = "mean";
        sumSq->label = "mean-sd";
        plus->label = "mean+sd";
        doc->QueueSaveRun(sum.get(), false);
        doc->QueueSaveRun(sumSq.get(), false);
        doc->QueueSaveRun(plus.get(), false);
    } else if (sum) {
        for (int row = 0; row < rows; ++row) {
            float* s = sum->output.row(row);
            for (int c = 1; c < columns; ++c)
                s[c] /= k;
        }
        sum->label = "mean";
        doc->QueueSaveRun(sum.get(), false);
    }
    if (error)
        AppQueue().QueueMessage(new QMRetry(doc, new RunAverage(doc, withSD, custom), error, 0, RetryOffered()));
    else
        doc->QueueCommitRuns(0);
}

// RunParametric

RunParametric::RunParametric(RunDocument* d, const ParamDefault* p) : RunSeries(d, p, true), param(p) {}

namespace {

// The value of one measure of column c over the run's rows (NaN without rows).
double Measure(const matrix<float>& out, int c, int kind)
{
    const int rows = out.rows;
    // The first and last row are read directly below, so an empty run has to leave here.
    if (rows < 1)
        return NAN;
    switch (kind) {
    case MEASURE_INIT: return out.row(0)[c];
    case MEASURE_FINAL: return out.row(rows - 1)[c];
    case MEASURE_MIN:
    case MEASURE_MAX: {
        double v = out.row(0)[c];
        for (int r = 1; r < rows; ++r) {
            const double x = out.row(r)[c];
            if (kind == MEASURE_MIN ? x < v : x > v)
                v = x;
        }
        return v;
    }
    default: break;
    }
    double s = 0, s2 = 0;
    for (int r = 0; r < rows; ++r) {
        const double x = out.row(r)[c];
        s += x;
        s2 += x * x;
    }
    if (kind == MEASURE_MEAN)
        return s / rows;
    // Sample deviation from running sums: 1, 2, 3 give s = 6, s2 = 14 and (14 - 12)/2 = 1. A
    // single row divides zero by zero and gives NaN.
    return std::sqrt((s2 - s * s / rows) / (rows - 1));
}

}

bool RunParametric::runOne()
{
    // One Run object is executed again for each step. Its result list is built on the first
    // execution only, which lets hasShapeChanged() compare the first run's dimensions with the
    // present ones.
    if (i == 0)
        current = RCPtr<Run>(new Run);
    if (!current->execute(m, nullptr, doc))
        return false;
    if (!current->ok) {
        error = current->error;
        return false;
    }
    if (i == 0) {
        result = RCPtr<Run>(new Run);
        result->buildParametricResults(doc, param);
        result->seconds = current->seconds;
        result->steps = current->steps;
        result->ok = true;
    } else {
        if (current->hasShapeChanged()) {
            AppQueue().QueueMessage(new QMErrorMsg(doc->QueueTarget(), LoadAppString(IDS_DIMENSIONS_CHANGED)));
            return false;
        }
        result->seconds += current->seconds;
        result->steps += current->steps;
    }
    matrix<float>& out = result->output;
    try {
        // The matrix grows before the row pointer is taken, as growing may move the rows.
        if (out.rows >= out.allocated)
            out.expand();
        float* row = out.row(out.rows++);
        row[0] = static_cast<float>(param->sym->param());
        // One spectrum per element serves both frequency and amplitude.
        const Run::Result* spectrumOf = nullptr;
        std::vector<RCPtr<DSFFT>> spectra;
        try {
            // Result 0 is the parameter, already written to column 0, so the measures start at 1.
            for (size_t j = 1; j < result->results.size(); ++j) {
                const Run::Result& rr = *result->results[j];
                const SymID* id = rr.var->asSymID();
                const Run::Result* src = current->findResult(SymID(id->sym));
                for (int e = 0; e < rr.elements; ++e) {
                    double v = NAN;
                    // A variable or element the run does not have yields NaN, so the row keeps its
                    // full width.
                    if (src && e < src->elements) {
                        const int c = src->firstColumn + e;
                        if (id->measure == MEASURE_FREQ || id->measure == MEASURE_AMPL) {
                            // Measures of one symbol follow each other in the result list, so
                            // holding the spectra of a single source is enough. They are dropped
                            // when the source changes.
                            if (spectrumOf != src) {
                                spectra.assign(static_cast<size_t>(src->elements), RCPtr<DSFFT>());
                                spectrumOf = src;
                            }
                            RCPtr<DSFFT>& f = spectra[static_cast<size_t>(e)];
                            if (!f)
                                f = RCPtr<DSFFT>(new DSFFT(src->dataset(nullptr, e)));
                            v = id->measure == MEASURE_FREQ ? f->peak() * f->step() : f->y(f->peak());
                        } else {
                            v = Measure(current->output, c, id->measure);
                        }
                    }
                    row[rr.firstColumn + e] = static_cast<float>(v);
                }
            }
        } catch (...) {
            // Takes back the row that was begun, so that done() does not save a half-filled one.
            --out.rows;
            throw;
        }
    } catch (const std::exception& e) {
        doc->QueueErrorMessage(e.what());
        return false;
    }
    return true;
}

void RunParametric::done()
{
    // Rows from the runs before a failure are saved as well; result is null if the first run
    // already failed.
    if (result)
        doc->QueueSaveRun(result.get(), false);
    if (error)
        AppQueue().QueueMessage(new QMRetry(doc, new RunParametric(doc, param), error, 0, RetryOffered()));
    else
        doc->QueueCommitRuns(0);
}
