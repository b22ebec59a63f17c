// The application's own commands: About, Equation Help, Page Setup, the default texts of the
// output commands without a window, and redrawing every document's windows.
#include <QAction>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolBar>

#include "app_fixture.h"
#include "app/core/pagemargins.h"
#include "engine/builtin.h"
#include "engine/imethods.h"
#include "engine/model.h"
#include "modal.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/graph/graphpagewnd.h"
#include "ui/graph/outputframe.h"
#include "ui/resource.h"
#include "ui/shell/aboutdlg.h"

namespace {

// Drives commands through their menu actions and checks the windows, dialogs and settings that
// result. Modal dialogs are answered by callbacks set up before the command is triggered, since
// the command returns only once they are closed.
class AppCommandsTest : public AppFixture {
protected:
    void TearDown() override
    {
        // The Java hook and the default locale belong to the whole process; left changed, they
        // would alter the tests that run later.
        CAboutDlg::javaVersions = nullptr;
        QLocale::setDefault(QLocale::c());
        AppFixture::TearDown();
    }
    void Command(int id)
    {
        // Brings the action's state up to date before it is read. Triggering a disabled action
        // does nothing, so the check names the command instead of letting the test fail later for
        // no clear reason.
        app->MainFrame()->UpdateCommands();
        QAction* a = app->MainFrame()->Action(id);
        ASSERT_TRUE(a && a->isEnabled()) << id;
        a->trigger();
    }
    // The About box's Java line, Load Java's state and the version text, read while it is open.
    struct AboutState {
        QString java, version;
        bool loadEnabled = false;
    };
    // Texts are copied out while the box is open, because its labels are not there to be read once
    // the command has returned. The state can be captured by reference since it outlives the box.
    AboutState OpenAbout(bool pressLoadJava)
    {
        AboutState s;
        WhenModal<CAboutDlg>([&s, pressLoadJava](CAboutDlg* d) {
            // Pressed before the labels are read, so they show the outcome of the attempt.
            if (pressLoadJava)
                d->findChild<QPushButton*>("1212")->click();
            s.java = d->findChild<QLabel*>("1083")->text();
            s.version = d->findChild<QLabel*>("1121")->text();
            s.loadEnabled = d->findChild<QPushButton*>("1212")->isEnabled();
            d->accept();
        });
        Command(ID_APP_ABOUT);
        return s;
    }
    CEquationFrame* Help() const { return app->EquationHelpFrame(); }
    int HelpFrames() const
    {
        // The class alone is not enough: a document's equation window is the same type and differs
        // by Kind().
        int n = 0;
        for (QMdiSubWindow* w : app->MainFrame()->MdiClient()->subWindowList())
            if (auto* f = qobject_cast<CEquationFrame*>(w); f && f->Kind() == IDR_EQUATION_HELP)
                ++n;
        return n;
    }
};

}  // namespace

TEST_F(AppCommandsTest, AboutShowsTheVersionAndJavaNotLoaded)
{
    ASSERT_TRUE(Start());
    // The toolbar's About button is the same command.
    EXPECT_TRUE(app->MainFrame()->ToolBar()->actions().contains(app->MainFrame()->Action(ID_APP_ABOUT)));
    const AboutState s = OpenAbout(false);
    EXPECT_EQ(s.java, "Java not loaded");
    EXPECT_TRUE(s.loadEnabled);
    EXPECT_TRUE(s.version.startsWith("Version ")) << s.version.toStdString();
    // The version text has more than one line.
    EXPECT_TRUE(s.version.contains('\n'));
    EXPECT_TRUE(messages.empty());
}

TEST_F(AppCommandsTest, AFailingLoadJavaShowsItsTextAndLeavesTheBox)
{
    ASSERT_TRUE(Start());
    AboutState s = OpenAbout(true);
    EXPECT_EQ(messages, std::vector<std::string>{"qf.jar not found"});
    EXPECT_EQ(s.java, "Java not loaded");
    EXPECT_TRUE(s.loadEnabled);

    // With an empty qf.jar in place loading still fails. Here only the number of messages is
    // checked, not the wording. The list is cleared first, or the earlier message would be counted
    // too.
    WriteFile("qf.jar", "");
    messages.clear();
    s = OpenAbout(true);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(s.java, "Java not loaded");
    EXPECT_TRUE(s.loadEnabled);
}

