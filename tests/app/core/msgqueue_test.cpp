// The message queue: order, nesting, purging, the queue-idle event, failing messages.
#include <QCoreApplication>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/core/msgqueue.h"
#include "app/core/thread.h"
#include "platform/core/events.h"
#include "platform/core/msgbox.h"

namespace {

// Messages append their tag to a shared log when executed or destroyed.
struct Log {
    std::mutex lock;
    std::vector<std::string> executed;
    std::vector<std::string> destroyed;
    void Executed(const std::string& t)
    {
        std::lock_guard<std::mutex> g(lock);
        executed.push_back(t);
    }
};

// Logs its tag when it runs and again when it is destroyed, so a purged message shows only in
// destroyed and one that ran shows in both. The tag is logged before the work runs, so a message
// that throws still counts as executed. The log must outlive the message, because the destructor
// writes to it.
class Tagged : public QMsg {
public:
    Tagged(Log& log, std::string tag, CVelmoraDoc* target = nullptr, std::function<void()> work = nullptr)
        : QMsg(target), log(log), tag(std::move(tag)), work(std::move(work)) {}
    void execute() override
    {
        log.Executed(tag);
        if (work)
            work();
    }
    ~Tagged() override { log.destroyed.push_back(tag); }
    Log& log;
    std::string tag;
    std::function<void()> work;
};

// Gives up to four distinct pointers, for n from 0 to 3, to tell documents apart. There is no
// document behind them, so they may be compared but not dereferenced.
CVelmoraDoc* Doc(int n)
{
    static int docs[4];
    return reinterpret_cast<CVelmoraDoc*>(&docs[n]);
}

// While it lives, message boxes are recorded and answered with IDOK; its destructor puts the
// previous handler back. The handler holds a pointer to this object, so the object must not be
// copied or moved.
struct RecordedBoxes {
    explicit RecordedBoxes(std::function<void()> inside = nullptr)
    {
        previous = SetMessageBoxHandler([this, inside](const std::string& text, unsigned) {
            // The text is recorded before the callback runs, so it is kept whatever the callback
            // does.
            texts.push_back(text);
            if (inside)
                inside();
            return IDOK;
        });
    }
    ~RecordedBoxes() { SetMessageBoxHandler(previous); }
    MessageBoxHandler previous;
    std::vector<std::string> texts;
};

TEST(MessageQueue, MessagesFromTwoThreadsRunInTheOrderTheyTookTheLock)
{
    MessageQueue q;
    Log log;
    // Each sender tags its messages with a sequence number taken under a lock of its own that
    // it holds while queuing, so that the taking order is known.
    std::mutex order;
    std::vector<std::string> queuedOrder;
    auto sender = [&](char who) {
        for (int i = 0; i < 200; ++i) {
            std::lock_guard<std::mutex> g(order);
            const std::string tag = std::string(1, who) + std::to_string(i);
            queuedOrder.push_back(tag);
            q.QueueMessage(new Tagged(log, tag));
        }
    };
    std::thread a(sender, 'a'), b(sender, 'b');
    a.join();
    b.join();
    EXPECT_EQ(q.Count(), 400);
    // Both senders have been joined, so everything runs here on the test's own thread, in the
    // order queued.
    q.DispatchMessages();
    EXPECT_EQ(log.executed, queuedOrder);
    EXPECT_EQ(log.destroyed, queuedOrder);
    EXPECT_EQ(q.Count(), 0);
}

TEST(MessageQueue, AMessageShowingABoxLeavesThoseBehindItForAfter)
{
    MessageQueue q;
    Log log;
    std::vector<std::string> runBeforeBoxClosed;
    // The box's own loop drains the queue again, as a nested message loop would.
    RecordedBoxes boxes([&] {
        // This call comes while the outer DispatchMessages is still inside the error message. It
        // has to return without running anything, which the copy of the log then shows.
        q.DispatchMessages();
        runBeforeBoxClosed = log.executed;
    });
    q.QueueErrorMessage(nullptr, "first failed");
    q.QueueMessage(new Tagged(log, "behind"));
    q.DispatchMessages();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"first failed"}));
    EXPECT_TRUE(runBeforeBoxClosed.empty());
    // The outer loop picks up the waiting message once the box has closed.
    EXPECT_EQ(log.executed, (std::vector<std::string>{"behind"}));
}

