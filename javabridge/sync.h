// Work that Java threads hand to the user-interface thread: posted, sent and waited for until
// the queue is worked off and the worker is idle (Java::QMSync), or run there with the caller
// waiting for that work alone.
#pragma once

#include <functional>
#include <string>

#include "app/core/msgqueue.h"

namespace Java {

// Whether the calling thread is the user-interface thread.
bool OnUiThread();

// A message whose sender waits on the queue-idle event; the work's failure text goes back to it.
class QMSync : public QMsg {
public:
    explicit QMSync(CVelmoraDoc* target) : QMsg(target) {}
    // ORDER VIRTUAL: execute (not overridden by the subclasses), destructor, work.
    void execute() final;
    virtual void work() = 0;

    std::string* error = nullptr;
};

// Queues the message, wakes the user-interface thread and waits until the queue is empty and
// the worker idle; a failure of the work is thrown here as runtime_error with its text. On the
// user-interface thread the work runs at once; from a batch run's callback on the worker it is
// refused ("not allowed during batch runs").
void SendAndWait(QMSync* msg);

// Runs work on the user-interface thread (at once when called there) and waits for it alone;
// its failure is thrown here. A document closed before the work ran gives "document is closed".
void RunOnUi(CVelmoraDoc* target, std::function<void()> work);
// Queues work for the user-interface thread and wakes it, without waiting.
void PostToUi(CVelmoraDoc* target, std::function<void()> work);

// Set on the worker while a batch run's callback runs in Java.
bool InBatchCallback();
class BatchCallbackScope {
public:
    BatchCallbackScope();
    ~BatchCallbackScope();
};

}  // namespace Java