TEST_F(AppCommandsTest, AboutShowsTheJavaVersionsOnceTheEnvironmentExists)
{
    ASSERT_TRUE(Start());
    // Returning true stands for a loaded environment; both texts then appear and Load Java is
    // switched off.
    CAboutDlg::javaVersions = [](std::string& flowchart, std::string& java) {
        flowchart = "2.1";
        java = "17.0.9";
        return true;
    };
    const AboutState s = OpenAbout(false);
    EXPECT_EQ(s.java, "Flowchart version: 2.1\nJava version: 17.0.9");
    EXPECT_FALSE(s.loadEnabled);
}

TEST_F(AppCommandsTest, EquationHelpIsOneSharedReadOnlyWindow)
{
    ASSERT_TRUE(Start());
    CMainFrame* f = app->MainFrame();
    // Kept so that the test can leave the help window and see the second command bring it back.
    QMdiSubWindow* equations = f->ActiveChild();
    ASSERT_NE(equations, nullptr);
    Command(ID_EQUATION_HELP);
    ASSERT_NE(Help(), nullptr);
    EXPECT_EQ(f->ActiveChild(), Help());
    EXPECT_EQ(Help()->GetDocument(), nullptr) << "no document owns it";
    EXPECT_EQ(Help()->windowTitle(), "Equation Help");
    EXPECT_TRUE(Help()->View()->isReadOnly());
    EXPECT_EQ(Help()->BarHeight(), 0);
    // With the help window still active, the second command would prove nothing about activation.
    f->MdiClient()->setActiveSubWindow(equations);
    Command(ID_EQUATION_HELP);
    EXPECT_EQ(HelpFrames(), 1);
    EXPECT_EQ(f->ActiveChild(), Help()) << "the second time activates it";
    // Typing changes nothing.
    const std::string text = Help()->View()->GetWindowText();
    QKeyEvent k(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    // Sent straight to the view, so the result does not depend on which widget has the focus.
    QApplication::sendEvent(Help()->View(), &k);
    EXPECT_EQ(Help()->View()->GetWindowText(), text);
}

TEST_F(AppCommandsTest, EquationHelpDescribesTheLanguage)
{
    ASSERT_TRUE(Start());
    Command(ID_EQUATION_HELP);
    ASSERT_NE(Help(), nullptr);
    const std::string text = Help()->View()->GetWindowText();
    // Stops early on a missing or cut-off text, which would otherwise fail nearly every search
    // below.
    ASSERT_GT(text.size(), 2000u);
    // Every built-in function, as a call or a bare name.
    bftable.sort();
    int functions = 0;
    for (const builtin* b : bftable.entries) {
        ++functions;
        // Accepts the name followed by a bracket or a blank; a name directly before a line end
        // does not count.
        const bool found = text.find(b->name + "(") != std::string::npos || text.find(b->name + " ") != std::string::npos;
        EXPECT_TRUE(found) << b->name;
    }
    // Without a lower limit an empty table would pass, since the loop would have nothing to check.
    EXPECT_GE(functions, 51);
    // The nine system symbols with their defaults.
    for (const char* line : {"STARTTIME = 0", "STOPTIME = 10", "DT = 0.02", "DTMIN = 1e-6", "DTMAX = 1",
                             "DTOUT = 0", "TOLERANCE = 0.01", "ROOTTOL = 0.001", "TIME"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    for (int i = 0; i < 9; ++i)
        EXPECT_NE(text.find(model::ss_name[i]), std::string::npos) << model::ss_name[i];
    // The built-in methods' titles and names.
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(text.find(model_iml.get(i)->title), std::string::npos) << model_iml.get(i)->title;
        const std::string statement = std::string("METHOD ") + model_iml.get(i)->name;
        bool named = false;
        // Goes through each "METHOD " in the text, starting one character past the last hit.
        // substr cuts off at the end of the text, so a hit near the end is a plain mismatch and
        // not an error.
        for (size_t at = text.find("METHOD "); at != std::string::npos; at = text.find("METHOD ", at + 1))
            named = named || cstring::cmp(text.substr(at, statement.size()), statement) == 0;
        EXPECT_TRUE(named) << statement;
    }
    for (const char* form : {"INIT x", "d/dt(x)", "FLOW x", "NEXT x", "GUESS x", "ROOTI x", "ROOTS x", "LIMIT x",
                             "DISPLAY", "RENAME", "GRAPH(x)", "#data(x)", "y[1..3]"})
        EXPECT_NE(text.find(form), std::string::npos) << form;
}

TEST_F(AppCommandsTest, EquationHelpComesBackAtItsLastPlace)
{
    ASSERT_TRUE(Start());
    Command(ID_EQUATION_HELP);
    Help()->setGeometry(30, 20, 420, 300);
    // Read back instead of reusing the numbers, so the comparison holds even if the window adjusts
    // what it was given.
    const QRect placed = Help()->geometry();
    Help()->close();
    // The closed window is gone only after the pending events are handled; until then Help() could
    // still find it.
    Flush();
    EXPECT_EQ(Help(), nullptr);
    EXPECT_EQ(app->Settings().EquationHelp.left, placed.left());
    // The stored right edge is left plus width, 30 + 420 = 450 for the values above, whereas
    // QRect::right() would give 449.
    EXPECT_EQ(app->Settings().EquationHelp.right, placed.left() + placed.width());
    Command(ID_EQUATION_HELP);
    ASSERT_NE(Help(), nullptr);
    EXPECT_EQ(Help()->geometry(), placed);
    // A second, different place, so that the check after the restart cannot be met by the one
    // stored earlier.
    Help()->setGeometry(50, 40, 400, 280);
    const QRect moved = Help()->geometry();
    Quit();   // exit closes it and keeps its place

    // A second start within the same test: the place can only come from what was stored at exit.
    ASSERT_TRUE(Start());
    Command(ID_EQUATION_HELP);
    ASSERT_NE(Help(), nullptr);
    EXPECT_EQ(Help()->geometry(), moved);
}

TEST_F(AppCommandsTest, PageSetupShowsUSMarginsInInchesAndStoresMillimetres)
{
    ASSERT_TRUE(Start());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Stored margins are hundredths of a millimetre. 2540 of them are 25.4 mm, one inch, which
    // makes 1000 thousandths of an inch.
    EXPECT_EQ(MarginsForPageSetup(app->Settings().Margins, true).left, 1000);
    int seen = 0;
    // Takes the place of running the dialog: it receives the prepared dialog, and its return value
    // stands for the button pressed.
    app->execPageSetup = [&seen](QPageSetupDialog& d) {
        // Counted so that a command that never reaches the dialog fails, instead of skipping the
        // checks in here.
        ++seen;
        const QPageLayout layout = d.printer()->pageLayout();
        EXPECT_EQ(layout.units(), QPageLayout::Inch);
        EXPECT_DOUBLE_EQ(layout.margins().left(), 1.0);
        EXPECT_DOUBLE_EQ(layout.margins().bottom(), 1.0);
        int boxes = 0;
        for (QDoubleSpinBox* b : d.findChildren<QDoubleSpinBox*>())
            if (b->objectName().endsWith("Margin")) {
                ++boxes;
                EXPECT_DOUBLE_EQ(b->value(), 1.0) << b->objectName().toStdString();
            }
        // Guards the loop above: if the boxes were found under other names, none would be
        // compared.
        EXPECT_EQ(boxes, 4) << "the dialog shows the four margins";
        // Half an inch on the left.
        QMarginsF m = layout.margins();
        m.setLeft(0.5);
        // Only the left margin changes. 0.5 inch is 12.7 mm and is stored as 1270, while the other
        // three stay at 2540.
        d.printer()->setPageMargins(m, QPageLayout::Inch);
        return int(QDialog::Accepted);
    };
    Command(ID_FILE_PAGE_SETUP);
    EXPECT_EQ(seen, 1);
    const SettingsRect r = app->Settings().Margins;
    EXPECT_EQ(r.left, 1270);
    EXPECT_EQ(r.top, 2540);
    EXPECT_EQ(r.right, 2540);
    EXPECT_EQ(r.bottom, 2540);
    EXPECT_TRUE(app->Printer().devMode.has_value()) << "the printer choice is the program's now";
}

TEST_F(AppCommandsTest, PageSetupShowsMetricMarginsInMillimetres)
{
    ASSERT_TRUE(Start());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    app->execPageSetup = [](QPageSetupDialog& d) {
        const QPageLayout layout = d.printer()->pageLayout();
        EXPECT_EQ(layout.units(), QPageLayout::Millimeter);
        // The same stored 2540, divided by 100 for millimetres.
        EXPECT_DOUBLE_EQ(layout.margins().left(), 25.4);
        return int(QDialog::Rejected);
    };
    const SettingsRect before = app->Settings().Margins;
    Command(ID_FILE_PAGE_SETUP);
    EXPECT_EQ(app->Settings().Margins, before) << "Cancel keeps them";
    EXPECT_FALSE(app->Printer().devMode.has_value());
    // Accepted without a change, the margins go from 2540 to 25.4 mm and back, and must not drift
    // through rounding.
    app->execPageSetup = [](QPageSetupDialog&) { return int(QDialog::Accepted); };
    Command(ID_FILE_PAGE_SETUP);
    EXPECT_EQ(app->Settings().Margins, before) << "hundredths of a millimetre as stored";
}

TEST_F(AppCommandsTest, WithoutAWindowCopyAndPrintKeepTheirDefaultTextsAndAreOff)
{
    ASSERT_TRUE(Start());
    app->CloseDocument(app->DocTemplate().Documents().front());
    // The closed document's windows leave the list only once the pending events are handled, and
    // the next check needs it empty.
    Flush();
    ASSERT_TRUE(app->MainFrame()->MdiClient()->subWindowList().isEmpty());
    // The texts and states read below are those set by this call, now that there is no window to
    // take them from.
    app->MainFrame()->UpdateCommands();
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {ID_EDIT_COPY, "&Copy\tCtrl+C"},
        {ID_FILE_PRINT, "&Print...\tCtrl+P"},
        {ID_SAVE_WINDOW_AS, "Save Window As..."},
    };
    for (const auto& c : cases) {
        QAction* a = app->MainFrame()->Action(c.id);
        EXPECT_EQ(a->text().toStdString(), c.text);
        EXPECT_FALSE(a->isEnabled()) << c.text;
    }
    // These commands belong to the application and stay available with no document open.
    for (int id : {ID_APP_ABOUT, ID_EQUATION_HELP, ID_FILE_PAGE_SETUP})
        EXPECT_TRUE(app->MainFrame()->Action(id)->isEnabled()) << id;
    for (int id : {ID_DATASETS, ID_IMPORT_DATASET, ID_CHEMICAL_REACTIONS})
        EXPECT_FALSE(app->MainFrame()->Action(id)->isEnabled()) << "no document: " << id;
}

namespace {

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // False passes the event on to the widget, so it still paints; true would swallow it.
        return false;
    }
    int paints = 0;
};

}  // namespace

