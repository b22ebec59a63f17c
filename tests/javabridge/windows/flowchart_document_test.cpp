// Flowchart documents: Show/Hide and Discard Flowchart, the flowchart's changes in the
// Equations window, reopening, and the About box's Java line and Load Java.
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include "javabridge/flowchart.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/java/javaabout.h"
#include "ui/shell/aboutdlg.h"
#include "window_fixture.h"

using FlowchartDocument = WindowFixture;

namespace {

// A header line, then one tab-separated line for each icon. The last fields, 1 for R and 2 for A,
// come back in the generated equations as "INIT R = 1" and "A = 2".
const char kReservoir[] = "flowchart 1\n0\tR\t40\t40\t0\t\t\t1\n2\tA\t140\t40\t0\t\t\t2\n";

// Null if the document's windows are not a CDocFrames; the tests use the result unchecked, which
// relies on documents made by the real application.
CDocFrames* Frames(CVelmoraDoc* doc) { return dynamic_cast<CDocFrames*>(doc->Windows()); }

}  // namespace

TEST_F(FlowchartDocument, HideIsOfferedOnlyWithAnotherWindow)
{
    JavaFrame* frame = NewFlowchart();
    ASSERT_NE(frame, nullptr);
    main->UpdateCommands();
    QAction* toggle = main->Action(ID_SHOW_FLOWCHART);
    EXPECT_EQ(toggle->text(), "&Hide Flowchart\tCtrl+Shift+F");
    // The flowchart is the document's only window so far. The Equations window opened next is the
    // second one that makes hiding possible.
    EXPECT_FALSE(toggle->isEnabled());
    main->RouteCommand(ID_EQUATIONS);
    main->UpdateCommands();
    EXPECT_TRUE(toggle->isEnabled());
    // Opening the Equations window can take the activation, so the flowchart is made active again
    // before the toggle is routed.
    main->MdiClient()->setActiveSubWindow(frame);
    main->RouteCommand(ID_SHOW_FLOWCHART);
    EXPECT_TRUE(WaitFor([&] { return !frame->isVisible(); }));
    main->UpdateCommands();
    EXPECT_EQ(toggle->text(), "&Show Flowchart\tCtrl+Shift+F");
    EXPECT_TRUE(toggle->isEnabled());
    main->RouteCommand(ID_SHOW_FLOWCHART);
    EXPECT_TRUE(WaitFor([&] { return frame->isVisible(); }));
}

TEST_F(FlowchartDocument, ChangesOfTheFlowchartReachTheEquationsWindowAtOnce)
{
    JavaFrame* frame = NewFlowchart();
    ASSERT_NE(frame, nullptr);
    CVelmoraDoc* doc = frame->GetDocument();
    main->RouteCommand(ID_EQUATIONS);
    CEquationFrame* equations = Frames(doc)->EquationsFrame();
    ASSERT_NE(equations, nullptr);
    EXPECT_TRUE(equations->View()->isReadOnly());
    // Compiling first clears the changed state. The check after SetModelData then shows that
    // setting the data alone does not raise it, so the change seen later comes from the Java
    // notice.
    ASSERT_TRUE(doc->EnsureCompiled(true));
    doc->GetFlowchart()->SetModelData(kReservoir);
    EXPECT_FALSE(doc->IsTextChanged());
    // The Java side's change notice, as the canvas sends it.
    JNIEnv* env = Java().Env();
    auto* flowchart = dynamic_cast<Java::JavaFlowchart*>(doc->GetFlowchart());
    ASSERT_NE(flowchart, nullptr);
    // The arguments pass through a C varargs call, so the compiler cannot check them against
    // "(Z)V", one boolean and no result; the two must be kept in step by hand.
    env->CallVoidMethod(flowchart->Object().get(), Java().MethodID(Java().documentClass, "docModified", "(Z)V"), jboolean(1));
    CheckJava(env);
    // No events are pumped between the notice and this check: the text must be replaced during the
    // call itself.
    EXPECT_EQ(equations->View()->toPlainText(), "R' = 0\nINIT R = 1\nA = 2\n");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->IsTextChanged());   // recompiled when a command needs the model
    ASSERT_TRUE(doc->EnsureCompiled(true));
    EXPECT_GE(doc->GetModel()->find("R"), 0);
}

