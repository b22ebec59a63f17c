// The running side of a document.
#include "app/run/rundoc.h"

#include <algorithm>
#include <cstdio>

#include "app/run/processes.h"
#include "app/run/runprogress.h"
#include "app/core/thread.h"
#include "engine/model.h"
#include "platform/core/msgbox.h"
#include "platform/core/strings.h"

// Messages.

RunDocument::QMSaveRun::QMSaveRun(RunDocument* d, Run* r, bool s) : QMsg(d->QueueTarget()), doc(d), run(r), show(s) {}
// Messages are handled in the order queued, so the saves a process queues have all reached the
// pending list when its commit message arrives.
void RunDocument::QMSaveRun::execute() { doc->SaveRun(run.get(), show); }

RunDocument::QMCommitRuns::QMCommitRuns(RunDocument* d, int k) : QMsg(d->QueueTarget()), doc(d), kind(k) {}
void RunDocument::QMCommitRuns::execute() { doc->CommitRuns(kind); }

RunDocument::QMSaveCont::QMSaveCont(RunDocument* d, Run* r) : QMsg(d->QueueTarget()), doc(d), run(r) {}
// Bypasses the pending list, since a continued run replaces an existing one and needs no commit.
void RunDocument::QMSaveCont::execute() { doc->SaveContinuedRun(run.get()); }

RunDocument::QMSetParam::QMSetParam(RunDocument* d, symbol* s, double v)
    : QMsg(d->QueueTarget()), doc(d), sym(s), value(v)
{
}
void RunDocument::QMSetParam::execute()
{
    // A later change overtook this one: its own message refreshes.
    if (sym->param() != value)
        return;
    if (CDocWindows* w = doc->Windows())
        w->RefreshParameter(sym);
}

// Construction.

RunDocument::RunDocument() = default;

// The shared context must not keep a pointer to a document that is gone. This clears the pointers
// only; stopping a job that still uses the document is the work of StopAndPurge().
RunDocument::~RunDocument()
{
    RunContext& ctx = AppRunContext();
    if (ctx.running == this)
        ctx.running = nullptr;
    if (ctx.submitter == this)
        ctx.submitter = nullptr;
}

void RunDocument::ShowCheckDTReport(Run*, Run*, bool) {}

symbol* RunDocument::TriggerSymbol() const
{
    model* m = Model();
    // find() gives a negative index for an unknown name, and a missing model is treated alike, so
    // both end in null.
    const int i = m ? m->find("trigger") : -1;
    return i < 0 ? nullptr : &m->symbols[static_cast<size_t>(i)];
}

// Commands.

bool RunDocument::CheckWorkerIdle()
{
    RunContext& ctx = AppRunContext();
    if (ctx.worker && !ctx.worker->isIdle()) {
        // A job short enough to finish during the initial wait never sets running, so the
        // submitter names the busy document in that case.
        const RunDocument* other = ctx.running ? ctx.running : ctx.submitter;
        char buf[1024];
        std::snprintf(buf, sizeof buf, "Cannot run \"%s\" because \"%s\" is already running.", GetTitle().c_str(),
                      other ? other->GetTitle().c_str() : "");
        AppMessageBox(buf, MB_OK);
        return false;
    }
    return true;
}

// Readies the model and the windows for a new run. The order matters: old requests and results are
// cleared first, then the output marks are set, because execute() gives columns just to symbols
// marked SK_OUTPUT.
bool RunDocument::PrepareRun(const ParamDefault* key)
{
    if (!CheckWorkerIdle())
        return false;
    model* m = Model();
    if (!m)
        return false;
    // Parameter plots bring their own window.
    if (!key && !OutputWindows().PrepareTimeRun())
        return false;
    // From here on the last run can no longer be continued; CommitRuns() sets the number again
    // after a single run.
    continuable = 0;
    requested.clear();
    m->clear_results();
    m->symbols[model::SS_TIME].kind |= SK_OUTPUT;
    if (symbol* t = TriggerSymbol())
        t->kind |= SK_OUTPUT;
    OutputWindows().MarkOutputVariables(key);
    return true;
}

