// The single and batch run processes on the worker thread: one run or its continuation, and
// the runs of a parameter series kept separate, averaged, or reduced to a parameter plot.
#pragma once

#include <atomic>
#include <functional>

#include "app/run/run.h"
#include "app/run/series.h"
#include "app/core/thread.h"
#include "engine/model.h"

class RunDocument;

class RunSingle : public Process, public model::notify {
public:
    // A new run of the document's model, or the continuation of cont.
    explicit RunSingle(RunDocument* doc, Run* cont = nullptr);
    ~RunSingle() override;
    void run() override;
    int progress() override;
    bool stop() override;

    // Called on the worker before every stop test of every process (tests and vrun count them).
    static std::function<void()> stopProbe;

protected:
    bool abortRequested();

    RunDocument* doc;
    model* m;
    RCPtr<Run> cont;
};

class RunMultiple : public RunSingle {
public:
    explicit RunMultiple(RunDocument* doc);
    void run() override;
    int progress() override;
    bool stop() override;

    // ORDER VIRTUAL: count, next, finish (after Process's three).
    virtual int count() = 0;
    virtual bool next() = 0;
    virtual void finish() = 0;

protected:
    std::atomic<int> i{0};
    int N = 0;
    std::atomic<bool> inRun{false};
    std::atomic<double> share{0};   // read by progress on the user-interface thread
};

class RunSeries : public RunMultiple {
public:
    // The series of the document's current batch parameter, or of key when one is given; with
    // a custom record, its count of runs whose parameters it sets (no batch parameter then).
    RunSeries(RunDocument* doc, const ParamDefault* key, bool useKey, CustomBatchRecord* custom = nullptr);
    int count() override;
    bool next() override;
    void finish() override;

    // ORDER VIRTUAL: runOne, done (after RunMultiple's).
    virtual bool runOne() = 0;
    virtual void done() = 0;

protected:
    // A retry offer unless the batch parameter is the step symbol.
    bool RetryOffered() const;

    CustomBatchRecord* custom;
    const ParamDefault* batchParam;
    SeriesSpec spec;
    double saved = 0;
};

class RunSeparate : public RunSeries {
public:
    explicit RunSeparate(RunDocument* doc, CustomBatchRecord* custom = nullptr);
    bool runOne() override;
    void done() override;

private:
    int error = 0;
};

class RunAverage : public RunSeries {
public:
    RunAverage(RunDocument* doc, bool withSD, CustomBatchRecord* custom = nullptr);
    bool runOne() override;
    void done() override;

private:
    bool withSD;
    RCPtr<Run> sum;     // the first run: sums
    RCPtr<Run> sumSq;   // the second run: sums of squares (with SD)
    int rows = 0;
    int columns = 0;
    int error = 0;
};

class RunParametric : public RunSeries {
public:
    RunParametric(RunDocument* doc, const ParamDefault* param);
    bool runOne() override;
    void done() override;

private:
    const ParamDefault* param;
    RCPtr<Run> result;    // one row per run
    RCPtr<Run> current;   // executed again for every run
    int error = 0;
};
