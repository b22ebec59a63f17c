// The run progress dialog: its controls, solver mode, the timer's updates, Stop, and the pause
// after a converged fit through the worker's gate.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "app/core/msgqueue.h"
#include "app/run/rundoc.h"
#include "app/core/thread.h"
#include "platform/core/events.h"
#include "platform/widgets/msgbox.h"
#include "ui/run/rundialog.h"

namespace {

// A document without graph windows.
class NoWindows : public RunWindows {
public:
    bool PrepareTimeRun() override { return false; }
    void MarkOutputVariables(const ParamDefault*) override {}
    void EnableRunControls(bool, const ParamDefault*) override {}
    void ShowRun(Run*) override {}
    void DropShownRuns() override {}
    int HighestKeptRunNumber(const ParamDefault*) const override { return 0; }
    void CommitRuns(const std::vector<RCPtr<Run>>&) override {}
    void ReplaceLastRun(const RCPtr<Run>&) override {}
    Run* LastRun() const override { return nullptr; }
};

// Only the title carries content: the dialog builds its caption from it, "Running Model1..." in
// the first test. The other members answer for a document with no model, no windows and nothing
// compiled.
class TitleDoc : public RunDocument {
public:
    model* GetModel() override { return nullptr; }
    const std::string& GetTitle() const override { return title; }
    void SetModifiedFlag(bool) override {}
    bool EnsureCompiled(bool) override { return false; }
    const std::vector<ParamDefault>& ParameterDefaults() const override { return none; }
    CVelmoraDoc* QueueTarget() override { return reinterpret_cast<CVelmoraDoc*>(this); }
    RunWindows& OutputWindows() override { return windows; }
    CDocWindows* Windows() const override { return nullptr; }
    void SetRunning(bool) override {}
    bool GetSeries(symbol*, SeriesSpec&, bool&) override { return false; }
    void SetSeries(symbol*, const SeriesSpec&, bool) override {}
    bool HasCurrentSeries() const override { return false; }
    symbol* CurrentSeriesParameter() const override { return nullptr; }
    int GetBatchMode() override { return 0; }

    std::string title = "Model1";
    std::vector<ParamDefault> none;
    NoWindows windows;
};

// Reports a fixed progress, or pauses through the dialog, until released.
class HeldProcess : public Process {
public:
    // Keeps a reference to the event, not a copy, so the event must outlive the job. A test that
    // uses a local event has to set it and wait for the worker to be idle before leaving its
    // scope.
    HeldProcess(ManualResetEvent& release, bool pause) : release(release), pause(pause) {}
    void run() override
    {
        // done() holds the worker inside this call until the dialog's button is pressed. The abort
        // flag is read right after, so abortSeen records what the press left behind.
        if (pause) {
            AppRunContext().dialog->done();
            abortSeen = thread->abortFlag();
        }
        // Keeps the worker busy while a test looks at the dialog. The job never looks at the abort
        // flag here, so stopping the worker does not end it; only setting the event does.
        release.Wait();
    }
    // Halfway in the bar's range of 0 to 1000, so the bar should show 500 unscaled.
    int progress() override { return 500; }
    ManualResetEvent& release;
    bool pause;
    // Static because the tests keep no pointer to the job they submit, and atomic because the
    // worker writes it while the test's thread reads it.
    static std::atomic<bool> abortSeen;
};
std::atomic<bool> HeldProcess::abortSeen{false};

class Counted : public QMsg {
public:
    explicit Counted(int& n) : n(n) {}
    void execute() override { ++n; }
    int& n;
};

class RunDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No box may open: a queued error would otherwise wait for a click.
        previous = SetMessageBoxHandler([](const std::string& text, unsigned) {
            // The test fails but the call still returns IDOK, so the code that asked goes on
            // instead of blocking.
            ADD_FAILURE() << "message box: " << text;
            return int(IDOK);
        });
        worker.reset(new Thread(&AppQueue(), [] {}));
        // The context takes the bare worker pointer, so the worker is made first and, in TearDown,
        // destroyed only after the context is removed.
        InstallRunContext(worker.get(), nullptr);
        dialog = static_cast<RunDialog*>(AppRunContext().dialog);
    }
    void TearDown() override
    {
        // The order matters. A held job must be released before waitIdle, or the wait would not
        // end. Messages still queued are dispatched while the failing box handler is installed, so
        // a late error is reported too.
        release.Set();
        worker->stop();
        worker->waitIdle();
        RemoveRunContext();
        worker.reset();
        AppQueue().DispatchMessages();
        SetMessageBoxHandler(previous);
    }
    template <class W>
    W* Find(int id) const
    {
        // Child controls are found by object name, which is the control's number in decimal. The
        // result is null when there is none of that type, so Text() needs the number of an
        // existing label.
        return dialog->findChild<W*>(QString::number(id));
    }
    QString Text(int id) const { return Find<QLabel>(id)->text(); }

    std::unique_ptr<Thread> worker;
    RunDialog* dialog = nullptr;
    TitleDoc doc;
    ManualResetEvent release{false};
    MessageBoxHandler previous;
};

}

