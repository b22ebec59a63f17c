// The fields of the run progress dialog that the worker writes and the dialog's timer reads,
// and the application's run context: the worker, the dialog and the running document.
#pragma once

#include <atomic>
#include <functional>

class RunDocument;
class Thread;

class RunProgress {
public:
    RunProgress() = default;
    virtual ~RunProgress();
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    // User-interface thread. Resets the fields for a run of doc (null: reset only, as the
    // final run of a solver does); the dialog shows itself for a document.
    virtual void show(RunDocument* doc, bool solver);
    virtual void hide();

    // Worker thread: plain field writes.
    void nextRun()
    {
        counterChanged = true;
        ++counter;
    }
    void setStatus(int stringId)
    {
        status = stringId;
        statusChanged = true;
    }
    void setValue(double v)
    {
        value = v;
        valueChanged = true;
    }
    // Shows "Done" and suspends the worker until Stop/Done is pressed.
    void done();

    std::atomic<int> counter{0};
    std::atomic<int> status{0};
    std::atomic<double> value{0};
    std::atomic<bool> solver{false};
    std::atomic<bool> counterChanged{false};
    std::atomic<bool> statusChanged{false};
    std::atomic<bool> valueChanged{false};
    std::atomic<bool> paused{false};   // the button reads "Done"
    bool visible = false;              // user-interface thread
};

struct RunContext {
    Thread* worker = nullptr;
    RunProgress* dialog = nullptr;
    RunDocument* running = nullptr;    // the document in its running state
    RunDocument* submitter = nullptr;  // the document whose job the worker has or had last
    // Shows (true) or removes (false) the wait cursor; nothing when empty.
    std::function<void(bool)> waitCursor;
};

// The application's; the program and the tests fill it.
RunContext& AppRunContext();
