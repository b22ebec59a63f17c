// Start-up: the first window, NewDoc and command-line documents, separators, plug-ins.
#include <QAction>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QStatusBar>
#include <QToolBar>
#include <cstdlib>

#include "app/core/applocale.h"
#include "app_fixture.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/resource.h"
#include "doc_access.h"

namespace {

using StartupTest = AppFixture;

// Lists the top-level titles in order with their mnemonic marks taken out. text() returns a copy,
// so the menu itself is not changed.
QStringList MenuTitles(QMenuBar* bar)
{
    QStringList out;
    for (QAction* a : bar->actions())
        out << a->text().remove('&');
    return out;
}

TEST_F(StartupTest, FreshStartShowsTheFrameAndOneNewModel)
{
    ASSERT_TRUE(Start());
    CMainFrame* f = app->MainFrame();
    EXPECT_EQ(f->windowTitle(), "Corvalen Velmora - Untitled1");
    EXPECT_EQ(MenuTitles(f->menuBar()), QStringList({"File", "Edit", "Flowchart", "Model", "Compute", "Graph",
                                                     "Parameters", "Window", "Help"}));
    // Separators become 0 and the rest their command numbers, so one comparison covers both the
    // order and the grouping of the buttons.
    std::vector<int> toolbar;
    for (QAction* a : f->ToolBar()->actions())
        toolbar.push_back(a->isSeparator() ? 0 : a->data().toInt());
    EXPECT_EQ(toolbar, std::vector<int>({ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY,
                                         ID_EDIT_PASTE, 0, ID_FILE_PRINT, ID_APP_ABOUT}));
    for (QAction* a : f->ToolBar()->actions()) {
        if (!a->isSeparator()) {
            // An icon without an image gives an empty pixmap, and one with a smaller image a
            // smaller pixmap, so this size proves that a fitting image was loaded.
            EXPECT_EQ(a->icon().pixmap(16, 15).size(), QSize(16, 15));
        }
    }
    EXPECT_EQ(f->MessagePane()->text(), "Ready");
    EXPECT_TRUE(f->statusBar()->isVisible());
    for (const char* name : {"CAP", "NUM", "SCRL"})
        EXPECT_NE(f->statusBar()->findChild<QLabel*>(name), nullptr) << name;

    const QList<QMdiSubWindow*> children = f->MdiClient()->subWindowList();
    // Stops the test on a wrong count, since children[0] is read next.
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children[0]->windowTitle(), "Untitled1 - Equations");
    auto* eq = qobject_cast<CEquationFrame*>(children[0]);
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->View()->toPlainText(), "METHOD RK4\n\nSTARTTIME = 0\nSTOPTIME=10\nDT = 0.02\n\n");
    // Typing after the start has to continue below the opening lines, not in front of "METHOD".
    EXPECT_TRUE(eq->View()->textCursor().atEnd());
    // The opening text was put in by the program, so it must not count as an edit; otherwise
    // closing an untouched model would ask for saving.
    EXPECT_FALSE(app->DocTemplate().Documents()[0]->IsModified());
    EXPECT_TRUE(messages.empty());
}

TEST_F(StartupTest, SecondNewModelIsUntitled2)
{
    ASSERT_TRUE(Start());
    // Both commands make a new model. With the one from the start that gives three, numbered in
    // the order of their creation.
    app->MainFrame()->RouteCommand(ID_NEW_MODEL);
    app->MainFrame()->RouteCommand(ID_FILE_NEW);
    ASSERT_EQ(app->DocTemplate().Documents().size(), 3u);
    EXPECT_EQ(app->DocTemplate().Documents()[1]->GetTitle(), "Untitled2");
    EXPECT_EQ(app->DocTemplate().Documents()[2]->GetTitle(), "Untitled3");
    EXPECT_EQ(app->MainFrame()->windowTitle(), "Corvalen Velmora - Untitled3");
}

// NewDoc decides only for a plain start; a path opens whatever it says.
TEST_F(StartupTest, NewDocAndCommandLineDocuments)
{
    struct Case {
        bool newDoc;
        // A path adds exactly its own document: with NewDoc on as well the count is still 1, not
        // 2.
        bool withPath;
        size_t documents;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 1}};
    WriteFile("model.txt", "a = 1\r\nb = a * 2\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "NewDoc " << c.newDoc << " path " << c.withPath);
        // Clears the settings left by the previous case before NewDoc is written; both must happen
        // before Start() reads them.
        ASSERT_TRUE(store.DeleteKey(ProfileKey("Settings")));
        ASSERT_TRUE(WriteProfileInt("Settings", "NewDoc", c.newDoc));
        ASSERT_TRUE(Start(c.withPath ? QStringList{QString::fromStdString(Home() + "model.txt")} : QStringList{}));
        ASSERT_EQ(app->DocTemplate().Documents().size(), c.documents);
        if (c.withPath) {
            // The text keeps its "\r\n" line ends when it is loaded.
            EXPECT_EQ(app->DocTemplate().Documents()[0]->EditorEquations().text, "a = 1\r\nb = a * 2\r\n");
        }
        Stop();
    }
}