// Takes over the process in either case: the worker gets it, or it is deleted here. Callers must
// not touch p afterwards. A null p may be passed, as deleting null does nothing.
bool RunDocument::Submit(Process* p)
{
    RunContext& ctx = AppRunContext();
    if (!ctx.worker || !ctx.worker->submit(p)) {
        delete p;
        return false;
    }
    // Recorded so that CheckWorkerIdle() and StopAndPurge() can tell whose job the worker has,
    // even when the running state was never entered.
    ctx.submitter = this;
    return true;
}

// Gives a short run the chance to finish under the wait cursor, so the running state with its
// dialog and disabled controls is entered only for longer ones. The worker is used unchecked
// because a successful Submit() comes first.
void RunDocument::WaitAndEnter(const ParamDefault* key)
{
    RunContext& ctx = AppRunContext();
    if (ctx.waitCursor)
        ctx.waitCursor(true);
    const bool finished = ctx.worker->waitIdle(500);
    if (ctx.waitCursor)
        ctx.waitCursor(false);
    if (!finished)
        EnterRunningState(key, false);
}

bool RunDocument::StartSingleRun()
{
    // Compiling comes first, since PrepareRun() gives up without a model.
    if (!EnsureCompiled(false) || !PrepareRun(nullptr))
        return false;
    if (!Submit(new RunSingle(this)))
        return false;
    WaitAndEnter(nullptr);
    return true;
}

bool RunDocument::ContinueRun()
{
    // PrepareRun() is left out on purpose of the continuation: it would clear the model's results
    // and reset continuable, whose value becomes the number of the continued run.
    Run* last = LastRun();
    if (!last || !Model())
        return false;
    if (!Submit(new RunSingle(this, last)))
        return false;
    WaitAndEnter(nullptr);
    return true;
}

bool RunDocument::StartBatchRuns(CustomBatchRecord* custom)
{
    // Mode 0 keeps the runs separate, mode 1 averages them and mode 2 adds the standard deviation.
    // A custom batch brings its own mode in place of the document's.
    const int mode = custom ? custom->mode : GetBatchMode();
    // A custom batch of an unknown mode starts nothing.
    if (custom && mode != 0 && mode != 1 && mode != 2)
        return false;
    if (!PrepareRun(nullptr))
        return false;
    Process* p = nullptr;
    if (mode == 0)
        p = new RunSeparate(this, custom);
    else if (mode == 1 || mode == 2)
        p = new RunAverage(this, mode == 2, custom);
    // Any other mode builds nothing, which the submit refuses.
    return StartProcess(p, nullptr, false);
}

bool RunDocument::StartParametricRuns(const ParamDefault* key)
{
    // The key goes to PrepareRun() too, which then skips the window preparation for time plots.
    if (!key || !PrepareRun(key))
        return false;
    return StartProcess(new RunParametric(this, key), key, false);
}

// Owns p on all paths, including the refusal while the worker is busy.
bool RunDocument::StartProcess(Process* p, const ParamDefault* key, bool solver)
{
    // The running state belongs to the document whose job the worker has.
    if (!CheckWorkerIdle()) {
        delete p;
        return false;
    }
    // The running state is entered before the job is submitted, so the dialog has been shown by
    // the time the worker reports its first run to it. A refused job has to undo this.
    EnterRunningState(key, solver);
    if (!Submit(p)) {
        LeaveRunningState(true);
        return false;
    }
    // This path does not go through PrepareRun() by itself, so continuation is ruled out here.
    if (solver)
        continuable = 0;
    return true;
}

bool RunDocument::StartFinalRun()
{
    RunContext& ctx = AppRunContext();
    // The solver queued this at its end and is finishing its job.
    if (ctx.worker)
        ctx.worker->waitIdle(-1);
    if (!PrepareRun(nullptr) || !Submit(new RunSingle(this)))
        return false;
    // Still in the solver's running state: the dialog leaves its solver mode for the run.
    if (ctx.dialog)
        ctx.dialog->show(nullptr, false);
    return true;
}