TEST_F(AppCommandsTest, RedrawDocumentsRepaintsEveryDocumentsGraphWindows)
{
    ASSERT_TRUE(Start());
    // Opened without a path, this is the second document beside the one present after the start.
    // The two counters below rely on there being exactly two.
    CVelmoraDoc* second = app->OpenDocumentFileKind(nullptr, false);
    ASSERT_NE(second, nullptr);
    std::vector<CGraphPageWnd*> pages;
    for (CVelmoraDoc* d : app->DocTemplate().Documents()) {
        // Gives each document its one graph window, which At(0) then returns.
        d->OnNewWindow();
        ASSERT_EQ(d->GraphWindows().Count(), 1);
        pages.push_back(dynamic_cast<COutputFrame*>(d->GraphWindows().At(0)->View())->CurrentPage());
    }
    Flush();
    PaintCounter counters[2];
    for (int i = 0; i < 2; ++i)
        pages[i]->installEventFilter(&counters[i]);
    Flush();
    // Painting caused by opening the windows has been flushed just before and is dropped here, so
    // that only the redraw is counted.
    counters[0].paints = counters[1].paints = 0;
    app->RedrawDocuments();
    // Requested repaints arrive as events, so they have to be delivered before the counts are
    // read.
    Flush();
    // More than zero, not exactly one: how many paint events a redraw leads to is not fixed.
    EXPECT_GT(counters[0].paints, 0);
    EXPECT_GT(counters[1].paints, 0);
    for (int i = 0; i < 2; ++i)
        pages[i]->removeEventFilter(&counters[i]);
}
