// Closing and exit: the save prompt, the delayed close, and what the next start restores.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QToolBar>
#include <QCloseEvent>
#include <QDialog>
#include <QTimer>

#include "app/core/thread.h"
#include "app_fixture.h"
#include "platform/widgets/placement.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/resource.h"

namespace {

using ShutdownTest = AppFixture;

// Takes the i-th open document's frames and returns its equation window. The index is not checked,
// so that document must be open. The cast holds only while the documents' Windows() object is a
// CDocFrames. The result can be null, which is why tests check it after a close.
CEquationFrame* Equations(CVelmoraApp* app, int i = 0)
{
    return static_cast<CDocFrames*>(app->DocTemplate().Documents()[size_t(i)]->Windows())->EquationsFrame();
}

void Type(CEquationFrame* f, const char* text)
{
    // The cursor goes to the end first, so the text lands behind the new model's opening lines
    // wherever the cursor was. Inserting through the view counts as an edit, so the document
    // becomes modified.
    f->View()->moveCursor(QTextCursor::End);
    f->View()->insertPlainText(text);
}

// Closing ends the program's loop; a close outside any loop (as here between tests) leaves the
// loops of later dialogs alone, so that they still wait for their answer.
TEST_F(ShutdownTest, TheCloseEndsTheRunningLoopAndNoLaterOne)
{
    ASSERT_TRUE(Start());
    // The zero timer holds the close back until exec() runs the loop. A direct call here would
    // close the frame before there was a loop to end.
    QTimer::singleShot(0, [this] { app->MainFrame()->close(); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(app->IsFinished());
    Stop();

    ASSERT_TRUE(Start());
    // This close happens with no loop running. If it left a quit request behind, dialog.exec()
    // below would return at once and answered would stay false.
    Quit();
    bool answered = false;
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        answered = true;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(answered) << "the dialog's loop returned before its answer";
}

TEST_F(ShutdownTest, ClosingAModifiedDocumentAsksAndCancelKeepsEverything)
{
    ASSERT_TRUE(Start());
    Type(Equations(app.get()), "k = 1\n");
    EXPECT_TRUE(app->DocTemplate().Documents()[0]->IsModified());
    // The answer has to be set before the close, because the prompt is answered inside the close()
    // call.
    answer = IDCANCEL;
    app->MainFrame()->close();
    ASSERT_EQ(messages, std::vector<std::string>({"Save changes to Untitled1?"}));
    // A close under way would be finished by an idle pass. False together with IsFinished() false
    // shows that Cancel left nothing pending.
    EXPECT_FALSE(app->OnIdle(0));
    EXPECT_FALSE(app->IsFinished());
    ASSERT_EQ(app->DocTemplate().Documents().size(), 1u);
    ASSERT_NE(Equations(app.get()), nullptr);
    EXPECT_TRUE(app->MainFrame()->isVisible());
    EXPECT_TRUE(Equations(app.get())->View()->toPlainText().endsWith("k = 1\n"));

    // Closing the window itself asks the same; Cancel keeps it open.
    messages.clear();
    // QWidget::close() returns false when the close event was ignored, which is how Cancel shows
    // here.
    EXPECT_FALSE(Equations(app.get())->close());
    EXPECT_EQ(messages.size(), 1u);
    ASSERT_NE(Equations(app.get()), nullptr);

    // Don't Save: the last window's close takes the document with it.
    answer = IDNO;
    messages.clear();
    Equations(app.get())->close();
    Flush();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(app->DocTemplate().Documents().empty());
    EXPECT_TRUE(app->MainFrame()->MdiClient()->subWindowList().isEmpty());
    EXPECT_EQ(app->MainFrame()->windowTitle(), "Corvalen Velmora");
}

TEST_F(ShutdownTest, YesSavesTheEquationsBeforeClosing)
{
    ASSERT_TRUE(Start());
    Type(Equations(app.get()), "k = 2\n");
    const std::string path = Home() + "saved.vlx";
    // Gives a path only when asked for a save, so an unexpected open request gets an empty name
    // instead of this file.
    app->chooseFile = [&](bool save, const std::string&) { return save ? path : std::string(); };
    answer = IDYES;
    app->MainFrame()->RouteCommand(ID_FILE_CLOSE);
    EXPECT_TRUE(app->DocTemplate().Documents().empty());
    // Opened without QIODevice::Text, so the "\r\n" line ends reach the comparison unchanged. The
    // editor was given "\n"; saving has to convert it.
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("DT = 0.02\r\n\r\nk = 2\r\n"));   // item 0 of the model file
}

TEST_F(ShutdownTest, UnmodifiedDocumentsCloseWithoutAsking)
{
    ASSERT_TRUE(Start());
    app->MainFrame()->RouteCommand(ID_NEW_MODEL);
    Quit();
    EXPECT_TRUE(messages.empty());
}

// A frame that does not close holds the end back for five seconds at most.
TEST_F(ShutdownTest, AFrameThatNeverClosesDelaysTheEndByFiveSeconds)
{
    struct Stubborn : QMdiSubWindow {
        // An ignored close event leaves the subwindow in the MDI area, so the program goes on
        // seeing an open child frame.
        void closeEvent(QCloseEvent* e) override { e->ignore(); }
    };
    ASSERT_TRUE(Start());
    auto* stubborn = new Stubborn;
    app->MainFrame()->MdiClient()->addSubWindow(stubborn);
    stubborn->show();
    app->CloseApplication();
    Flush();
    // Documents go and the frame is hidden right away; only the end of the program waits.
    EXPECT_TRUE(app->DocTemplate().Documents().empty());
    EXPECT_FALSE(app->MainFrame()->isVisible());
    // ticks is the clock that the wait is measured by. At 4999 OnIdle returns true, so it wants
    // more passes; one more makes 5000 and the same call ends the program.
    ticks += 4999;
    EXPECT_TRUE(app->OnIdle(0));
    EXPECT_FALSE(app->IsFinished());
    ticks += 1;
    EXPECT_FALSE(app->OnIdle(0));
    EXPECT_TRUE(app->IsFinished());
    EXPECT_EQ(app->MainFrame(), nullptr);
}

TEST_F(ShutdownTest, WithoutChildFramesTheFrameGoesOnTheNextIdlePass)
{
    ASSERT_TRUE(Start());
    app->CloseApplication();
    Flush();
    // ticks is not advanced here: with no child left, one pass ends the program without any
    // waiting.
    EXPECT_FALSE(app->OnIdle(0));
    EXPECT_TRUE(app->IsFinished());
}

// Placement, bars, preferences and recent files survive a restart; exit stops the worker.
TEST_F(ShutdownTest, RestartRestoresWhatExitStored)
{
    for (bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "maximized" : "normal");
        // Both passes share one store, so what the first pass saved must go before the second
        // starts from defaults.
        ASSERT_TRUE(store.DeleteKey(ProfileKey("Settings")));
        ASSERT_TRUE(SaveRecentFileList({"/models/one.vlx", "/models/two.vlx"}));
        ASSERT_TRUE(Start());
        CMainFrame* f = app->MainFrame();
        EXPECT_EQ(f->Action(ID_FILE_MRU_FILE1)->text(), "&1 /models/one.vlx");
        EXPECT_EQ(f->Action(ID_FILE_MRU_FILE1 + 1)->text(), "&2 /models/two.vlx");
        // The geometry is set before maximizing, so 640 by 480 at 40, 50 is the normal rectangle
        // that must survive in both passes.
        f->setGeometry(40, 50, 640, 480);
        if (maximized)
            f->showMaximized();
        // The actions toggle. Both bars are shown at this point, so one trigger each hides them.
        f->Action(ID_VIEW_TOOLBAR)->trigger();
        f->Action(ID_VIEW_STATUS_BAR)->trigger();
        EXPECT_TRUE(f->ToolBar()->isHidden());
        app->Settings().AutoRecomp = false;
        Quit();
        // The defaults 1 and -1 differ from the values expected, so an entry that was not written
        // fails the check.
        EXPECT_EQ(GetProfileInt("Settings", "AutoRecomp", 1), 0);
        EXPECT_EQ(GetProfileInt("Settings\\MainFrame", "Maximized", -1), int(maximized));

        ASSERT_TRUE(Start());
        f = app->MainFrame();
        EXPECT_TRUE(f->ToolBar()->isHidden());
        EXPECT_TRUE(f->statusBar()->isHidden());
        EXPECT_FALSE(f->Action(ID_VIEW_TOOLBAR)->isChecked());
        EXPECT_EQ(f->isMaximized(), maximized);
        // The normal rectangle is read here, because a maximized frame's own geometry would be
        // that of the screen area.
        const WindowPlacement wp = GetWindowPlacementRect(f);
        EXPECT_EQ(wp.Rect(), QRect(40, 50, 640, 480));
        EXPECT_FALSE(app->Settings().AutoRecomp);
        EXPECT_EQ(app->RecentFiles(), QStringList({"/models/one.vlx", "/models/two.vlx"}));
        EXPECT_NE(app->Worker(), nullptr);
        Quit();
    }
}

TEST_F(ShutdownTest, ExitStopsTheWorker)
{
    ASSERT_TRUE(Start());
    // This pointer is used only before the exit; afterwards the application is asked again, since
    // the thread object may be gone.
    Thread* worker = app->Worker();
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->isIdle());
    app->CloseApplication();
    Flush();
    app->OnIdle(0);
    app->ExitInstance();
    EXPECT_EQ(app->Worker(), nullptr);
}

}  // namespace