// Makes this document the running one and blocks its run input. LeaveRunningState() is the
// counterpart and must follow, or the controls stay disabled.
void RunDocument::EnterRunningState(const ParamDefault* key, bool solver)
{
    RunContext& ctx = AppRunContext();
    ctx.running = this;
    SetRunning(true);
    if (ctx.dialog)
        ctx.dialog->show(this, solver);
    if (CDocWindows* w = Windows())
        w->EnableRunInput(false);
    OutputWindows().EnableRunControls(false, key);
}

void RunDocument::LeaveRunningState(bool reEnable)
{
    RunContext& ctx = AppRunContext();
    // Another document may have become the running one, and its entry must survive.
    if (ctx.running == this)
        ctx.running = nullptr;
    SetRunning(false);
    if (ctx.dialog)
        ctx.dialog->hide();
    // StopAndPurge() passes false, which leaves the windows' controls alone.
    if (!reEnable)
        return;
    if (CDocWindows* w = Windows())
        w->EnableRunInput(true);
    OutputWindows().EnableRunControls(true, nullptr);
}

bool RunDocument::IsRunning() const { return AppRunContext().running == this; }

bool RunDocument::CanRun() const
{
    const Thread* t = AppRunContext().worker;
    return t && t->isIdle();
}

bool RunDocument::CanContinue() const
{
    const Run* last = LastRun();
    // The last run qualifies only if it is the one that CommitRuns() noted, which excludes the
    // results of batches.
    return CanRun() && last && last->number == continuable;
}

void RunDocument::StopAndPurge()
{
    RunContext& ctx = AppRunContext();
    // Covers a job of this document that has not entered the running state, for example during the
    // initial wait.
    const bool ownJob = ctx.submitter == this && ctx.worker && !ctx.worker->isIdle();
    if (IsRunning() || ownJob) {
        if (ctx.worker) {
            ctx.worker->stop();
            // Waiting comes before the purge, because the worker can queue messages for this
            // document until it is idle.
            ctx.worker->waitIdle(-1);
        }
        if (IsRunning())
            LeaveRunningState(false);
    }
    AppQueue().PurgeMessages(QueueTarget());
}

void RunDocument::OnIdle()
{
    RunContext& ctx = AppRunContext();
    if (AppQueue().OnIdle(ctx.worker) && ctx.running)
        ctx.running->LeaveRunningState(true);
}

// Worker side.

void RunDocument::QueueSaveRun(Run* run, bool show) { AppQueue().QueueMessage(new QMSaveRun(this, run, show)); }
void RunDocument::QueueCommitRuns(int kind) { AppQueue().QueueMessage(new QMCommitRuns(this, kind)); }
void RunDocument::QueueSaveCont(Run* run) { AppQueue().QueueMessage(new QMSaveCont(this, run)); }
void RunDocument::QueueErrorMessage(const std::string& text) { AppQueue().QueueErrorMessage(QueueTarget(), text); }

void RunDocument::SetParam(symbol* sym, double value, bool queued)
{
    // The value is written at once, on the calling thread, as the next run of a series reads it
    // immediately. With queued set, only the window refresh is left to the message. The modified
    // flag is not raised then, since a series restores the value at its end.
    sym->param() = value;
    if (queued) {
        AppQueue().QueueMessage(new QMSetParam(this, sym, value));
        return;
    }
    if (CDocWindows* w = Windows())
        w->RefreshParameter(sym);
    SetModifiedFlag(true);
}

// User-interface side.

void RunDocument::SaveRun(Run* run, bool show)
{
    // Held here until CommitRuns() numbers the runs or DiscardPendingRuns() drops them.
    pending.emplace_back(run);
    if (show)
        OutputWindows().ShowRun(run);
}

void RunDocument::CommitRuns(int kind)
{
    // A batch that saved nothing still queues a commit, and front() below needs an entry.
    if (pending.empty())
        return;
    int highest = OutputWindows().HighestKeptRunNumber(pending.front()->key);
    // Numbers go on from the highest one kept: with 4 kept, three pending runs become 5, 6 and 7.
    // They are set before the windows receive the runs.
    for (const RCPtr<Run>& r : pending)
        r->number = ++highest;
    OutputWindows().CommitRuns(pending);
    if (kind == 2 && pending.size() == 2)
        ShowCheckDTReport(pending[1].get(), pending[0].get(), IsVariableStepMethod());
    // Kind 1 is a single run and may be continued; any other kind resets the mark to 0.
    continuable = kind == 1 ? pending.back()->number : 0;
    pending.clear();
}

