// The application's message queue: work for the user-interface thread, queued from any thread
// and executed in queue order on the idle pass.
#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <string>

#include "platform/core/events.h"

class CVelmoraDoc;
class Thread;

// A queued message: its target document (null for none), execute, then the destructor.
class QMsg {
public:
    explicit QMsg(CVelmoraDoc* target = nullptr) : target(target) {}
    QMsg(const QMsg&) = delete;
    QMsg& operator=(const QMsg&) = delete;
    // ORDER VIRTUAL: execute, destructor.
    virtual void execute() = 0;
    virtual ~QMsg();

    CVelmoraDoc* target;
};

// An exception's text, shown in the message box with an OK button.
class QMErrorMsg : public QMsg {
public:
    QMErrorMsg(CVelmoraDoc* target, const std::string& text) : QMsg(target), text(text) {}
    void execute() override;

    std::string text;
};

class MessageQueue {
public:
    MessageQueue();
    ~MessageQueue();   // leaves queued messages as they are, unexecuted

    // Any thread. Appends the message (the queue owns it from now on) and resets the
    // queue-idle event inside the lock. Does not wake the user-interface thread.
    void QueueMessage(QMsg* msg);
    // Any thread: a QMErrorMsg with that target and text.
    void QueueErrorMessage(CVelmoraDoc* target, const std::string& text);

    // User-interface thread. Executes and destroys the queued messages in order, each outside
    // the lock, including those queued meanwhile; a nested call returns at once. An exception
    // escaping a message's execute is shown as a QMErrorMsg would show it, the message is
    // destroyed and the next one runs.
    void DispatchMessages();
    // User-interface thread. Destroys, unexecuted, every queued message for that document;
    // the others keep their order. A null document purges nothing.
    void PurgeMessages(CVelmoraDoc* doc);

    // The queue part of the idle handler: dispatch, then, when the worker has no job (or there
    // is no worker), set the queue-idle event if the queue (checked under the lock) is empty.
    // Returns whether the worker has no job, when the caller ends the running state.
    bool OnIdle(const Thread* worker);
    // Sets the queue-idle event when the queue, checked under the lock, is empty.
    void SetIdleIfEmpty();

    // Manual reset, set at creation.
    ManualResetEvent& IdleEvent() { return idleEvent; }
    int Count() const;
    bool IsDispatching() const { return dispatching; }

private:
    mutable std::mutex lock;
    std::list<QMsg*> pending;
    int count = 0;
    bool dispatching = false;
    ManualResetEvent idleEvent{true};
};

// The application's queue (never destroyed, so nothing runs at exit).
MessageQueue& AppQueue();

// Runs work; an exception it lets out comes back as false with its text in failure ("unknown
// error" when it has none). The queue and the worker report such failures as error messages.
bool RunReportingFailure(const std::function<void()>& work, std::string& failure);