TEST_F(RunDialogTest, ShowResetsTheControlsAndCountsTheFirstRunAtOnce)
{
    ASSERT_NE(Find<QProgressBar>(RunDialog::IDC_PROGRESS), nullptr);
    EXPECT_EQ(Find<QProgressBar>(RunDialog::IDC_PROGRESS)->maximum(), 1000);
    EXPECT_EQ(Find<QProgressBar>(RunDialog::IDC_PROGRESS)->minimum(), 0);
    // Counts two runs before the dialog is shown, so that the zero expected below proves show()
    // resets the counter.
    dialog->nextRun();
    dialog->nextRun();
    dialog->show(&doc, false);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->TimerRunning());
    EXPECT_EQ(dialog->windowTitle(), "Running Model1...");
    // The label runs ahead of the counter: it reads 1 for the run under way while counter is still
    // 0.
    EXPECT_EQ(Text(RunDialog::IDC_COUNTER), "1");
    EXPECT_EQ(dialog->counter, 0);
    EXPECT_EQ(Find<QPushButton>(RunDialog::IDC_STOP)->text(), "Stop");
    EXPECT_TRUE(Find<QProgressBar>(RunDialog::IDC_PROGRESS)->isVisible());
    EXPECT_FALSE(Find<QLabel>(RunDialog::IDC_STATUS)->isVisible());
    // Nothing counted yet: the timer leaves the 1.
    dialog->OnTimer();
    EXPECT_EQ(Text(RunDialog::IDC_COUNTER), "1");
    dialog->hide();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->TimerRunning());
}

TEST_F(RunDialogTest, SolverModeHidesTheBarAndShowsStatusAndValue)
{
    dialog->setStatus(294);
    dialog->show(&doc, true);
    EXPECT_FALSE(Find<QProgressBar>(RunDialog::IDC_PROGRESS)->isVisible());
    EXPECT_TRUE(Find<QLabel>(RunDialog::IDC_STATUS)->isVisible());
    EXPECT_EQ(Text(RunDialog::IDC_STATUS), "");
    EXPECT_EQ(Text(RunDialog::IDC_VALUE), "");
    dialog->OnTimer();
    EXPECT_EQ(Text(RunDialog::IDC_STATUS), "");   // the flag was cleared by show
    dialog->setStatus(293);
    // Six significant digits are shown, so 1.23456789 becomes 1.23457.
    dialog->setValue(1.23456789);
    dialog->OnTimer();
    EXPECT_EQ(Text(RunDialog::IDC_STATUS), "Reflecting...");
    EXPECT_EQ(Text(RunDialog::IDC_VALUE), "1.23457");
    // A solver's final run: fields reset without showing the dialog again, counter mode.
    dialog->hide();
    dialog->show(nullptr, false);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->solver);
}

TEST_F(RunDialogTest, TimerShowsTheJobsProgressAndTheCounterAndDispatches)
{
    ASSERT_TRUE(worker->submit(new HeldProcess(release, false)));
    dialog->show(&doc, false);
    int executed = 0;
    // The message stays queued through the first tick, where executed is still 0, and runs in the
    // tick that follows the two counted runs.
    AppQueue().QueueMessage(new Counted(executed));
    dialog->OnTimer();
    EXPECT_EQ(Find<QProgressBar>(RunDialog::IDC_PROGRESS)->value(), 500);
    EXPECT_EQ(executed, 0);
    dialog->nextRun();
    dialog->nextRun();
    dialog->OnTimer();
    // Two runs were counted between ticks; the label goes straight from 1 to 2 because a tick
    // shows the current count.
    EXPECT_EQ(Text(RunDialog::IDC_COUNTER), "2");
    EXPECT_EQ(executed, 1);
}