void RunDocument::SaveContinuedRun(Run* run)
{
    // The run takes over the number of the one it replaces, so CanContinue() still matches and it
    // can be continued again.
    run->number = continuable;
    OutputWindows().ReplaceLastRun(RCPtr<Run>(run));
}

// An accepted retry calls this before it starts again, so that the failed attempt is not committed
// along with the new runs.
void RunDocument::DiscardPendingRuns()
{
    pending.clear();
    OutputWindows().DropShownRuns();
}

void RunDocument::RequestElement(const SymID& id)
{
    if (!id.sym || id.measure < 0)
        return;
    // One bit for each measure: requests for measures 0 and 3 leave 1 | 8 = 9. The remainder keeps
    // the shift within the 32 bits.
    requested[id.sym] |= 1u << (id.measure % 32);
}

unsigned RunDocument::RequestedElements(const symbol* sym) const
{
    // Looked up with find(), so asking about a symbol does not add an entry. 0 means no measure
    // was requested, and buildParametricResults() gives the symbol no columns.
    auto it = requested.find(sym);
    return it == requested.end() ? 0 : it->second;
}

// Queries.

bool RunDocument::IsVariableStepMethod() const
{
    const model* m = Model();
    const PLUGIN_IMETH* meth = m ? model::iml.get(m->method) : nullptr;
    // Without a model or a known method the answer is false, so the time step counts as the symbol
    // in use.
    return meth && !meth->fixed_step;
}

bool RunDocument::IsCustomDT() const
{
    const model* m = Model();
    return m && m->custom_dt;
}

// Tells which step settings matter under the current method. With a fixed step and no custom DT,
// SS_DT is used while SS_DTMIN, SS_TOLERANCE and SS_DTMAX are not. Indices not listed count as
// used, which lets callers pass ordinary parameters as well.
bool RunDocument::IsSystemSymbolUsed(int index) const
{
    const model* m = Model();
    switch (index) {
    case model::SS_DT: return !IsVariableStepMethod();
    case model::SS_DTMIN:
    case model::SS_TOLERANCE: return IsVariableStepMethod();
    case model::SS_DTMAX: return IsVariableStepMethod() || IsCustomDT();
    case model::SS_ROOTTOL: return m && m->group_count > 0;
    default: return true;
    }
}

const ParamDefault* RunDocument::FindParameterDefault(const std::string& name) const
{
    const model* m = Model();
    const int index = m ? m->find(name) : -1;
    if (index < 0)
        return nullptr;
    const std::vector<ParamDefault>& d = ParameterDefaults();
    // The binary search relies on the defaults being sorted by rising index.
    auto it = std::lower_bound(d.begin(), d.end(), index, [](const ParamDefault& p, int i) { return p.index < i; });
    // lower_bound() stops at the first index not below the one sought: among 2, 5 and 9 a search
    // for 7 lands on 9, so equality must be checked.
    return it != d.end() && it->index == index ? &*it : nullptr;
}

bool RunDocument::IsParameter(const symbol* sym) const
{
    // Symbols are compared by address, so a symbol of the same name in another model does not
    // match.
    for (const ParamDefault& p : ParameterDefaults())
        if (p.sym == sym)
            return true;
    return false;
}

// Series.

const ParamDefault* RunDocument::GetCurrentSeriesParameter() const
{
    // Null here means no series parameter, and RunSeries then repeats the model without setting
    // anything.
    const symbol* sym = HasCurrentSeries() ? CurrentSeriesParameter() : nullptr;
    if (!sym)
        return nullptr;
    for (const ParamDefault& p : ParameterDefaults())
        if (p.sym == sym)
            return &p;
    // A series symbol without an entry in the defaults is treated like no parameter at all.
    return nullptr;
}
