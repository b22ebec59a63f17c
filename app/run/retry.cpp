// The retry offer after a run failed with a floating-point exception.
#include "app/run/retry.h"

#include <cmath>
#include <charconv>

#include "app/core/fields.h"
#include "app/run/rundoc.h"
#include "app/run/runprogress.h"
#include "app/core/thread.h"
#include "engine/model.h"
#include "platform/core/msgbox.h"

std::string FormatRetryStep(double v)
{
    // As "%f" and "%g" print in the C locale, whatever the process locale is.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    std::string s(buf, r.ptr);
    // Six decimals: a smaller step would read as 0.000000.
    if (v != 0 && s.find_first_not_of("-0.") == std::string::npos) {
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
        s.assign(buf, r.ptr);
    }
    return s;
}

QMRetry::QMRetry(RunDocument* d, Process* c, int e, int kind, bool o)
    : QMsg(d->QueueTarget()), doc(d), copy(c), error(e), commitKind(kind), offer(o)
{
    model* m = doc->GetModel();
    const bool variable = doc->IsVariableStepMethod();
    stepSymbol = &m->symbols[variable ? model::SS_TOLERANCE : model::SS_DT];
    newValue = stepSymbol->param() * (variable ? 0.1 : 0.5);
}

QMRetry::~QMRetry() = default;

std::string QMRetry::Text() const
{
    std::string text = FPExceptionText(error);
    if (!offer)
        return text;
    const std::string& name = stepSymbol->name;
    text += "\nPress 'No' to stop the run so you can check your equations for conditions which could cause that error.";
    text += "\nPress 'Yes' to reduce " + name + " to " + FormatRetryStep(newValue) + " and automatically run the model again.";
    text += "\nIf " + name + " gets too small, you could run ouf of memory to calculate all of the points.";
    return text;
}

void QMRetry::execute()
{
    const std::string text = Text();
    if (!offer) {
        AppMessageBox(text, MB_OK);
        doc->QueueCommitRuns(commitKind);
        return;
    }
    if (AppMessageBox(text, MB_YESNO | MB_DEFBUTTON2) != IDYES) {
        doc->QueueCommitRuns(commitKind);
        return;
    }
    RunContext& ctx = AppRunContext();
    Thread* worker = ctx.worker;
    // The failing process may still be finishing (and restoring the step symbol): only once
    // the worker is idle are the step and the pending runs ours to change.
    if (worker)
        worker->waitIdle(-1);
    doc->DiscardPendingRuns();
    doc->SetParam(stepSymbol, newValue, false);
    if (!worker || !worker->submit(copy.get())) {
        AppMessageBox("Error retrying process", MB_OK | MB_ICONERROR);
        return;
    }
    copy.release();
    ctx.submitter = doc;
    if (!ctx.running) {
        if (ctx.waitCursor)
            ctx.waitCursor(true);
        const bool finished = worker->waitIdle(500);
        if (ctx.waitCursor)
            ctx.waitCursor(false);
        if (!finished)
            doc->EnterRunningState(nullptr, false);
    } else if (ctx.dialog) {
        ctx.dialog->counter = 0;
    }
}