TEST_F(FlowchartDocument, DiscardKeepsTheGeneratedEquationsEditable)
{
    JavaFrame* frame = NewFlowchart();
    ASSERT_NE(frame, nullptr);
    CVelmoraDoc* doc = frame->GetDocument();
    doc->GetFlowchart()->SetModelData(kReservoir);
    // The fixture's message box handler returns this value for each question, so the first attempt
    // is refused and the second confirmed.
    answer = IDNO;
    main->RouteCommand(ID_DISCARD_FLOWCHART);
    EXPECT_NE(doc->GetFlowchart(), nullptr);
    answer = IDYES;
    main->RouteCommand(ID_DISCARD_FLOWCHART);
    // One question for each attempt. This is an ASSERT because the next line indexes the second
    // message.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Are you sure you want to discard the flowchart?");
    EXPECT_EQ(doc->GetFlowchart(), nullptr);
    CEquationFrame* equations = Frames(doc)->EquationsFrame();
    ASSERT_NE(equations, nullptr);
    // The view is read-only while a flowchart generates its text; once the flowchart is gone, the
    // text belongs to the user.
    EXPECT_FALSE(equations->View()->isReadOnly());
    EXPECT_EQ(equations->View()->toPlainText(), "R' = 0\nINIT R = 1\nA = 2\n");
    EXPECT_TRUE(doc->IsModified());
    // The Java side closed its window.
    EXPECT_TRUE(WaitFor([&] { return JavaFrames().empty(); }));
    // Saved without a flowchart, it reopens as equations.
    const std::string path = home.filePath("discarded.vlx").toStdString();
    std::string error;
    ASSERT_TRUE(doc->OnSaveDocument(path, error)) << error;
    // Closed first, so that the open below has to read the file instead of finding the document
    // still open.
    app->CloseDocument(doc);
    CVelmoraDoc* reopened = app->OpenDocumentFileKind(&path, false);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetFlowchart(), nullptr);
    EXPECT_TRUE(JavaFrames().empty());
}

TEST_F(FlowchartDocument, AFlowchartDocumentReopensWithItsFlowchart)
{
    JavaFrame* frame = NewFlowchart();
    ASSERT_NE(frame, nullptr);
    CVelmoraDoc* doc = frame->GetDocument();
    doc->GetFlowchart()->SetModelData(kReservoir);
    const std::string path = home.filePath("flow.vlx").toStdString();
    std::string error;
    ASSERT_TRUE(doc->OnSaveDocument(path, error)) << error;
    app->CloseDocument(doc);
    // The old frame must be gone before reopening, or the count of one frame below could be met by
    // the wrong document's window.
    ASSERT_TRUE(WaitFor([&] { return JavaFrames().empty(); }));
    CVelmoraDoc* reopened = app->OpenDocumentFileKind(&path, false);
    ASSERT_NE(reopened, nullptr);
    ASSERT_NE(reopened->GetFlowchart(), nullptr);
    // The model data must survive the file exactly, tabs and line ends included.
    EXPECT_EQ(reopened->GetFlowchart()->GetModelData(), kReservoir);
    EXPECT_FALSE(reopened->IsModified());
    EXPECT_TRUE(WaitFor([&] { return JavaFrames().size() == 1 && JavaFrames()[0]->isVisible(); }));
    EXPECT_EQ(JavaFrames()[0]->GetDocument(), reopened);
    ASSERT_TRUE(reopened->EnsureCompiled(true));
    EXPECT_GE(reopened->GetModel()->find("A"), 0);
}

