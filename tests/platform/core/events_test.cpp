// Thread events, the idle driver's choice of events and the worker's pause gate.
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "platform/core/events.h"
#include "platform/core/pausegate.h"

namespace {

// One Set has to let both threads through, whether they already block in Wait or only reach it
// afterwards, because the event stays set until Reset.
TEST(ManualResetEvent, ReleasesEveryWaiterUntilReset)
{
    ManualResetEvent e(false);
    EXPECT_FALSE(e.Wait(0));
    std::atomic<int> released{0};
    std::thread a([&] { e.Wait(); ++released; });
    std::thread b([&] { e.Wait(); ++released; });
    e.Set();
    a.join();
    b.join();
    EXPECT_EQ(released, 2);
    // Waiting does not use the signal up here, so a third wait still passes after both threads
    // have taken theirs.
    EXPECT_TRUE(e.Wait(0));
    e.Reset();
    EXPECT_FALSE(e.IsSet());
}

TEST(AutoResetEvent, OneSetReleasesOneWait)
{
    AutoResetEvent e;
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    // The first wait took the signal with it, so a second wait with a zero timeout finds nothing.
    EXPECT_FALSE(e.Wait(0));
}

// A driver whose pass count shows whether an event armed it.
class IdleDriverTest : public testing::Test {
protected:
    void SetUp() override
    {
        w.reset(new QWidget);
        driver.reset(new IdleDriver);
        driver->SetIdleHandler([this](long) {
            ++idlePasses;
            return false;
        });
        // Building the widget and the driver may already have armed a pass; it runs here, before
        // the counter is zeroed, so each test counts only the passes it caused.
        Drain();
        idlePasses = 0;
    }
    // Lets the armed pass (if any) run.
    void Drain()
    {
        // Several rounds, since a handler that returns true asks for further passes; the test with
        // counts 0, 1 and 2 needs three passes out of one Drain.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    std::unique_ptr<QWidget> w;   // made before the driver, so its own events are done
    std::unique_ptr<IdleDriver> driver;
    int idlePasses = 0;
};

TEST_F(IdleDriverTest, MouseMovesAndTimersStartNoPass)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The first mouse event makes the pointing device, which adds an object (an event of its
    // own); the moves after it are plain.
    QCoreApplication::sendEvent(w.get(), &move);
    Drain();
    idlePasses = 0;
    QCoreApplication::sendEvent(w.get(), &move);
    QHoverEvent hover(QEvent::HoverMove, QPointF(5, 5), QPointF(5, 5), QPointF(4, 4));
    QCoreApplication::sendEvent(w.get(), &hover);
    QTimerEvent tick(12345);
    QCoreApplication::sendEvent(w.get(), &tick);
    // sendEvent delivers before it returns, so the armed state can be read here without running
    // the event loop.
    EXPECT_FALSE(driver->IsArmed());
    Drain();
    EXPECT_EQ(idlePasses, 0);
}

TEST_F(IdleDriverTest, APostedWakeUpStartsAPassAndOtherEventsDoToo)
{
    PostWakeUp();
    Drain();
    EXPECT_EQ(idlePasses, 1);
    QEvent user(QEvent::User);
    QCoreApplication::sendEvent(w.get(), &user);
    EXPECT_TRUE(driver->IsArmed());
    Drain();
    EXPECT_EQ(idlePasses, 2);
}

TEST_F(IdleDriverTest, AWakeUpFromAnotherThreadIsCoalescedIntoOnePass)
{
    std::thread t([] {
        for (int i = 0; i < 10; ++i)
            PostWakeUp();
    });
    // Joining first puts all ten posts ahead of the first processing round; with the thread still
    // running, a late post could start a second pass.
    t.join();
    Drain();
    EXPECT_EQ(idlePasses, 1);
}

TEST_F(IdleDriverTest, AnIdleHandlerAskingForMoreRunsAgainWithTheNextCount)
{
    std::vector<long> counts;
    driver->SetIdleHandler([&](long c) {
        counts.push_back(c);
        // Counts 0 and 1 ask for another pass and 2 ends the run.
        return c < 2;
    });
    PostWakeUp();
    Drain();
    EXPECT_EQ(counts, (std::vector<long>{0, 1, 2}));
}

TEST_F(IdleDriverTest, NoPassRunsWhileAModalDialogIsOpen)
{
    QDialog dialog;
    // Stays at -1 if the timer never fires, so the comparison with 0 cannot pass by accident.
    int passesInside = -1;
    // The timer needs an event loop to fire, so this body runs inside exec, while the dialog is
    // modal.
    QTimer::singleShot(0, &dialog, [&] {
        idlePasses = 0;
        PostWakeUp();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        passesInside = idlePasses;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(passesInside, 0);
    Drain();
    EXPECT_GE(idlePasses, 1) << "the pass comes after the dialog closes";
}

TEST_F(IdleDriverTest, EventsSentByThePassItselfStartNoFurtherPass)
{
    driver->SetIdleHandler([&](long) {
        ++idlePasses;
        // This event would arm the driver if it came from outside the handler; if it did so here,
        // each pass would start the next one without end.
        QEvent e(QEvent::User);
        QCoreApplication::sendEvent(w.get(), &e);
        return false;
    });
    PostWakeUp();
    Drain();
    EXPECT_EQ(idlePasses, 1);
}

TEST(PauseGate, AStopBeforeOrDuringThePauseOpensIt)
{
    PauseGate before;
    before.RequestStop();
    EXPECT_TRUE(before.Pause()) << "a stop asked before the pause lets it pass at once";

    PauseGate during;
    std::thread t([&] { EXPECT_TRUE(during.Pause()); });
    // The stop must come only once the thread is inside Pause, otherwise this would repeat the
    // case above.
    while (!during.IsPaused())
        std::this_thread::yield();
    during.RequestStop();
    t.join();

    PauseGate resumed;
    std::thread r([&] { EXPECT_FALSE(resumed.Pause()); });
    while (!resumed.IsPaused())
        std::this_thread::yield();
    resumed.Resume();
    r.join();
}

TEST(PauseGate, ResetForgetsTheStopAndAnEarlyResume)
{
    PauseGate g;
    g.RequestStop();
    g.Reset();
    g.Resume();
    EXPECT_FALSE(g.Pause()) << "a resume before the pause lets it pass";
    g.Resume();
    // Reset has to drop the unused resume as well, or the thread below would pass at once with
    // false.
    g.Reset();
    std::thread t([&] { EXPECT_TRUE(g.Pause()); });
    while (!g.IsPaused())
        std::this_thread::yield();
    g.RequestStop();
    t.join();
}

TEST(PauseGate, PauseAndStopRacedNeverHang)
{
    // Either side may win a round, so the stop lands before, during or just at the start of the
    // pause. A lost wake-up would leave join blocked for good.
    for (int i = 0; i < 10000; ++i) {
        PauseGate g;
        std::thread worker([&] { g.Pause(); });
        g.RequestStop();
        worker.join();
    }
}

}