TEST_F(RunDialogTest, StopButtonAndEscapeStopTheWorker)
{
    ASSERT_TRUE(worker->submit(new HeldProcess(release, false)));
    dialog->show(&doc, false);
    QTest::mouseClick(Find<QPushButton>(RunDialog::IDC_STOP), Qt::LeftButton);
    // The flag is up while the job is still held, so the button does not wait for the job to end.
    EXPECT_TRUE(worker->abortFlag());
    release.Set();
    worker->waitIdle();
    // The member event is already set and, being manual reset, stays so; the second job would run
    // through it at once. The new submit also has to clear the abort flag.
    ManualResetEvent again(false);
    ASSERT_TRUE(worker->submit(new HeldProcess(again, false)));
    EXPECT_FALSE(worker->abortFlag());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(worker->abortFlag());
    EXPECT_TRUE(dialog->isVisible());   // Escape stops, the idle pass hides
    again.Set();
    worker->waitIdle();   // the job is done with the event before it goes
}

TEST_F(RunDialogTest, DonePausesTheWorkerUntilThePress)
{
    // The flag is static and may hold the result of an earlier run of this test.
    HeldProcess::abortSeen = false;
    dialog->show(&doc, true);
    ASSERT_TRUE(worker->submit(new HeldProcess(release, true)));
    // The tick below must find the worker already paused, or the button would not yet read "Done".
    while (!worker->isPaused())
        QThread::yieldCurrentThread();
    dialog->OnTimer();
    EXPECT_EQ(Find<QPushButton>(RunDialog::IDC_STOP)->text(), "Done");
    QTest::mouseClick(Find<QPushButton>(RunDialog::IDC_STOP), Qt::LeftButton);
    // It does not matter whether the resumed job has reached its wait yet: the event stays set.
    release.Set();
    worker->waitIdle();
    // Resumed, with the abort flag left set.
    EXPECT_TRUE(HeldProcess::abortSeen);
    dialog->OnTimer();
    EXPECT_EQ(Find<QPushButton>(RunDialog::IDC_STOP)->text(), "Stop");
}

#include "app_fixture.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/resource.h"
#include <QMdiArea>

namespace {

using RunDialogPlace = AppFixture;

// The progress dialog opens centred on the window the run came from, and afterwards where it
// was last, moved by the user or not.
TEST_F(RunDialogPlace, OneCentredPlaceThenWhereTheUserPutIt)
{
    ASSERT_TRUE(Start());
    CMainFrame* f = app->MainFrame();
    CVelmoraDoc* doc = app->DocTemplate().Documents().at(0);
    auto* frames = static_cast<CDocFrames*>(doc->Windows());
    auto* dialog = static_cast<RunDialog*>(AppRunContext().dialog);
    ASSERT_NE(dialog, nullptr);
    CEquationFrame* eq = frames->EquationsFrame();
    // The active child frame is the one the dialog is expected to centre on.
    f->MdiClient()->setActiveSubWindow(eq);
    dialog->show(doc, false);
    const QPoint centre = dialog->frameGeometry().center();
    const QPoint eqCentre = eq->mapToGlobal(eq->rect().center());
    // Manhattan length is the sum of both offsets: one pixel off in each direction gives 2 and
    // passes, which leaves room for halves lost in rounding.
    EXPECT_LE((centre - eqCentre).manhattanLength(), 2) << centre.x() << "," << centre.y();
    dialog->hide();
    ASSERT_TRUE(f->RouteCommand(ID_NOTES));   // another window, elsewhere
    dialog->show(doc, false);
    EXPECT_EQ(dialog->frameGeometry().center(), centre);
    // An offset from the present place, so the last check cannot be met by centring again.
    const QPoint moved = dialog->pos() + QPoint(37, 21);
    dialog->move(moved);
    dialog->hide();
    dialog->show(doc, false);
    EXPECT_EQ(dialog->pos(), moved);
    dialog->hide();
    Quit();
}

}  // namespace
