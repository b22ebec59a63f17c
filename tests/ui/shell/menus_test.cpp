// The menus the program fills at start-up: integration methods, Examples and How Do I, and
// which commands are in reach.
#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QLineEdit>
#include <QTextCursor>

#include "app_fixture.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "engine/imethods.h"
#include "ui/frame/findreplace.h"
#include "ui/frame/mainframe.h"
#include "ui/graph/outputframe.h"
#include "ui/resource.h"
#include "doc_access.h"

namespace {

using MenusTest = AppFixture;

std::vector<std::pair<int, std::string>> Items(QMenu* m)
{
    std::vector<std::pair<int, std::string>> out;
    for (QAction* a : m->actions())
        if (!a->isSeparator())
            out.emplace_back(a->data().toInt(), a->text().toStdString());
    return out;
}

TEST_F(MenusTest, IntegrationMethodsReplaceThePlaceholder)
{
    ASSERT_TRUE(Start());
    const auto items = Items(app->MainFrame()->MethodMenu());
    // Stops the test when there are fewer than five items, since the loop indexes items[0] to
    // items[4].
    ASSERT_GE(items.size(), 5u);
    const char* builtins[] = {"Euler's Method", "Runge-Kutta 2", "Runge-Kutta 4", "Auto-stepsize", "Rosenbrock (stiff)"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(items[i].first, 2100 + i);
        EXPECT_EQ(items[i].second, builtins[i]);
    }
    // Compared with the engine's own count, not with five, so further methods in the list need an
    // item each as well.
    EXPECT_EQ(items.size(), size_t(model_iml.count));
}

// Identifiers 2100 + index stop at 2199, short of the Examples items.
TEST_F(MenusTest, AtMostOneHundredMethodItems)
{
    std::vector<PLUGIN_IMETH> records;
    std::vector<std::string> names;
    // All names are in place before the first record is made: the records keep c_str() pointers,
    // and a vector that grows moves its strings, which would leave those pointers dangling.
    for (int i = 0; i < 150; ++i)
        names.push_back("m" + std::to_string(i));
    for (int i = 0; i < 150; ++i)
        records.push_back({names[i].c_str(), names[i].c_str(), [](IntegrationRecord*) {}, nullptr, 0, 0, 0});
    model_IMethList list(records.data(), 150);
    // The list itself keeps all 150 methods, so the limit of 100 seen below comes from filling the
    // menu.
    ASSERT_EQ(list.count, 150);
    CMainFrame frame(nullptr);
    CVelmoraApp::FillMethodMenu(&frame, list);
    const auto items = Items(frame.MethodMenu());
    ASSERT_EQ(items.size(), 100u);
    EXPECT_EQ(items.front(), std::make_pair(2100, std::string("m0")));
    EXPECT_EQ(items.back(), std::make_pair(2199, std::string("m99")));
    // Index 100 would give 2100 + 100 = 2200, the first Examples identifier, so no action may
    // exist there.
    EXPECT_EQ(frame.Action(2200), nullptr);
}

TEST_F(MenusTest, ExampleFilesFillTheirMenus)
{
    for (int i = 0; i < 150; ++i) {
        char name[32];
        // The zero-padded number makes name order the same as number order, so f099 is the
        // hundredth file and the last to get an item.
        std::snprintf(name, sizeof name, "Examples/f%03d.vlx", i);
        WriteFile(name, "x = " + std::to_string(i) + "\r\n");
    }
    // Neither this file nor its name may turn up in the menu: only .vlx files count.
    WriteFile("Examples/notes.txt", "not a model");
    // The extra dot shows that only the last extension is cut off for the menu text, giving "a.b".
    WriteFile("How Do I/a.b.vlx", "y = 1\r\n");
    ASSERT_TRUE(Start());
    const auto examples = Items(app->MainFrame()->ExamplesMenu());
    ASSERT_EQ(examples.size(), 100u);
    EXPECT_EQ(examples.front(), std::make_pair(2200, std::string("f000")));
    EXPECT_EQ(examples.back(), std::make_pair(2299, std::string("f099")));
    const auto howDoI = Items(app->MainFrame()->HowDoIMenu());
    ASSERT_EQ(howDoI.size(), 1u);
    EXPECT_EQ(howDoI[0], std::make_pair(2300, std::string("a.b")));

    EXPECT_EQ(app->GetMenuFilePath(2300), Home() + "How Do I/a.b.vlx");
    EXPECT_EQ(app->GetMenuFilePath(2301), "");
    EXPECT_TRUE(app->MainFrame()->Action(2300)->isEnabled());
    app->MainFrame()->Action(2300)->trigger();
    // Start already made one document, so the opened example is the second, at index 1.
    ASSERT_EQ(app->DocTemplate().Documents().size(), 2u);
    EXPECT_EQ(app->DocTemplate().Documents()[1]->EditorEquations().text, "y = 1\r\n");
    // 2257 - 2200 = 57, which is f057.vlx with the text "x = 57".
    app->MainFrame()->Action(2257)->trigger();
    ASSERT_EQ(app->DocTemplate().Documents().size(), 3u);
    EXPECT_EQ(app->DocTemplate().Documents()[2]->EditorEquations().text, "x = 57\r\n");
}

// An existing folder without models and a folder that is not there must look the same: a single
// disabled item in each menu.
TEST_F(MenusTest, EmptyOrMissingFoldersKeepNone)
{
    QDir(home.path()).mkdir("Examples");  // empty; "How Do I" missing
    ASSERT_TRUE(Start());
    for (QMenu* m : {app->MainFrame()->ExamplesMenu(), app->MainFrame()->HowDoIMenu()}) {
        const auto items = Items(m);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0], std::make_pair(32885, std::string("(none)")));
        EXPECT_FALSE(m->actions()[0]->isEnabled());
    }
}

