// Sensitivity runs and the DT/TOLERANCE check.
#include "app/run/analysisruns.h"

#include <algorithm>
#include <cmath>

#include "app/core/format.h"
#include "app/run/retry.h"
#include "app/run/rundoc.h"
#include "platform/core/strings.h"

// RunSensitivity

RunSensitivity::RunSensitivity(RunDocument* d, const std::vector<symbol*>& p) : RunMultiple(d), params(p) {}

// One base run, then one run per parameter: three parameters give 4 runs, with i from 0 to 3. The
// error is cleared here because finish decides by it between a retry and a commit.
int RunSensitivity::count()
{
    error = 0;
    return static_cast<int>(params.size()) + 1;
}

bool RunSensitivity::next()
{
    // The base run uses the parameters as they stand and is kept in base for the later runs to
    // subtract. It is not queued for saving, so the saved runs hold quotients only.
    if (i == 0) {
        base = RCPtr<Run>(new Run);
        if (!base->execute(m, nullptr, doc))
            return false;
        error = base->error;
        return base->ok;
    }
    symbol* p = params[static_cast<size_t>(i - 1)];
    const double v = p->param();
    // The step is 1/1024 of the value, so 2 is raised by 0.001953125. A negative value gets a
    // negative step, which the division by delta below allows for. Zero has no relative step and
    // takes 1/1024 itself.
    double delta = v * 0.0009765625;
    if (delta == 0)
        delta = 0.0009765625;
    doc->SetParam(p, v + delta, true);
    RCPtr<Run> r(new Run);
    const bool executed = r->execute(m, nullptr, doc);
    // The old value goes back before the outcome is looked at, so none of the returns below leaves
    // the parameter displaced.
    doc->SetParam(p, v, true);
    if (!executed)
        return false;
    if (!r->ok) {
        error = r->error;
        return false;
    }
    // Cells are paired by row and column position below, which means something only while the base
    // still has its shape.
    if (base->hasShapeChanged()) {
        AppQueue().QueueMessage(new QMErrorMsg(doc->QueueTarget(), LoadAppString(IDS_DIMENSIONS_CHANGED)));
        return false;
    }
    // A parameter that feeds STOPTIME or DTOUT changes the row count: the quotients cover the
    // rows both runs have, and the run keeps only those.
    matrix<float>& out = r->output;
    const matrix<float>& b = base->output;
    const int rows = std::min(out.rows, b.rows);
    const int columns = std::min(out.columns, b.columns);
    out.rows = rows;
    for (int row = 0; row < rows; ++row) {
        float* cell = out.row(row);
        const float* from = b.row(row);
        // Column 0 stays as the displaced run wrote it; the others become difference quotients.
        // With a base cell of 10, a displaced cell of 10.005859375 and a delta of 0.001953125 the
        // cell becomes 3. The subtraction is done in double before rounding to float.
        for (int c = 1; c < columns; ++c)
            cell[c] = static_cast<float>((static_cast<double>(cell[c]) - from[c]) / delta);
    }
    r->label = p->name;
    doc->QueueSaveRun(r.get(), true);
    return true;
}

// A retry carries a new object with the same parameters and so repeats the base run as well.
// Without an error the runs queued by next are committed.
void RunSensitivity::finish()
{
    if (error)
        AppQueue().QueueMessage(new QMRetry(doc, new RunSensitivity(doc, params), error, 0, true));
    else
        doc->QueueCommitRuns(0);
}

// RunCheckDT

RunCheckDT::RunCheckDT(RunDocument* d)
    : RunMultiple(d), step(&m->symbols[d->IsVariableStepMethod() ? model::SS_TOLERANCE : model::SS_DT])
{
}

// Must come before next and finish: the first scales the value saved here, the second puts it
// back.
int RunCheckDT::count()
{
    saved = step->param();
    error = 0;
    return 2;
}

bool RunCheckDT::next()
{
    // Run 0 keeps the step or tolerance as set and run 1 takes a tenth of it, for example 0.02 and
    // then 0.002.
    if (i == 1)
        doc->SetParam(step, saved * 0.1, true);
    RCPtr<Run> r(new Run);
    if (!r->execute(m, nullptr, doc))
        return false;
    doc->QueueSaveRun(r.get(), true);
    error = r->error;
    return r->ok;
}

