// Work handed from other threads to the user-interface thread: the waiting sender is released
// however the message ends, and a refusal in a batch callback. No virtual machine is needed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "app/doc/velmoradoc.h"
#include "javabridge/sync.h"

namespace {

// Pumps the queue as the idle pass does until the condition holds.
bool Drain(const std::function<bool()>& done, int ms = 5000)
{
    // The thread that calls Drain plays the user-interface thread, so queued work runs here. The
    // condition is tested before the clock, so one that already holds returns true without
    // dispatching anything.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
        AppQueue().DispatchMessages();
        AppQueue().SetIdleIfEmpty();
    }
    return true;
}

class Work : public Java::QMSync {
public:
    // The initializer's inner fn is the parameter, which hides the member of the same name; the
    // member is what work() calls later.
    Work(CVelmoraDoc* doc, std::function<void()> fn) : QMSync(doc), fn(std::move(fn)) {}
    void work() override { fn(); }
    std::function<void()> fn;
};

}  // namespace

TEST(SyncTest, WorkRunsOnTheUserInterfaceThreadAndItsFailureReachesTheSender)
{
    CVelmoraDoc doc;
    std::atomic<bool> done{false};
    std::string error;
    std::thread::id ranOn;
    // The sender blocks inside RunOnUi until this thread has handled its message. Drain must
    // therefore come before join: joining first would leave both threads waiting for each other.
    std::thread sender([&] {
        try {
            Java::RunOnUi(&doc, [&] {
                ranOn = std::this_thread::get_id();
                throw std::runtime_error("symbol not found");
            });
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // Set after the try block, so it is reached whether RunOnUi returns or throws the expected
        // runtime_error.
        done = true;
    });
    EXPECT_TRUE(Drain([&] { return done.load(); }));
    sender.join();
    // A default-constructed id belongs to no thread, so this also fails if the work never ran.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(error, "symbol not found");
}

TEST(SyncTest, APurgedMessageReleasesItsWaiter)
{
    auto doc = std::make_unique<CVelmoraDoc>();
    std::atomic<bool> done{false};
    std::atomic<bool> ran{false};
    std::string error;
    std::thread sender([&] {
        try {
            Java::RunOnUi(doc.get(), [&] { ran = true; });
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        done = true;
    });
    // The document closes before the user-interface thread reaches the message.
    QElapsedTimer t;
    t.start();
    // The purge has something to release only once the message is queued. This loop yields without
    // dispatching, so the work cannot run here by accident.
    while (AppQueue().Count() == 0 && t.elapsed() < 5000)
        std::this_thread::yield();
    // The document's address selects the messages to drop, so the purge comes while the document
    // still exists.
    AppQueue().PurgeMessages(doc.get());
    doc.reset();
    EXPECT_TRUE(Drain([&] { return done.load(); }));
    sender.join();
    EXPECT_FALSE(ran);
    EXPECT_EQ(error, "document is closed");
}

TEST(SyncTest, ASentMessageForADocumentClosedMeanwhileIsNotExecuted)
{
    auto doc = std::make_unique<CVelmoraDoc>();
    // The sender gets a plain pointer copied beforehand and so never reads the unique_ptr that
    // this thread resets.
    CVelmoraDoc* address = doc.get();
    std::atomic<bool> done{false};
    std::atomic<bool> ran{false};
    std::string error;
    std::thread sender([&] {
        try {
            Java::SendAndWait(new Work(address, [&] { ran = true; }));
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (AppQueue().Count() == 0 && t.elapsed() < 5000)
        std::this_thread::yield();
    // Gone without a purge (as between the purge and the end of the destructor): the message
    // finds the document closed.
    doc.reset();
    // The message is still queued, so this dispatch reaches it with its document already gone; the
    // waiter must be released without work() being called.
    EXPECT_TRUE(Drain([&] { return done.load(); }));
    sender.join();
    EXPECT_FALSE(ran);
    EXPECT_EQ(error, "document is closed");
}

TEST(SyncTest, OnTheUserInterfaceThreadTheWorkRunsAtOnce)
{
    CVelmoraDoc doc;
    bool ran = false;
    // There is no Drain here: this thread is the one that would serve the queue, so waiting for
    // itself would never end. The flag must already be set when the call returns.
    Java::SendAndWait(new Work(&doc, [&] { ran = true; }));
    EXPECT_TRUE(ran);
    ran = false;
    Java::RunOnUi(&doc, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(AppQueue().Count(), 0);
}

TEST(SyncTest, ABatchCallbackMayNotWaitForTheUserInterfaceThread)
{
    CVelmoraDoc doc;
    std::string sent, run;
    std::thread worker([&] {
        // The scope lasts to the end of the lambda and so covers both calls below.
        Java::BatchCallbackScope scope;
        try {
            Java::SendAndWait(new Work(&doc, [] {}));
        } catch (const std::runtime_error& e) {
            sent = e.what();
        }
        try {
            Java::RunOnUi(&doc, [] {});
        } catch (const std::runtime_error& e) {
            run = e.what();
        }
    });
    // Joined without pumping: the refusal has to come without this thread's help, and a call that
    // queued its work and waited would hang here.
    worker.join();
    EXPECT_EQ(sent, "not allowed during batch runs");
    EXPECT_EQ(run, "not allowed during batch runs");
    EXPECT_EQ(AppQueue().Count(), 0);
}
