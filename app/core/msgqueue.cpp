// The application's message queue.
#include "app/core/msgqueue.h"

#include <exception>

#include "app/core/thread.h"
#include "platform/core/msgbox.h"

QMsg::~QMsg() = default;

void QMErrorMsg::execute() { AppMessageBox(text, MB_OK); }

MessageQueue::MessageQueue() = default;
MessageQueue::~MessageQueue() = default;

// Takes ownership: the message is deleted after it has run or when it is purged. The event is
// reset under the same lock that SetIdleIfEmpty takes, so the queue cannot be marked idle between
// the push and the reset.
void MessageQueue::QueueMessage(QMsg* msg)
{
    if (!msg)
        return;
    std::lock_guard<std::mutex> g(lock);
    pending.push_back(msg);
    ++count;
    idleEvent.Reset();
}

void MessageQueue::QueueErrorMessage(CVelmoraDoc* target, const std::string& text)
{
    QueueMessage(new QMErrorMsg(target, text));
}

void MessageQueue::DispatchMessages()
{
    // A message whose execute() leads back here returns at once, and the outer loop takes what is
    // left. The flag is not under the lock, so dispatching belongs on one thread.
    if (dispatching)
        return;
    dispatching = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{dispatching};
    for (;;) {
        QMsg* msg = nullptr;
        {
            // The lock covers only the removal. Holding it during execute() would deadlock a
            // message that queues another.
            std::lock_guard<std::mutex> g(lock);
            if (count) {
                msg = pending.front();
                pending.pop_front();
                --count;
            }
        }
        if (!msg)
            break;
        // A failing message is reported as an error message would be, and the queue goes on.
        std::string failure;
        const bool failed = !RunReportingFailure([msg] { msg->execute(); }, failure);
        delete msg;
        if (failed) {
            try {
                QMErrorMsg(nullptr, failure).execute();
            } catch (...) {
            }
        }
    }
}

bool RunReportingFailure(const std::function<void()>& work, std::string& failure)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    return false;
}

// Removes only waiting messages; one already running has left the list. Messages without a target
// stay.
void MessageQueue::PurgeMessages(CVelmoraDoc* doc)
{
    if (!doc)
        return;
    std::lock_guard<std::mutex> g(lock);
    for (auto it = pending.begin(); it != pending.end();) {
        if ((*it)->target == doc) {
            delete *it;
            it = pending.erase(it);
            --count;
        } else {
            ++it;
        }
    }
}

void MessageQueue::SetIdleIfEmpty()
{
    std::lock_guard<std::mutex> g(lock);
    if (count == 0)
        idleEvent.Set();
}

// Dispatches first, then checks the worker. SetIdleIfEmpty counts again, so a message that arrived
// in between keeps the event reset.
bool MessageQueue::OnIdle(const Thread* worker)
{
    DispatchMessages();
    if (worker && !worker->isIdle())
        return false;
    SetIdleIfEmpty();
    return true;
}

int MessageQueue::Count() const
{
    std::lock_guard<std::mutex> g(lock);
    return count;
}

MessageQueue& AppQueue()
{
    // Allocated and not deleted, so it can still be used while static objects are destroyed at
    // exit.
    static MessageQueue* queue = new MessageQueue;
    return *queue;
}