// Commands in reach are enabled; the rest, whose windows and analyses come later, are not.
TEST_F(MenusTest, OnlyCommandsInReachAreEnabled)
{
    ASSERT_TRUE(Start());
    CMainFrame* f = app->MainFrame();
    auto* eq = qobject_cast<CEquationFrame*>(f->ActiveChild());
    ASSERT_NE(eq, nullptr);
    // Gives Cut and Copy a selection to act on before the states are read; the table expects both
    // enabled.
    eq->View()->selectAll();
    f->UpdateCommands();
    const struct {
        int id;
        bool enabled;
    } cases[] = {
        {ID_FILE_NEW, true}, {ID_NEW_MODEL, true}, {ID_FILE_OPEN, true}, {ID_FILE_CLOSE, true},
        {ID_APP_EXIT, true}, {ID_EDIT_CUT, true}, {ID_EDIT_COPY, true}, {ID_EDIT_SELECT_ALL, true},
        {ID_EDIT_FIND, true}, {ID_EDIT_REPLACE, true}, {ID_FIND_NEXT, false}, {ID_EQUATIONS, true},
        {ID_VIEW_TOOLBAR, true}, {ID_VIEW_STATUS_BAR, true}, {ID_WINDOW_CASCADE, true},
        {ID_WINDOW_TILE, true}, {ID_NEW_FLOWCHART, true},
        {ID_FILE_SAVE, true}, {ID_FILE_SAVE_AS, true}, {ID_FILE_PRINT, true}, {ID_COMPILE, true},
        {ID_RUN, true}, {ID_NEW_WINDOW, true}, {ID_PARAMETER_WINDOW, true}, {ID_APP_ABOUT, true},
        {ID_EQUATION_HELP, true}, {ID_PREFERENCES, true}, {ID_METHOD_FIRST, false}, {2001, false},
        {ID_FILE_MRU_FILE1, false}, {ID_NOTES, true}, {ID_BATCH_RUNS, true}, {ID_FILE_PAGE_SETUP, true},
        {ID_DATASETS, true}, {ID_IMPORT_DATASET, true}, {ID_CHEMICAL_REACTIONS, true},
    };
    // EXPECT with the identifier as message lets one run list all the wrong states. The action is
    // used without a null check, so an identifier added to the table needs an action in the main
    // frame.
    for (const auto& c : cases)
        EXPECT_EQ(f->Action(c.id)->isEnabled(), c.enabled) << c.id;
    EXPECT_TRUE(eq->RunButton()->isEnabled());   // the worker has no job
    EXPECT_EQ(f->Action(ID_EDIT_COPY)->text(), "&Copy\tCtrl+C");
}

// The Equations frame's Run button asks through its own frame: it stays usable while another
// window of the document is active.
TEST_F(MenusTest, RunButtonStaysEnabledWhileAnotherFrameIsActive)
{
    ASSERT_TRUE(Start());
    CMainFrame* f = app->MainFrame();
    auto* eq = qobject_cast<CEquationFrame*>(f->ActiveChild());
    ASSERT_NE(eq, nullptr);
    f->RouteCommand(ID_NOTES);
    // Makes sure that the notes window really took over; with the Equations frame still active the
    // check below would prove nothing.
    ASSERT_NE(f->ActiveChild(), eq);
    f->UpdateCommands();
    EXPECT_TRUE(eq->RunButton()->isEnabled());
}

