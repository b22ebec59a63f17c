// The worker thread and the base of its processes.
#include "app/core/thread.h"

#include <exception>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>

#include "app/core/msgqueue.h"
#include "engine/fpu.h"

Process::~Process() = default;
int Process::progress() { return 0; }

namespace {

// Below normal: one step nicer than the thread that created the worker.
void LowerPriority(int creatorNice)
{
    // On Linux a thread id here changes that thread alone, not the whole process.
    const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, tid, creatorNice + 1);
}

int CurrentNice()
{
    // getpriority can properly return -1, so errno, cleared beforehand, tells an error from a
    // value.
    errno = 0;
    const int n = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    return errno ? 0 : n;
}

}

Thread::Thread(MessageQueue* q, std::function<void()> w)
    : queue(q ? q : &AppQueue()), wake(w ? std::move(w) : std::function<void()>(PostWakeUp))
{
    const int nice = CurrentNice();
    worker = std::thread([this, nice] {
        LowerPriority(nice);
        // The floating-point control word belongs to a thread, so the worker sets its own before
        // it runs a process.
        fpu::set_control_word();
        Loop();
    });
}

Thread::~Thread()
{
    // The order matters: the job is told to stop and waited for, and only then does ending, with
    // jobEvent, wake the loop so that it returns and can be joined.
    stop();
    idleEvent.Wait();
    ending = true;
    jobEvent.Set();
    if (worker.joinable())
        worker.join();
}

// On true the worker owns p and deletes it after the run; on false it stays with the caller.
bool Thread::submit(Process* p)
{
    if (!p)
        return false;
    std::lock_guard<std::mutex> g(submitLock);
    if (current.load())
        return false;
    p->thread = this;
    abort = false;
    gate.Reset();
    idleEvent.Reset();
    // Set after abort and the gate are cleared and before jobEvent, because the loop takes the job
    // from current as soon as it wakes.
    current = p;
    jobEvent.Set();
    return true;
}

void Thread::stop()
{
    abort = true;
    gate.RequestStop();
}

bool Thread::progress(int& out)
{
    // Keeps the loop from deleting the process while its progress() runs.
    std::lock_guard<std::mutex> g(deleteLock);
    Process* p = current.load();
    if (!p)
        return false;
    out = p->progress();
    return true;
}

bool Thread::pause()
{
    gate.Pause();
    return abort.load();
}

void Thread::resume() { gate.Resume(); }

void Thread::Loop()
{
    for (;;) {
        jobEvent.Wait();
        Process* p = current.load();
        if (!p || ending)
            return;
        // An exception a process does not catch itself ends the job like a normal end and
        // reaches the user as an error message.
        std::string failure;
        const bool failed = !RunReportingFailure([p] { p->run(); }, failure);
        // Copied now, because p is gone when the error is queued.
        CVelmoraDoc* const target = p->target;
        {
            std::lock_guard<std::mutex> g(deleteLock);
            delete p;
            current = nullptr;
        }
        if (failed) {
            try {
                queue->QueueErrorMessage(target, failure);
            } catch (...) {
            }
        }
        wake();
        idleEvent.Set();
    }
}
