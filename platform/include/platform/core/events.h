// Events for threads (manual- and auto-reset), the wake-up of the user-interface thread, and
// the idle driver that runs the idle pass when the event loop has handled its events.
#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>

// A manual-reset event: stays set until reset; every waiter is released while it is set.
class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet);
    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until set; ms < 0 waits without limit. True when set, false after the time-out.
    bool Wait(int ms = -1) const;

private:
    mutable std::mutex lock;
    mutable std::condition_variable cv;
    bool set;
};

// An auto-reset event: Set releases one waiter (or the next one to wait) and clears itself.
class AutoResetEvent {
public:
    explicit AutoResetEvent(bool initiallySet = false);
    void Set();
    bool Wait(int ms = -1);

private:
    std::mutex lock;
    std::condition_variable cv;
    bool set;
};

// Runs the idle pass of the user-interface thread. An application-wide event filter arms a
// coalesced zero-time timer for every event but mouse moves, hover moves and timers; when it
// fires, and no modal dialog is open, the update handler runs, then the idle handler with the
// idle count (0 first). While the idle handler asks for more (returns true) it runs again
// with the next count after pending events are handled; a handled event starts over at 0.
// Create it on the user-interface thread after the application object.
class IdleDriver : public QObject {
public:
    IdleDriver();
    ~IdleDriver() override;

    void SetUpdateHandler(std::function<void()> handler);
    void SetIdleHandler(std::function<bool(long count)> handler);
    // Whether an idle pass is due (for tests).
    bool IsArmed() const { return timerId != 0; }
    // How many idle passes have run.
    long PassCount() const { return passes; }

    // The driver on the user-interface thread, or null before one is created.
    static IdleDriver* Instance();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Arm();
    void RunPass();

    std::function<void()> update;
    std::function<bool(long)> idle;
    int timerId = 0;
    long count = 0;
    long passes = 0;
    bool inPass = false;
};

// The event type of the wake-up.
int WakeUpEventType();
// Posts the wake-up to the user-interface thread (from any thread): it has no handler of its
// own and only starts the idle pass. Nothing happens before an IdleDriver exists.
void PostWakeUp();