TEST(MessageQueue, MessagesQueuedWhileDispatchingRunInTheSameLoop)
{
    MessageQueue q;
    Log log;
    // When "1" runs, "2" is already waiting, so "3" lands behind it. One DispatchMessages call has
    // to run all three, as it goes on until the queue is empty.
    q.QueueMessage(new Tagged(log, "1", nullptr, [&] { q.QueueMessage(new Tagged(log, "3")); }));
    q.QueueMessage(new Tagged(log, "2"));
    q.DispatchMessages();
    EXPECT_EQ(log.executed, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(MessageQueue, APurgeDestroysOneDocumentsMessagesAndKeepsTheRestInOrder)
{
    MessageQueue q;
    Log log;
    // The document's two messages are set apart by others, so the purge has to take them from the
    // front and the middle without disturbing the order of the rest.
    q.QueueMessage(new Tagged(log, "save1", Doc(1)));
    q.QueueMessage(new Tagged(log, "other", Doc(2)));
    q.QueueMessage(new Tagged(log, "null1"));
    q.QueueMessage(new Tagged(log, "commit1", Doc(1)));
    q.QueueMessage(new Tagged(log, "null2"));
    q.PurgeMessages(Doc(1));
    // Purged messages are destroyed without being executed.
    EXPECT_EQ(log.destroyed, (std::vector<std::string>{"save1", "commit1"}));
    EXPECT_TRUE(log.executed.empty());
    EXPECT_EQ(q.Count(), 3);
    // Two of the queued messages have a null target, so a plain comparison of pointers would have
    // removed them.
    q.PurgeMessages(nullptr);
    EXPECT_EQ(q.Count(), 3) << "a null document purges nothing";
    q.DispatchMessages();
    EXPECT_EQ(log.executed, (std::vector<std::string>{"other", "null1", "null2"}));
}

TEST(MessageQueue, AfterAThrowingMessageTheNextOneRuns)
{
    MessageQueue q;
    Log log;
    RecordedBoxes boxes;
    // The queue catches the exception, shows its text in a box and still destroys the message
    // before going on.
    q.QueueMessage(new Tagged(log, "throws", nullptr, [] { throw std::runtime_error("type mismatch"); }));
    q.QueueMessage(new Tagged(log, "next"));
    q.DispatchMessages();
    EXPECT_EQ(log.executed, (std::vector<std::string>{"throws", "next"}));
    EXPECT_EQ(log.destroyed, (std::vector<std::string>{"throws", "next"}));
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"type mismatch"}));
    // The flag has to be cleared after the exception too; if it stayed set, later calls would be
    // taken for nested ones and the queue would stop draining.
    EXPECT_FALSE(q.IsDispatching());
    q.QueueMessage(new Tagged(log, "later"));
    q.DispatchMessages();
    EXPECT_EQ(log.executed.back(), "later") << "the queue drains again";
}

// A process that runs until released.
class Held : public Process {
public:
    explicit Held(ManualResetEvent& release) : release(release) {}
    void run() override { release.Wait(); }
    ManualResetEvent& release;
};

TEST(MessageQueue, TheIdleEventWaitsForAnEmptyQueueAndAnIdleWorker)
{
    MessageQueue q;
    Log log;
    EXPECT_TRUE(q.IdleEvent().IsSet()) << "set at creation";
    // The empty wake-up function keeps the worker from prompting a drain, so only the calls made
    // by this test run messages.
    Thread worker(&q, [] {});
    ManualResetEvent release(false);
    ASSERT_TRUE(worker.submit(new Held(release)));
    // Queuing a message clears the event that was set at creation.
    q.QueueMessage(new Tagged(log, "m"));
    EXPECT_FALSE(q.IdleEvent().IsSet());

    // A waiter as a Java thread would be.
    std::atomic<bool> released{false};
    std::thread waiter([&] {
        q.IdleEvent().Wait();
        released = true;
    });
    // OnIdle still runs the queued message "m", but gives false and leaves the event unset because
    // the worker is busy.
    EXPECT_FALSE(q.OnIdle(&worker)) << "the worker has a job";
    EXPECT_EQ(log.executed.size(), 1u);
    // The limit lets the test go on, since the event is not expected to be set here.
    EXPECT_FALSE(q.IdleEvent().Wait(50));
    EXPECT_FALSE(released);

    release.Set();
    ASSERT_TRUE(worker.waitIdle(10000));
    q.QueueMessage(new Tagged(log, "last"));
    // The worker is idle by now, but the waiting message is enough to keep the event unset. This
    // call does not run the message.
    q.SetIdleIfEmpty();
    EXPECT_FALSE(q.IdleEvent().IsSet()) << "a message is still queued";
    // Both conditions hold once "last" has run, so the event is set and the waiting thread can
    // finish; otherwise the join would not return.
    EXPECT_TRUE(q.OnIdle(&worker));
    waiter.join();
    EXPECT_TRUE(released);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"m", "last"}));
}

// Queues one message from the worker, as a finished run does.
class Reports : public Process {
public:
    Reports(MessageQueue& q, Log& log) : q(q), log(log) {}
    // Runs on the worker's thread, where the message is only queued; it is executed later by
    // whoever drains the queue.
    void run() override { q.QueueMessage(new Tagged(log, "from worker")); }
    MessageQueue& q;
    Log& log;
};

TEST(MessageQueue, TheWorkersWakeUpDrainsTheQueueOnTheIdlePass)
{
    MessageQueue q;
    Log log;
    IdleDriver driver;
    Thread worker(&q);   // wakes the user-interface thread with the posted event
    bool workerIdle = false;
    driver.SetIdleHandler([&](long) {
        workerIdle = q.OnIdle(&worker);
        return false;
    });
    // A few turns of the event loop use up what is pending from the start, so that the later idle
    // pass comes from the worker's wake-up.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(worker.submit(new Reports(q, log)));
    ASSERT_TRUE(worker.waitIdle(10000));
    // The worker has finished, yet nothing has run: the message waits until this thread processes
    // its events.
    EXPECT_TRUE(log.executed.empty());
    // The limit of five turns makes a lost wake-up fail the check below instead of hanging the
    // test.
    for (int i = 0; i < 5 && log.executed.empty(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(log.executed, (std::vector<std::string>{"from worker"}));
    EXPECT_TRUE(workerIdle);
    EXPECT_TRUE(q.IdleEvent().IsSet());
}

}
