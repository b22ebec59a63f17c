// Thread events, the wake-up event and the idle driver.
#include "platform/core/events.h"

#include <QGuiApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>
#include <atomic>
#include <chrono>

// Provides two mutex-and-condition events and a driver that runs handlers when the Qt event loop
// falls idle. A manual event stays set until Reset, while a successful wait on an automatic one
// clears it. The driver filters the application's events: one that counts as activity arms a zero
// timer, whose event runs a pass, and passes repeat while the idle handler asks for more.
// PostWakeUp reaches the current driver through an atomic pointer.
ManualResetEvent::ManualResetEvent(bool initiallySet) : set(initiallySet) {}

void ManualResetEvent::Set()
{
    std::lock_guard<std::mutex> g(lock);
    set = true;
    cv.notify_all();
}

void ManualResetEvent::Reset()
{
    std::lock_guard<std::mutex> g(lock);
    set = false;
}

bool ManualResetEvent::IsSet() const
{
    std::lock_guard<std::mutex> g(lock);
    return set;
}

// A negative ms waits without limit and 0 only checks the state. The predicate covers spurious
// wake-ups and a Set that came before the wait.
bool ManualResetEvent::Wait(int ms) const
{
    std::unique_lock<std::mutex> g(lock);
    if (ms < 0) {
        cv.wait(g, [this] { return set; });
        return true;
    }
    return cv.wait_for(g, std::chrono::milliseconds(ms), [this] { return set; });
}

AutoResetEvent::AutoResetEvent(bool initiallySet) : set(initiallySet) {}

void AutoResetEvent::Set()
{
    std::lock_guard<std::mutex> g(lock);
    set = true;
    cv.notify_one();
}

// The flag is tested and cleared under one lock, so one Set releases one waiter. Several Sets
// before a wait still count as one.
bool AutoResetEvent::Wait(int ms)
{
    std::unique_lock<std::mutex> g(lock);
    if (ms < 0)
        cv.wait(g, [this] { return set; });
    else if (!cv.wait_for(g, std::chrono::milliseconds(ms), [this] { return set; }))
        return false;
    set = false;
    return true;
}

namespace {

std::atomic<IdleDriver*> driver{nullptr};

int RegisteredWakeUp()
{
    static const int type = QEvent::registerEventType();
    return type;
}

bool StartsIdle(QEvent::Type t)
{
    // The driver's own timer event passes through the filter first. If it counted as activity,
    // count would return to 0 before each pass and never advance.
    switch (t) {
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Timer:
    case QEvent::ZeroTimerEvent:
        return false;
    default:
        return true;
    }
}

}

int WakeUpEventType() { return RegisteredWakeUp(); }

void PostWakeUp()
{
    if (IdleDriver* d = driver.load())
        QCoreApplication::postEvent(d, new QEvent(static_cast<QEvent::Type>(RegisteredWakeUp())));
}

IdleDriver::IdleDriver()
{
    RegisteredWakeUp();
    // The event type is registered first, so it exists before PostWakeUp can find this driver.
    driver.store(this);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    Arm();   // the first pass after start-up
}

IdleDriver::~IdleDriver()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    IdleDriver* self = this;
    // Clears the pointer only if it still names this object; a driver created later stays
    // registered.
    driver.compare_exchange_strong(self, nullptr);
}

IdleDriver* IdleDriver::Instance() { return driver.load(); }

void IdleDriver::SetUpdateHandler(std::function<void()> handler) { update = std::move(handler); }
void IdleDriver::SetIdleHandler(std::function<bool(long)> handler) { idle = std::move(handler); }

void IdleDriver::Arm()
{
    if (!timerId)
        timerId = startTimer(0);
}

bool IdleDriver::eventFilter(QObject* watched, QEvent* e)
{
    // Events that the idle pass itself causes (sent while it runs) do not start another pass.
    if (!inPass && StartsIdle(e->type())) {
        count = 0;
        Arm();
    }
    return false;
}

bool IdleDriver::event(QEvent* e)
{
    if (e->type() == QEvent::Timer && static_cast<QTimerEvent*>(e)->timerId() == timerId) {
        // The timer serves for one pass. Clearing timerId before RunPass lets Arm start a new
        // timer from inside it.
        killTimer(timerId);
        timerId = 0;
        RunPass();
        return true;
    }
    // Nothing is left to do here, because the filter saw this event first and armed the pass.
    if (e->type() == RegisteredWakeUp())
        return true;
    return QObject::event(e);
}

void IdleDriver::RunPass()
{
    // A modal dialog runs its own loop; the pass comes again with the events after it closes.
    if (QGuiApplication::modalWindow() || inPass)
        return;
    inPass = true;
    ++passes;
    bool more = false;
    try {
        if (count == 0 && update)
            update();
        if (idle)
            more = idle(count);
    } catch (...) {
        inPass = false;
        throw;
    }
    inPass = false;
    if (more) {
        ++count;
        Arm();
    }
}
