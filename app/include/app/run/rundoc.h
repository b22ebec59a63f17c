// The running side of a document: preparing the graph windows, single runs and Continue, the
// running state, the messages that bring finished runs from the worker, their numbering and
// commitment, batch series and parameter changes. The model document derives from it and
// supplies the hooks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/core/msgqueue.h"
#include "app/storage/modelstate.h"
#include "app/run/docwindows.h"
#include "app/run/run.h"
#include "app/run/series.h"

class model;
class symbol;
class CVelmoraDoc;
class NullclineModel;
class Process;
class SymID;

// The document's graph windows as the running side reaches them; the document's list of graph
// windows implements it.
class RunWindows {
public:
    // Makes sure a graph window will show a run over time: the first unlocked time-plot window
    // that shows variables, else an unlocked copy of a locked one, else a window given the
    // model's first eight variables. False, after string 276, when the model has none.
    virtual bool PrepareTimeRun() = 0;
    // Every window marks the symbols it shows for output (key: the run's parameter or null).
    virtual void MarkOutputVariables(const ParamDefault* key) = 0;
    // The run controls of every window, disabled while the document runs (key: its parameter).
    virtual void EnableRunControls(bool enable, const ParamDefault* key) = 0;
    // A finished run of a sequence, drawn at once; dropped again by DropShownRuns.
    virtual void ShowRun(Run* run) = 0;
    virtual void DropShownRuns() = 0;
    // The highest last-run number of the windows that keep their runs when runs of key arrive.
    virtual int HighestKeptRunNumber(const ParamDefault* key) const = 0;
    virtual void CommitRuns(const std::vector<RCPtr<Run>>& runs) = 0;
    // Each window's last run of that number becomes run (Continue).
    virtual void ReplaceLastRun(const RCPtr<Run>& run) = 0;
    // The highest-numbered of the windows' last runs, or null.
    virtual Run* LastRun() const = 0;

protected:
    ~RunWindows() = default;
};

class RunDocument {
public:
    // Messages from the worker; each releases its run when destroyed.
    class QMSaveRun : public QMsg {
    public:
        QMSaveRun(RunDocument* doc, Run* run, bool show);
        void execute() override;
        RunDocument* doc;
        RCPtr<Run> run;
        bool show;
    };
    class QMCommitRuns : public QMsg {
    public:
        QMCommitRuns(RunDocument* doc, int kind);
        void execute() override;
        RunDocument* doc;
        int kind;   // 0 a sequence or analysis, 1 a single run Continue may extend, 2 Check DT
    };
    class QMSaveCont : public QMsg {
    public:
        QMSaveCont(RunDocument* doc, Run* run);
        void execute() override;
        RunDocument* doc;
        RCPtr<Run> run;
    };
    class QMSetParam : public QMsg {
    public:
        QMSetParam(RunDocument* doc, symbol* sym, double value);
        void execute() override;
        RunDocument* doc;
        symbol* sym;
        double value;
    };

    RunDocument();
    virtual ~RunDocument();
    RunDocument(const RunDocument&) = delete;
    RunDocument& operator=(const RunDocument&) = delete;

    // What the document supplies.
    virtual model* GetModel() = 0;
    virtual const std::string& GetTitle() const = 0;
    virtual void SetModifiedFlag(bool on = true) = 0;
    virtual bool EnsureCompiled(bool forced) = 0;
    virtual const std::vector<ParamDefault>& ParameterDefaults() const = 0;
    // The target of this document's queued messages (the one PurgeMessages is given).
    virtual CVelmoraDoc* QueueTarget() = 0;
    // The graph windows.
    virtual RunWindows& OutputWindows() = 0;
    const RunWindows& OutputWindows() const { return const_cast<RunDocument*>(this)->OutputWindows(); }
    // The document's windows, which follow the running state and parameter changes; null when
    // it has none.
    virtual CDocWindows* Windows() const = 0;
    // The document's own flag of its running state.
    virtual void SetRunning(bool on) = 0;
    // The Check DT report over the two runs.
    virtual void ShowCheckDTReport(Run* second, Run* first, bool variableStep);
    // The model's symbol named "trigger", or null.
    virtual symbol* TriggerSymbol() const;
    // The model the nullclines of this document's runs are computed on; null for none.
    virtual NullclineModel* NullclineSource() { return nullptr; }

