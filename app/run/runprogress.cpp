// The progress dialog's shared fields and the application's run context.
#include "app/run/runprogress.h"

#include "app/core/thread.h"

// Keeps the progress dialog's flags and gives all callers the one run context, through which
// done() finds the worker to pause, with paused raised just for that call.
RunProgress::~RunProgress() = default;

void RunProgress::show(RunDocument* doc, bool solverMode)
{
    solver = solverMode;
    counterChanged = false;
    counter = 0;
    paused = false;
    if (solverMode) {
        statusChanged = false;
        valueChanged = false;
    }
    if (doc)
        visible = true;
}

void RunProgress::hide() { visible = false; }

void RunProgress::done()
{
    paused = true;
    if (Thread* t = AppRunContext().worker)
        t->pause();
    paused = false;
}

RunContext& AppRunContext()
{
    // Built on the first call, then shared.
    static RunContext context;
    return context;
}
