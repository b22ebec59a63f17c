// Work that Java threads hand to the user-interface thread.
#include "javabridge/sync.h"

#include <QCoreApplication>
#include <QThread>
#include <memory>
#include <stdexcept>

#include "app/doc/docregistry.h"
#include "platform/core/events.h"

namespace {

// A depth per thread: nested scopes keep it above 0 until the outermost ends, and a scope on the
// worker does not affect other threads.
thread_local int t_batchCallback = 0;

const char kNotDuringBatch[] = "not allowed during batch runs";

// Work with a private done event; the event is set however the message ends, executed or
// purged with its document.
class QMRunWork : public QMsg {
public:
    // Held by both sides through a shared_ptr, since the waiter may return as soon as done is set,
    // while the message is still being destroyed.
    struct Shared {
        ManualResetEvent done{false};
        bool executed = false;
        std::string error;
    };
    QMRunWork(CVelmoraDoc* target, std::function<void()> work, std::shared_ptr<Shared> shared)
        : QMsg(target), work(std::move(work)), shared(std::move(shared))
    {
    }
    ~QMRunWork() override
    {
        if (shared)
            shared->done.Set();
    }
    void execute() override
    {
        // Returning here leaves executed false, which RunOnUi reports as "document is closed". A
        // null target skips the check.
        if (target && !DocRegistry::IsOpen(target))
            return;
        if (shared)
            shared->executed = true;
        try {
            work();
        } catch (const std::exception& e) {
            if (shared)
                shared->error = e.what();
        }
    }

    std::function<void()> work;
    std::shared_ptr<Shared> shared;   // null when nobody waits
};

}  // namespace

namespace Java {

bool OnUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool InBatchCallback() { return t_batchCallback > 0; }
BatchCallbackScope::BatchCallbackScope() { ++t_batchCallback; }
BatchCallbackScope::~BatchCallbackScope() { --t_batchCallback; }

void QMSync::execute()
{
    if (target && !DocRegistry::IsOpen(target)) {
        if (error)
            *error = "document is closed";
        return;
    }
    try {
        work();
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
    }
}

void SendAndWait(QMSync* msg)
{
    // Owns the message until the queue takes it, so a refused message and one run at once are both
    // deleted here.
    std::unique_ptr<QMSync> owned(msg);
    if (InBatchCallback())
        throw std::runtime_error(kNotDuringBatch);
    std::string error;
    msg->error = &error;
    if (OnUiThread()) {
        // The Java side called from inside a call the program made: nothing can wait here.
        msg->execute();
    } else {
        AppQueue().QueueMessage(owned.release());
        PostWakeUp();
        AppQueue().IdleEvent().Wait();
    }
    if (!error.empty())
        throw std::runtime_error(error);
}

void RunOnUi(CVelmoraDoc* target, std::function<void()> work)
{
    // Tested first, because queueing and waiting here would block the very thread that has to run
    // the work. Exceptions then reach the caller directly.
    if (OnUiThread()) {
        work();
        return;
    }
    if (InBatchCallback())
        throw std::runtime_error(kNotDuringBatch);
    auto shared = std::make_shared<QMRunWork::Shared>();
    AppQueue().QueueMessage(new QMRunWork(target, std::move(work), shared));
    PostWakeUp();
    shared->done.Wait();
    if (!shared->executed)
        throw std::runtime_error("document is closed");
    if (!shared->error.empty())
        throw std::runtime_error(shared->error);
}

void PostToUi(CVelmoraDoc* target, std::function<void()> work)
{
    // With no shared state nobody learns the outcome: a failure's text is dropped, and so is work
    // whose document has closed.
    AppQueue().QueueMessage(new QMRunWork(target, std::move(work), nullptr));
    PostWakeUp();
}

}  // namespace Java