// Compile is enabled exactly while the Equations window holds text other than the compiled one.
TEST_F(MenusTest, CompileFollowsTheEquationsWindowsEdits)
{
    ASSERT_TRUE(Start());
    CMainFrame* f = app->MainFrame();
    auto* eq = qobject_cast<CEquationFrame*>(f->ActiveChild());
    ASSERT_NE(eq, nullptr);
    eq->View()->selectAll();
    // Everything is selected at this point, so the insertion replaces the starting text instead of
    // adding to it.
    eq->View()->insertPlainText("x' = -x\ninit x = 1\n");
    ASSERT_TRUE(f->RouteCommand(ID_COMPILE));
    f->UpdateCommands();
    EXPECT_FALSE(f->Action(ID_COMPILE)->isEnabled());
    // A second update without an edit in between must not enable the command again.
    f->UpdateCommands();
    EXPECT_FALSE(f->Action(ID_COMPILE)->isEnabled());
    // Moves to the end so that the new line is appended and the text differs from the compiled
    // one.
    eq->View()->moveCursor(QTextCursor::End);
    eq->View()->insertPlainText("y = 2\n");
    f->UpdateCommands();
    EXPECT_TRUE(f->Action(ID_COMPILE)->isEnabled());
}

TEST_F(MenusTest, WindowMenuListsTheChildFrames)
{
    ASSERT_TRUE(Start());
    app->MainFrame()->RouteCommand(ID_NEW_MODEL);
    QMenu* window = nullptr;
    for (QAction* a : app->MainFrame()->menuBar()->actions())
        if (a->text() == "&Window")
            window = a->menu();
    ASSERT_NE(window, nullptr);
    // The menu is never opened here, so its signal is emitted by hand to have the list of frames
    // brought up to date.
    emit window->aboutToShow();
    std::vector<std::string> texts;
    for (QAction* a : window->actions())
        if (!a->isSeparator())
            texts.push_back(a->text().toStdString());
    EXPECT_EQ(texts, std::vector<std::string>({"Tool&bar", "&Status Bar", "&Cascade", "&Tile",
                                               "&1 Untitled1 - Equations", "&2 Untitled2 - Equations"}));
    // Choosing an entry activates that frame.
    window->actions().at(window->actions().size() - 2)->trigger();
    // Untitled2 was the active document; the entry second from the end is "&1 Untitled1 -
    // Equations", so the title has to change back.
    EXPECT_EQ(app->MainFrame()->windowTitle(), "Corvalen Velmora - Untitled1");
}

// Only the active document's slider bar shows; frames of one document leave it alone.
TEST_F(MenusTest, ActivationPassesSliderBarsBetweenDocuments)
{
    ASSERT_TRUE(Start());
    app->MainFrame()->RouteCommand(ID_NEW_MODEL);
    auto docs = app->DocTemplate().Documents();
    auto* w1 = static_cast<CDocFrames*>(docs[0]->Windows());
    auto* w2 = static_cast<CDocFrames*>(docs[1]->Windows());
    // The document made last is the active one, so its bar shows and the first document's is
    // hidden.
    EXPECT_FALSE(w1->SliderBarShown());
    EXPECT_TRUE(w2->SliderBarShown());
    app->MainFrame()->MdiClient()->setActiveSubWindow(w1->EquationsFrame());
    EXPECT_TRUE(w1->SliderBarShown());
    EXPECT_FALSE(w2->SliderBarShown());
    // The main window losing the focus leaves the active document's bar alone.
    emit app->MainFrame()->MdiClient()->subWindowActivated(nullptr);
    EXPECT_TRUE(w1->SliderBarShown());
    // Activates the same frame once more after the null activation; the bars must stay as they
    // were.
    app->MainFrame()->MdiClient()->setActiveSubWindow(w1->EquationsFrame());
    EXPECT_TRUE(w1->SliderBarShown());
    EXPECT_FALSE(w2->SliderBarShown());
}

}  // namespace