void RunCheckDT::finish()
{
    if (error)
        AppQueue().QueueMessage(new QMRetry(doc, new RunCheckDT(doc), error, 2, true));
    else
        doc->QueueCommitRuns(2);
    // Restored after a failure as well as after a success, since run 1 may have left the reduced
    // value in the document.
    doc->SetParam(step, saved, true);
}

// The report

std::array<std::string, CHECK_TEXTS> CheckDTTexts(Run& fine, Run& coarse, symbol* sym)
{
    std::array<std::string, CHECK_TEXTS> texts;
    // A symbol that one run lacks, or whose dimensions or element count differ between the runs,
    // keeps "?" in each text.
    texts.fill("?");
    const SymID id(sym);
    Run::Result* a = fine.findResult(id);
    Run::Result* b = coarse.findResult(id);
    if (!a || !b || a->dims != b->dims || a->elements != b->elements)
        return texts;
    double maxAbs = 0, maxAbsTime = 0, maxRel = 0, maxRelTime = 0, sumAbs = 0, sumRel = 0;
    long long count = 0;
    for (int e = 0; e < a->elements; ++e) {
        RCPtr<XYDataset> f = a->dataset(nullptr, e);
        // The two runs need not have rows at the same times, so the coarse one is interpolated at
        // each time of the fine one.
        XYInterpolate coarseAt(b->dataset(nullptr, e));
        for (int32_t i = 0; i < f->count(); ++i) {
            const double t = f->x(i);
            const double av = f->y(i);
            const double bv = coarseAt(t);
            const double d = bv - av;
            // The difference is taken relative to the mean of both magnitudes: 1 against 3 gives 2
            // * 2 / 4 = 1, and values of opposite sign give 2 in size. Equal values are set to 0
            // directly, which avoids 0 / 0 when both are zero.
            const double r = d != 0 ? 2 * d / (std::fabs(bv) + std::fabs(av)) : 0;
            // The strict comparison keeps the earliest time at which the maximum occurs.
            if (std::fabs(d) > maxAbs) {
                maxAbs = std::fabs(d);
                maxAbsTime = t;
            }
            if (std::fabs(r) > maxRel) {
                maxRel = std::fabs(r);
                maxRelTime = t;
            }
            sumAbs += d * d;
            sumRel += r * r;
            ++count;
        }
    }
    // The mean covers all elements together, so an array gets one figure and not one per element.
    const double rmsAbs = std::sqrt(sumAbs / count);
    const double rmsRel = std::sqrt(sumRel / count);
    texts[CHECK_MAX_ABS] = FormatNumber(maxAbs, 4);
    texts[CHECK_MAX_REL] = FormatNumber(maxRel, 4);
    texts[CHECK_MAX_ABS_TIME] = FormatNumber(maxAbsTime, 4);
    texts[CHECK_MAX_REL_TIME] = FormatNumber(maxRelTime, 4);
    texts[CHECK_RMS_ABS] = FormatNumber(rmsAbs, 4);
    texts[CHECK_RMS_REL] = FormatNumber(rmsRel, 4);
    return texts;
}

// The report holds a reference to both runs through RCPtr. Either may be null; the report then has
// its caption but no items.
CheckDTReportTexts MakeCheckDTReport(Run* fine, Run* coarse, bool tolerance)
{
    CheckDTReportTexts report;
    report.caption = tolerance ? "Check TOLERANCE Report" : "Check DT Report";
    report.fine = RCPtr<Run>(fine);
    report.coarse = RCPtr<Run>(coarse);
    if (!fine || !coarse)
        return report;
    // Result 0 is passed over, as are results whose variable is not a plain symbol.
    for (size_t k = 1; k < fine->results.size(); ++k) {
        const SymID* s = fine->results[k]->var ? fine->results[k]->var->asSymID() : nullptr;
        if (!s || !s->sym)
            continue;
        report.items.push_back({s->sym, s->sym->name, CheckDTTexts(*fine, *coarse, s->sym)});
    }
    return report;
}