TEST_F(FlowchartDocument, TheAboutBoxsJavaLine)
{
    QLabel line("Java not loaded");
    QPushButton load("Load Java");
    // Showing the versions must not load Java by itself: line and button stay as they were until
    // OnLoadJava is called.
    ShowJavaVersions(&line, &load);
    EXPECT_EQ(line.text(), "Java not loaded");
    EXPECT_TRUE(load.isEnabled());
    OnLoadJava(&line, &load);
    // Only the start is compared, since the rest of the Java version depends on the installed
    // runtime.
    EXPECT_TRUE(line.text().startsWith("Flowchart version: 59\nJava version: 17.")) << line.text().toStdString();
    EXPECT_FALSE(load.isEnabled());
    // Every later About box shows the same.
    QLabel again("Java not loaded");
    QPushButton loadAgain("Load Java");
    // These are fresh widgets and OnLoadJava is not called for them, so the text has to come from
    // the loaded environment.
    ShowJavaVersions(&again, &loadAgain);
    EXPECT_EQ(again.text(), line.text());
    EXPECT_FALSE(loadAgain.isEnabled());
}

TEST_F(FlowchartDocument, TheAboutCommandLoadsJavaAndShowsItsVersions)
{
    // The About box as the Help menu opens it, read and answered while it is open.
    struct State {
        // enabledAfter starts as true so that the later EXPECT_FALSE cannot pass on an untouched
        // value; seen tells whether the box was found at all.
        QString before, after;
        bool enabledBefore = false, enabledAfter = true;
        bool seen = false;
        bool clipped = false;
    };
    auto about = [this](bool pressLoadJava) {
        State s;
        // Queued before the command is routed, because the modal box holds RouteCommand until it
        // closes; the timer fires inside the box's own event loop. Capturing s by reference works
        // since the box is closed before s is returned.
        QTimer::singleShot(0, [&s, pressLoadJava] {
            auto* d = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
            if (!d)
                return;
            s.seen = true;
            // As a user would: once the box is on the screen.
            WaitFor([d] { return d->windowHandle() && d->windowHandle()->isExposed() && d->isActiveWindow(); });
            s.before = d->JavaLine()->text();
            s.enabledBefore = d->LoadJavaButton()->isEnabled();
            if (pressLoadJava)
                d->LoadJavaButton()->click();
            s.after = d->JavaLine()->text();
            s.enabledAfter = d->LoadJavaButton()->isEnabled();
            // The box makes room for every text, the two Java lines too (once the window
            // manager has resized it).
            auto clipped = [d] {
                // A wrapping label needs the height for its present width, another one its size
                // hint. A label 16 pixels high whose two wrapped lines need 32 counts as clipped.
                for (QLabel* l : d->findChildren<QLabel*>())
                    if (l->height() < (l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height()))
                        return true;
                return false;
            };
            // The result is inverted: clipped is set only if some label is still cut off after
            // three seconds.
            s.clipped = !WaitFor([&] { return !clipped(); }, 3000);
            // Ends the modal loop; without it RouteCommand would not return and the test would
            // hang.
            d->accept();
        });
        main->RouteCommand(ID_APP_ABOUT);
        return s;
    };
    State first = about(true);
    ASSERT_TRUE(first.seen);
    EXPECT_EQ(first.before, "Java not loaded");
    EXPECT_TRUE(first.enabledBefore);
    EXPECT_TRUE(first.after.startsWith("Flowchart version: 59\nJava version: 17.")) << first.after.toStdString();
    EXPECT_FALSE(first.enabledAfter);
    EXPECT_FALSE(first.clipped);
    EXPECT_NE(app->JavaEnvironment(), nullptr);
    // Every later About box shows the same at once.
    State later = about(false);
    ASSERT_TRUE(later.seen);
    EXPECT_EQ(later.before, first.after);
    EXPECT_FALSE(later.enabledBefore);
    EXPECT_FALSE(later.clipped);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty vector.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(FlowchartDocument, ADocumentThatOutlivesTheJavaEnvironmentGoesQuietly)
{
    ASSERT_NE(NewFlowchart(), nullptr);
    // The program ends with the document still there: the environment goes first.
    app->ExitInstance();
    EXPECT_EQ(Java::Bridge::Instance(), nullptr);
    // With app empty, TearDown skips its own closing and exit steps, so ExitInstance is not called
    // a second time.
    app.reset();
    EXPECT_TRUE(messages.empty()) << messages.front();
}