    // Commands. False when nothing started.
    bool PrepareRun(const ParamDefault* key);
    bool StartSingleRun();
    bool ContinueRun();
    // The document's current series, or a custom record's runs (its mode instead of the
    // document's batch mode); the record lives until the batch has ended.
    bool StartBatchRuns(CustomBatchRecord* custom = nullptr);
    bool StartParametricRuns(const ParamDefault* key);
    // Enters the running state and submits the process (deleted when refused: the running state
    // is left again). A solver starts with no continuable run. Refused with PrepareRun's
    // message while the worker has a job.
    bool StartProcess(Process* p, const ParamDefault* key, bool solver);
    // False, with PrepareRun's message, while the worker has a job.
    bool CheckWorkerIdle();
    // The final run of a solver: waits until the worker is idle, prepares and submits a single
    // run, and resets the progress dialog's counters without showing it again.
    bool StartFinalRun();
    void EnterRunningState(const ParamDefault* key, bool solver);
    void LeaveRunningState(bool reEnable);
    bool IsRunning() const;

    // Update handlers: Run and the analyses while the worker has no job; Continue also needs
    // the last run to be the continuable one.
    bool CanRun() const;
    bool CanContinue() const;

    // Worker side.
    void QueueSaveRun(Run* run, bool show);
    void QueueCommitRuns(int kind);
    void QueueSaveCont(Run* run);
    void QueueErrorMessage(const std::string& text);
    // A parameter's new value. Not queued (on the user-interface thread: the parameter window,
    // a slider, picked initial conditions, a retry): the windows follow at once and the document
    // is marked modified. Queued (from another thread: a process between its runs, a script):
    // the windows follow through the queue and the modified flag stays as it is.
    void SetParam(symbol* sym, double value, bool queued);

    // User-interface side.
    void SaveRun(Run* run, bool show);
    void CommitRuns(int kind);
    void SaveContinuedRun(Run* run);
    void DiscardPendingRuns();
    void RequestElement(const SymID& id);

    // Queries.
    bool IsVariableStepMethod() const;
    bool IsCustomDT() const;
    bool IsSystemSymbolUsed(int index) const;
    const ParamDefault* FindParameterDefault(const std::string& name) const;
    bool IsParameter(const symbol* sym) const;
    // The highest-numbered of the windows' last runs, or null.
    Run* LastRun() const { return OutputWindows().LastRun(); }
    // The elements (or, in a parameter plot, the measures) requested for a symbol.
    unsigned RequestedElements(const symbol* sym) const;

    // The document's batch series, keyed by parameter symbol (null: the series without a
    // parameter), its current series and its batch mode (0 separate, 1 mean, 2 mean and
    // standard deviation).
    virtual bool GetSeries(symbol* param, SeriesSpec& spec, bool& current) = 0;
    virtual void SetSeries(symbol* param, const SeriesSpec& spec, bool makeCurrent) = 0;
    virtual bool HasCurrentSeries() const = 0;
    virtual symbol* CurrentSeriesParameter() const = 0;
    virtual int GetBatchMode() = 0;
    // The parameter-default record of the current series' parameter, or null.
    const ParamDefault* GetCurrentSeriesParameter() const;

    const std::vector<RCPtr<Run>>& PendingRuns() const { return pending; }
    int ContinuableRunNumber() const { return continuable; }
    // Whether DeleteContents must stop a run: stops, waits, leaves the running state and
    // purges this document's messages.
    void StopAndPurge();

    // The application's idle step for runs: dispatch the queue and, once the worker has no
    // job, set the queue-idle event and end the running document's running state.
    static void OnIdle();

private:
    bool Submit(Process* p);
    void WaitAndEnter(const ParamDefault* key);
    model* Model() const { return const_cast<RunDocument*>(this)->GetModel(); }

    std::vector<RCPtr<Run>> pending;
    int continuable = 0;
    std::map<const symbol*, unsigned> requested;
};