namespace {

// Edit commands reach the active Equations view; Ctrl+B there changes nothing.
TEST_F(MenusTest, EditCommandsReachTheEquationsView)
{
    ASSERT_TRUE(Start());
    CMainFrame* f = app->MainFrame();
    auto* eq = qobject_cast<CEquationFrame*>(f->ActiveChild());
    ASSERT_NE(eq, nullptr);
    const QString before = eq->View()->toPlainText();
    f->UpdateCommands();
    f->Action(ID_CHAR_BOLD)->trigger();
    EXPECT_EQ(eq->View()->toPlainText(), before);

    int beeps = 0;
    // The hook is static and shared by all main frames; here it counts the beeps instead of
    // sounding them.
    CMainFrame::beep = [&beeps] { ++beeps; };
    f->Action(ID_EDIT_SELECT_ALL)->trigger();
    // Only the lengths are compared: selectedText has a paragraph separator where toPlainText has
    // a newline, one character for one, so the strings themselves differ.
    EXPECT_EQ(eq->View()->textCursor().selectedText().size(), before.size());
    f->Action(ID_EDIT_FIND)->trigger();
    ASSERT_NE(f->FindDialog(), nullptr);
    EXPECT_TRUE(f->FindDialog()->IsFindOnly());
    f->Action(ID_EDIT_REPLACE)->trigger();  // the open dialog keeps its kind
    EXPECT_TRUE(f->FindDialog()->IsFindOnly());
    f->FindDialog()->FindEdit()->setText("DT");
    f->FindDialog()->FindNextButton()->click();
    // Searched from the selection's end: nothing found, the selection stays.
    EXPECT_EQ(eq->View()->textCursor().selectedText().size(), before.size());
    // The search does not wrap round to the start, although DT occurs earlier in the text, and a
    // failed search beeps once.
    EXPECT_EQ(beeps, 1);
    eq->View()->moveCursor(QTextCursor::Start);
    // Find Next is disabled until there is something to search for, and a disabled action ignores
    // trigger, so its state is refreshed after the first search.
    f->UpdateCommands();
    f->Action(ID_FIND_NEXT)->trigger();
    EXPECT_EQ(eq->View()->textCursor().selectedText(), "DT");

    f->Action(ID_EDIT_CUT)->trigger();
    // Cut removes a single match, so this also relies on the starting text holding DT just once.
    EXPECT_FALSE(eq->View()->toPlainText().contains("DT"));
    EXPECT_TRUE(app->DocTemplate().Documents()[0]->IsModified());
    f->UpdateCommands();
    EXPECT_TRUE(f->Action(ID_EDIT_UNDO)->isEnabled());
    f->Action(ID_EDIT_UNDO)->trigger();
    EXPECT_EQ(eq->View()->toPlainText(), before);
    // The counting lambda refers to a local of this test, so the static hook is replaced before
    // that local goes away.
    CMainFrame::beep = [] {};
}

// File and Edit output commands name the graph page while a graph window is active, and take
// back the menu's own texts after it.
TEST_F(MenusTest, OutputCommandTextsFollowTheActiveWindow)
{
    ASSERT_TRUE(Start());
    CMainFrame* f = app->MainFrame();
    auto* eq = qobject_cast<CEquationFrame*>(f->ActiveChild());
    ASSERT_NE(eq, nullptr);
    f->UpdateCommands();
    // Both texts are read while the Equations window is active, to be compared once the graph
    // window has come and gone.
    const QString copy = f->Action(ID_EDIT_COPY)->text();
    const QString print = f->Action(ID_FILE_PRINT)->text();
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    ASSERT_TRUE(doc->EnsureCompiled(false));
    auto* graph = dynamic_cast<COutputFrame*>(doc->Windows()->CreateGraphWindow(TagRect(), true, nullptr)->View());
    ASSERT_NE(graph, nullptr);
    f->MdiClient()->setActiveSubWindow(graph);
    f->UpdateCommands();
    // Confirms the switch before the texts are read, so a failed activation is not taken for a
    // wrong text.
    ASSERT_EQ(f->ActiveChild(), graph);
    EXPECT_EQ(f->Action(ID_EDIT_COPY)->text().toStdString(), "&Copy Graph");
    EXPECT_EQ(f->Action(ID_FILE_PRINT)->text().toStdString(), "&Print Graph...");
    f->MdiClient()->setActiveSubWindow(eq);
    f->UpdateCommands();
    ASSERT_EQ(f->ActiveChild(), eq);
    EXPECT_EQ(f->Action(ID_EDIT_COPY)->text(), copy);
    EXPECT_EQ(f->Action(ID_FILE_PRINT)->text(), print);
    // The Parameters window names its own Copy, not Print.
    f->MdiClient()->setActiveSubWindow(graph);
    // Leaves from the graph window on purpose: Print carries the graph's text at this moment, so
    // the last check shows that it is put back.
    f->UpdateCommands();
    ASSERT_TRUE(f->RouteCommand(ID_PARAMETER_WINDOW));
    ASSERT_NE(f->ActiveChild(), graph);
    ASSERT_NE(f->ActiveChild(), eq);
    f->UpdateCommands();
    EXPECT_EQ(f->Action(ID_FILE_PRINT)->text().toStdString(), "&Print...\tCtrl+P");
}

}  // namespace