TEST_F(StartupTest, MissingFileOnTheCommandLineIsReported)
{
    // A start that cannot open its file ends the program instead of falling back to an empty
    // model.
    EXPECT_FALSE(Start({QString::fromStdString(Home() + "absent.vlx")}));
    EXPECT_TRUE(app->DocTemplate().Documents().empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Can't open file " + Home() + "absent.vlx");
}

// With UseRegional the separators follow the user's numeric locale; without it "." and ",".
TEST_F(StartupTest, RegionalSeparators)
{
    const char* oldAll = std::getenv("LC_ALL");
    // A copy is kept because changing the environment may invalidate the pointer that getenv
    // returned.
    const std::string savedAll = oldAll ? oldAll : "";
    // LC_ALL outranks LC_NUMERIC, so it has to go for the German setting to take effect.
    unsetenv("LC_ALL");
    setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    ASSERT_TRUE(WriteProfileInt("Settings", "UseRegional", 1));
    ASSERT_TRUE(Start());
    EXPECT_EQ(AppLocale().decimal_point, ',');
    // The comma is taken by the decimal point, so lists are separated by a semicolon.
    EXPECT_EQ(AppLocale().list_separator, ';');
    app->Settings().UseRegional = false;
    // Changing the setting alone is not enough here; LoadSeparators() applies it to the separators
    // in use.
    app->LoadSeparators();
    EXPECT_EQ(AppLocale().decimal_point, '.');
    EXPECT_EQ(AppLocale().list_separator, ',');
    // A system settings change with UseRegional off changes nothing.
    setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    QEvent change(QEvent::LocaleChange);
    // sendEvent delivers at once, so the separators can be checked on the next line.
    QApplication::sendEvent(app->MainFrame(), &change);
    EXPECT_EQ(AppLocale().decimal_point, '.');
    unsetenv("LC_NUMERIC");
    if (oldAll)
        setenv("LC_ALL", savedAll.c_str(), 1);
    // Environment and separators belong to the whole process. Left German, they would change how
    // later tests read and write numbers.
    SetAppLocale({'.', ','});
}

TEST_F(StartupTest, NewFlowchartWithoutJavaIsRefused)
{
    ASSERT_TRUE(Start());
    app->MainFrame()->RouteCommand(ID_NEW_FLOWCHART);
    // The one document is the model from the start; the refused command adds none.
    EXPECT_EQ(app->DocTemplate().Documents().size(), 1u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "qf.jar not found");
    // Called directly, GetJava() throws, whereas the menu command above turned the failure into a
    // message.
    EXPECT_THROW(app->GetJava(), std::runtime_error);
}

TEST_F(StartupTest, DroppedFilesOpen)
{
    WriteFile("dropped.vlx", "x = 2\r\n");
    ASSERT_TRUE(Start());
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(Home() + "dropped.vlx"))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // A drop is offered to a widget only after it accepts the drag entering it, so that step is
    // checked first.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app->MainFrame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QApplication::sendEvent(app->MainFrame(), &drop);
    // The events only borrow the mime data, so it is deleted here, after both were delivered.
    delete mime;
    // The dropped file joins the model from the start and comes second; it does not replace it.
    ASSERT_EQ(app->DocTemplate().Documents().size(), 2u);
    EXPECT_EQ(app->DocTemplate().Documents()[1]->EditorEquations().text, "x = 2\r\n");
}

}  // namespace

namespace {

// Printing from the command line opens the file, prints it, closes it and ends the program.
TEST_F(StartupTest, PrintToAnUnknownPrinterIsReportedAndEnds)
{
    // The file exists, so the single message expected can only concern the printer.
    WriteFile("m.vlx", "a = 1\r\n");
    EXPECT_FALSE(Start({"--print-to", "no such printer", QString::fromStdString(Home() + "m.vlx")}));
    EXPECT_TRUE(app->DocTemplate().Documents().empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "\"no such printer\" is not an available printer.");
}

TEST_F(StartupTest, UnknownOptionsEndTheProgram)
{
    EXPECT_FALSE(Start({"--frobnicate"}));
    EXPECT_TRUE(app->DocTemplate().Documents().empty());
}

}  // namespace
