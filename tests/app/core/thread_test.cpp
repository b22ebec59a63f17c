// The worker thread: one job at a time, stop, progress, pause, failing processes.
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>

#include "app/core/msgqueue.h"
#include "app/core/thread.h"
#include "platform/core/msgbox.h"

namespace {

// Runs until the thread's abort flag is set, counting how often it was deleted.
class UntilStopped : public Process {
public:
    // Both pointers are optional. The counters belong to the test and must outlive the process,
    // because the destructor and run() write through them.
    explicit UntilStopped(std::atomic<int>* deleted = nullptr, std::atomic<bool>* started = nullptr)
        : deleted(deleted), started(started) {}
    ~UntilStopped() override
    {
        if (deleted)
            ++*deleted;
    }
    void run() override
    {
        // Set before the loop, so a test that sees it true knows that run() has been entered on
        // the worker.
        if (started)
            *started = true;
        // Nothing else ends this loop: a test that submits this process must have the abort flag
        // set, or the job never finishes.
        while (!thread->abortFlag())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int progress() override { return 250; }
    std::atomic<int>* deleted;
    std::atomic<bool>* started;
};

// Finishes at once. The thread pointer it hands back shows that submit attached the process to its
// Thread before run() began.
class Quick : public Process {
public:
    explicit Quick(Thread** seen = nullptr) : seen(seen) {}
    void run() override
    {
        if (seen)
            *seen = thread;
    }
    Thread** seen;
};

class Throws : public Process {
public:
    void run() override { throw std::range_error("int too large"); }
};

// Pauses as a converged solver does, then reports whether it was stopped.
class Pauses : public Process {
public:
    explicit Pauses(std::atomic<bool>& stopped) : stopped(stopped) {}
    // pause() blocks the worker until the job is resumed or stopped; true means stopped.
    void run() override { stopped = thread->pause(); }
    std::atomic<bool>& stopped;
};

TEST(Thread, ASecondSubmitIsRefusedAndTheCallerKeepsTheProcess)
{
    MessageQueue q;
    std::atomic<int> deleted{0};
    std::atomic<bool> started{false};
    {
        Thread t(&q, [] {});
        ASSERT_TRUE(t.submit(new UntilStopped(&deleted, &started)));
        Process* first = t.job();
        UntilStopped* second = new UntilStopped(&deleted);
        // A refused process is not taken over: its thread member stays null and the test has to
        // delete it itself.
        EXPECT_FALSE(t.submit(second));
        EXPECT_EQ(second->thread, nullptr);
        EXPECT_EQ(t.job(), first) << "the running job is untouched";
        EXPECT_FALSE(t.submit(nullptr));
        delete second;
        EXPECT_EQ(deleted, 1);
        t.stop();
        ASSERT_TRUE(t.waitIdle(10000));
        // One deletion came from the test, the other from the thread, and the latter is done by
        // the time waitIdle returns.
        EXPECT_EQ(deleted, 2);
        EXPECT_TRUE(t.isIdle());
    }
}

TEST(Thread, StopWhileIdleSetsTheFlagAndTheNextSubmitClearsIt)
{
    MessageQueue q;
    Thread t(&q, [] {});
    t.stop();
    EXPECT_TRUE(t.abortFlag());
    EXPECT_TRUE(t.isIdle());
    std::atomic<bool> started{false};
    ASSERT_TRUE(t.submit(new UntilStopped(nullptr, &started)));
    EXPECT_FALSE(t.abortFlag());
    // The 20 ms are meant to run out: had the old stop request survived submit, the job would have
    // ended at once and this would be true.
    EXPECT_FALSE(t.waitIdle(20)) << "the job runs: the flag was cleared";
    t.stop();
    EXPECT_TRUE(t.waitIdle(10000));
}

TEST(Thread, DestroyingTheThreadDuringAJobThatRunsUntilStoppedReturns)
{
    MessageQueue q;
    std::atomic<int> deleted{0};
    std::atomic<bool> started{false};
    auto* t = new Thread(&q, [] {});
    ASSERT_TRUE(t->submit(new UntilStopped(&deleted, &started)));
    // Waits for run() to begin, so that the destructor meets a running job and not one still
    // waiting to start.
    while (!started)
        std::this_thread::yield();
    delete t;
    EXPECT_EQ(deleted, 1);
}

TEST(Thread, ProgressWhileIdleIsFalseAndLeavesItsArgument)
{
    MessageQueue q;
    Thread t(&q, [] {});
    // A value that no process here reports, so any write to it while idle would show.
    int p = -5;
    EXPECT_FALSE(t.progress(p));
    EXPECT_EQ(p, -5);
    ASSERT_TRUE(t.submit(new UntilStopped));
    EXPECT_TRUE(t.progress(p));
    EXPECT_EQ(p, 250);
    t.stop();
}

TEST(Thread, EachJobWakesTheUserInterfaceThreadOnceAndIsDeleted)
{
    MessageQueue q;
    std::atomic<int> wakes{0};
    Thread t(&q, [&] { ++wakes; });
    for (int i = 0; i < 3; ++i) {
        Thread* seen = nullptr;
        ASSERT_TRUE(t.submit(new Quick(&seen)));
        ASSERT_TRUE(t.waitIdle(10000));
        // seen is a plain pointer written on the worker, so it is read only after waitIdle has
        // returned.
        EXPECT_EQ(seen, &t);
    }
    // One wake for each of the three jobs; a job that ends normally puts no message in the queue.
    EXPECT_EQ(wakes, 3);
    EXPECT_EQ(q.Count(), 0);
}

TEST(Thread, AThrowingProcessIsDeletedAndItsTextQueued)
{
    MessageQueue q;
    Thread t(&q, [] {});
    ASSERT_TRUE(t.submit(new Throws));
    ASSERT_TRUE(t.waitIdle(10000));
    EXPECT_TRUE(t.isIdle());
    // The worker only queues the exception's text. The box opens when this thread dispatches the
    // queue, so the handler can still be installed after the job has ended.
    ASSERT_EQ(q.Count(), 1);
    std::vector<std::string> texts;
    auto previous = SetMessageBoxHandler([&](const std::string& text, unsigned) {
        texts.push_back(text);
        return IDOK;
    });
    q.DispatchMessages();
    // The handler refers to the local texts, so the earlier one is put back before that goes out
    // of scope.
    SetMessageBoxHandler(previous);
    EXPECT_EQ(texts, (std::vector<std::string>{"int too large"}));
    ASSERT_TRUE(t.submit(new Quick)) << "the worker takes the next job";
    EXPECT_TRUE(t.waitIdle(10000));
}

int OwnNice()
{
    errno = 0;
    // Linux keeps a nice value for each thread, so the thread id is passed to get the caller's own
    // value instead of the main thread's.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

// Notes the worker's nice value and x87 control word.
class Probe : public Process {
public:
    void run() override
    {
        nice = OwnNice();
        unsigned short cw = 0;
        // The x87 control word belongs to the running thread and so has to be read inside run().
        __asm__ volatile("fnstcw %0" : "=m"(cw));
        controlWord = cw;
    }
    int nice = 0;
    unsigned controlWord = 0;
};

TEST(Thread, TheWorkerRunsOneStepNicerWithTheModelsControlWord)
{
    MessageQueue q;
    Thread t(&q, [] {});
    int nice = 0;
    unsigned cw = 0;
    // The thread deletes the process when the job ends, so its fields can't be read afterwards.
    // The destructor copies them into the test's variables instead.
    class Reporter : public Probe {
    public:
        Reporter(int& n, unsigned& c) : n(n), c(c) {}
        ~Reporter() override
        {
            // Inside the class nice is the member inherited from Probe; it hides the test's local
            // of the same name.
            n = nice;
            c = controlWord;
        }
        int& n;
        unsigned& c;
    };
    ASSERT_TRUE(t.submit(new Reporter(nice, cw)));
    ASSERT_TRUE(t.waitIdle(10000));
    // Nice values end at 19: a test started at 0 expects 1, one started at 19 expects 19.
    EXPECT_EQ(nice, std::min(OwnNice() + 1, 19));
    // Both sides are masked, so bits 6, 7 and 13 to 15 don't count; the expected value is 0x023F.
    EXPECT_EQ(cw & 0x1F3F, 0x027Fu & 0x1F3F);
}

TEST(Thread, ResumeLetsAPausedJobGoOn)
{
    MessageQueue q;
    Thread t(&q, [] {});
    // Starts as true, so the final check passes only if pause() returned false.
    std::atomic<bool> stopped{true};
    ASSERT_TRUE(t.submit(new Pauses(stopped)));
    while (!t.isPaused())
        std::this_thread::yield();
    t.resume();
    ASSERT_TRUE(t.waitIdle(10000));
    EXPECT_FALSE(stopped);
}

TEST(Thread, PauseAndStopRacedNeverHang)
{
    MessageQueue q;
    Thread t(&q, [] {});
    for (int i = 0; i < 10000; ++i) {
        std::atomic<bool> stopped{false};
        ASSERT_TRUE(t.submit(new Pauses(stopped)));
        // Sent without waiting for the pause, so over many rounds it can land before, during or
        // after the job's entry into pause(). A stop that arrives early must not be lost.
        t.stop();
        // The job writes to this round's stopped by reference, so it must be over before the
        // variable goes away.
        ASSERT_TRUE(t.waitIdle(10000)) << "run " << i << " hung";
        EXPECT_TRUE(stopped);
    }
}

}
