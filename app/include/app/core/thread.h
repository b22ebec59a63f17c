// The worker thread: one job (a Process) at a time, below normal priority.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/core/events.h"
#include "platform/core/pausegate.h"

class CVelmoraDoc;
class MessageQueue;
class Thread;

// The base of every job on the worker. Concrete processes also derive from model::notify,
// whose stop answers the thread's abort flag.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // ORDER VIRTUAL: destructor, run, progress.
    virtual ~Process();
    virtual void run() = 0;
    // Thousandths of the job done, 0..1000.
    virtual int progress();

    Thread* thread = nullptr;   // set by Thread::submit
    // The document whose work this is (null for none): the error message of an exception that
    // escapes run goes to it, so that closing the document purges it with its other messages.
    CVelmoraDoc* target = nullptr;
};

class Thread {
public:
    // Starts the worker. Its text of an escaping exception goes to queue as a QMErrorMsg for the
    // process's target;
    // wake is called after each job (default: the posted wake-up of the user-interface thread).
    explicit Thread(MessageQueue* queue = nullptr, std::function<void()> wake = nullptr);
    // Stops the job, waits until idle, ends the loop and joins the thread.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Refused (false) for null or while a job is set: the caller keeps the process. Otherwise
    // the thread owns it, clears the abort flag and starts it.
    bool submit(Process* p);
    // Sets the abort flag and opens the pause gate.
    void stop();
    // Under the lock: the job's progress into out when a job is set; whether one was.
    bool progress(int& out);

    // The job now set (null when idle), read without a lock.
    Process* job() const { return current.load(); }
    bool isIdle() const { return current.load() == nullptr; }
    bool abortFlag() const { return abort.load(); }
    // Waits for the idle event; ms < 0 waits without limit.
    bool waitIdle(int ms = -1) const { return idleEvent.Wait(ms); }
    const ManualResetEvent& idle() const { return idleEvent; }

    // Worker side: suspends until resume or stop (at once when a stop was asked); returns
    // the abort flag.
    bool pause();
    // The Done button: lets a paused (or the next) pause go on.
    void resume();
    bool isPaused() const { return gate.IsPaused(); }

private:
    void Loop();

    MessageQueue* queue;
    std::function<void()> wake;
    std::atomic<Process*> current{nullptr};
    std::atomic<bool> abort{false};
    std::atomic<bool> ending{false};
    AutoResetEvent jobEvent{false};
    ManualResetEvent idleEvent{true};
    std::mutex deleteLock;   // the deletion of the finished job against progress
    std::mutex submitLock;
    PauseGate gate;
    std::thread worker;
};
