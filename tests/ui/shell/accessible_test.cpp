// Every control of every window and dialog the program opens has a name for screen readers.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "app/core/thread.h"
#include "app_fixture.h"
#include "ui/datasets/datasetsview.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/editor/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/graph/graphpagewnd.h"
#include "ui/graph/outputframe.h"
#include "ui/graph/outputtab.h"
#include "ui/resource.h"
#include "ui/sliders/sliderbar.h"

namespace {

// The roles a user operates or reads as a control.
bool IsControl(QAccessible::Role role)
{
    // Roles outside this list, such as static text or a plain container, are passed over and may
    // stay nameless. A control with a role not listed here is not checked until the role is added.
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::PageTabList:
    case QAccessible::ProgressBar:
    case QAccessible::Graphic:
    case QAccessible::Canvas:
        return true;
    default:
        return false;
    }
}

// The child frame a widget lies in within its top-level window, or none.
QMdiSubWindow* FrameOf(QWidget* w)
{
    // Starts with the widget itself, so a child frame yields itself. The walk ends at the first
    // top-level window, so a dialog whose parent lies in a child frame is not counted as part of
    // that frame.
    for (; w; w = w->parentWidget()) {
        if (auto* f = qobject_cast<QMdiSubWindow*>(w))
            return f;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// The visible controls of window without a name, as "class role 'object name'". A window is a
// top-level window or a child frame; a top-level window's child frames are windows of their own.
std::vector<std::string> Unnamed(QWidget* window)
{
    std::vector<std::string> out;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren returns descendants only, so the window itself is added to be checked as well.
    widgets.prepend(window);
    // Null for a top-level window, and FrameOf gives null for widgets outside any child frame, so
    // one comparison serves both cases.
    auto* frame = qobject_cast<QMdiSubWindow*>(window);
    for (QWidget* w : widgets) {
        // Three kinds of widget are left out: those in another top-level window, which
        // findChildren reaches through parentage; hidden ones; and those of another frame. A
        // button in the Notes frame is therefore skipped when the main frame is listed and found
        // when Notes is.
        if (w->window() != window->window() || !w->isVisibleTo(window->window()) || FrameOf(w) != frame)
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || !IsControl(a->role()))
            continue;
        // A name made only of blanks counts as missing.
        if (a->text(QAccessible::Name).trimmed().isEmpty())
            out.push_back(std::string(w->metaObject()->className()) + " role " + std::to_string(a->role()) + " '" +
                          w->objectName().toStdString() + "'");
    }
    return out;
}

// The helpers add what they find to one list that is checked at the end of the test, so a single
// run names all the controls found instead of stopping at the first.
class AccessibleTest : public AppFixture {
protected:
    // Opens a modal dialog with open() and lists it once it is up; then closes it.
    void Dialog(const char* what, const std::function<void()>& open)
    {
        bool seen = false;
        // Context object of the timer below. If open() returns without a dialog, its destruction
        // cancels the pending call, which would otherwise use locals that are gone.
        QObject answering;
        // Must be set up before open(), which does not return while the dialog is up; the call is
        // delivered by the dialog's own event loop.
        QTimer::singleShot(0, &answering, [&] {
            QWidget* d = QApplication::activeModalWidget();
            ASSERT_NE(d, nullptr) << what;
            seen = true;
            // Lets pending show and layout events through, so that visibility is settled before
            // the controls are listed.
            QApplication::processEvents();
            for (const std::string& u : Unnamed(d))
                unnamed.push_back(std::string(what) + ": " + u);
            // Pages of a tabbed dialog are controls too: show each once.
            for (QTabWidget* tabs : d->findChildren<QTabWidget*>())
                for (int i = 1; i < tabs->count(); ++i) {
                    // Counting from 1 relies on the dialog opening on page 0, which the listing
                    // above has covered. Controls outside the pages are listed again for each
                    // page: one nameless button beside three pages gives three entries.
                    tabs->setCurrentIndex(i);
                    for (const std::string& u : Unnamed(d))
                        unnamed.push_back(std::string(what) + " page " + std::to_string(i) + ": " + u);
                }
            // Ends the modal loop, which lets open() return to Dialog().
            static_cast<QDialog*>(d)->reject();
        });
        open();
        EXPECT_TRUE(seen) << what << " did not open";
    }
    // Runs command and waits until a modal dialog of that title is up; lists it and closes it.
    void Report(const char* what, int command)
    {
        bool seen = false;
        // A local timer: it stops when the function returns, so its handler cannot run after the
        // captured locals are gone.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Another modal dialog may be up first; it is passed over by its title and the next
            // tick looks again.
            if (!d || d->windowTitle() != what)
                return;
            // Stopped before the listing and the close, so no further tick handles the same
            // dialog.
            poll.stop();
            seen = true;
            for (const std::string& u : Unnamed(d))
                unnamed.push_back(std::string(what) + ": " + u);
            d->reject();
        });
        poll.start();
        ASSERT_TRUE(app->MainFrame()->RouteCommand(command)) << what;
        // The command returns before the report is up. Each turn gives the worker up to 10 ms,
        // delivers events so the poll can fire, and makes an idle pass. After 500 turns the wait
        // is given up and the check below fails.
        for (int i = 0; i < 500 && !seen; ++i) {
            app->Worker()->waitIdle(10);
            Flush();
            app->OnIdle(0);
        }
        EXPECT_TRUE(seen) << what << " did not open";
    }
    void Window(const char* what, QWidget* w)
    {
        // Leaves only this helper, not the test, so callers that go on to use the window check the
        // pointer again.
        ASSERT_NE(w, nullptr) << what;
        QApplication::processEvents();
        for (const std::string& u : Unnamed(w))
            unnamed.push_back(std::string(what) + ": " + u);
    }
    bool Settle()
    {
        // Waits for a graph window, a finished run in it and an idle worker. Empty() is tested
        // first because At(0) needs a window. The result says only that a window exists.
        for (int i = 0; i < 500 && (doc->GraphWindows().Empty() || doc->GraphWindows().At(0)->LastRunNumber() == 0 ||
                                    !app->Worker()->isIdle());
             ++i) {
            app->Worker()->waitIdle(20);
            Flush();
            app->OnIdle(0);
        }
        return !doc->GraphWindows().Empty();
    }

    CVelmoraDoc* doc = nullptr;
    std::vector<std::string> unnamed;
};

TEST_F(AccessibleTest, EveryControlOfEveryWindowAndDialogHasAName)
{
    // A small model that runs quickly; its parameter k is used for the slider further down.
    WriteFile("decay.txt", "METHOD RK4\r\nSTOPTIME = 10\r\nDT = 0.02\r\nk = 1\r\nx' = -k*x\r\nINIT x = 1\r\n");
    ASSERT_TRUE(Start({QString::fromStdString(Home() + "decay.txt")}));
    CMainFrame* f = app->MainFrame();
    doc = app->DocTemplate().Documents().at(0);
    auto* frames = static_cast<CDocFrames*>(doc->Windows());
    Window("main frame", f);
    Window("Equations", frames->EquationsFrame());
    f->MdiClient()->setActiveSubWindow(frames->EquationsFrame());
    f->UpdateCommands();
    // Find and Replace are modeless.
    f->RouteCommand(ID_EDIT_FIND);
    Window("Find", f->FindDialog());
    if (f->FindDialog())
        f->FindDialog()->close();
    // Find and Replace are both reached through FindDialog(), so the first is closed and the
    // events are flushed before the second is opened.
    Flush();
    f->RouteCommand(ID_EDIT_REPLACE);
    Window("Replace", f->FindDialog());
    if (f->FindDialog())
        f->FindDialog()->close();
    Flush();
    ASSERT_TRUE(f->RouteCommand(ID_NOTES));
    Window("Notes", frames->NotesFrame());
    ASSERT_TRUE(f->RouteCommand(ID_PARAMETER_WINDOW));
    Window("Parameters", frames->ParamFrame());
    // The command's result is dropped in these calls; Dialog() itself reports a command that
    // opened nothing.
    Dialog("Preferences", [&] { f->RouteCommand(ID_PREFERENCES); });
    Dialog("Model Settings", [&] { f->RouteCommand(ID_MODEL_SETTINGS); });
    Dialog("Batch Runs", [&] { f->RouteCommand(ID_BATCH_RUNS); });
    Dialog("Define Sliders", [&] { f->RouteCommand(ID_DEFINE_SLIDERS); });
    Dialog("Open", [&] { f->RouteCommand(ID_FILE_OPEN); });
    Dialog("Save As", [&] { f->RouteCommand(ID_FILE_SAVE_AS); });

    f->MdiClient()->setActiveSubWindow(frames->EquationsFrame());
    f->UpdateCommands();
    ASSERT_TRUE(f->RouteCommand(ID_RUN));
    ASSERT_TRUE(Settle());
    auto* graph = dynamic_cast<COutputFrame*>(doc->GraphWindows().At(0)->View());
    f->MdiClient()->setActiveSubWindow(graph);
    f->UpdateCommands();
    Window("graph window", graph);
    graph->Tab()->Action(ID_TABLE)->trigger();
    Window("graph window, table", graph);
    // The same action switches back, so the dialogs that follow are opened from the graph and not
    // from the table.
    graph->Tab()->Action(ID_TABLE)->trigger();
    Dialog("Choose Variables", [&] { f->RouteCommand(ID_CHOOSE_VARIABLES); });
    Dialog("Axis Settings", [&] { f->RouteCommand(ID_AXIS_SETTINGS); });
    Dialog("Save Graph As", [&] { f->RouteCommand(ID_SAVE_WINDOW_AS); });

    SliderDef def;
    def.param = doc->FindParameter("k");
    // The range 0 to 2 holds the parameter's present value of 1.
    def.minimum = 0;
    def.maximum = 2;
    def.step = 0.1;
    doc->SetSliders({def});
    ASSERT_TRUE(f->RouteCommand(ID_SHOW_SLIDERS));
    Window("Sliders", frames->Sliders());

    // The Datasets window and its dialogs over a table file.
    WriteFile("observed.txt", "t x\n0 1\n1 0.6\n2 0.4\n3 0.2\n");
    const int observed = doc->ImportVectorDataset(Home() + "observed.txt", "observed");
    ASSERT_GE(observed, 0);
    // Answers the program's request for a file with the table, so that the click on Import leads
    // on to the dialog to be listed.
    app->chooseFile = [this](bool, const std::string&) { return Home() + "observed.txt"; };
    ASSERT_TRUE(f->RouteCommand(ID_DATASETS));
    CDatasetsFrame* datasets = frames->DatasetsFrame();
    Window("Datasets", datasets);
    ASSERT_NE(datasets, nullptr);
    Dialog("Import Dataset", [&] { datasets->View()->ImportButton()->click(); });
    // Rename works on the selected dataset, so one has to be selected first.
    datasets->View()->SelectDataset(observed);
    Dialog("Rename Dataset", [&] { datasets->View()->RenameButton()->click(); });
    f->MdiClient()->setActiveSubWindow(frames->EquationsFrame());
    f->UpdateCommands();
    Dialog("Chemical Reactions", [&] { f->RouteCommand(ID_CHEMICAL_REACTIONS); });

    // The analyses.
    Dialog("Sensitivity", [&] { f->RouteCommand(ID_SENSITIVITY); });
    Dialog("Boundary Value ODE", [&] { f->RouteCommand(ID_BOUNDARY_VALUE); });
    Dialog("Curve Fit", [&] { f->RouteCommand(ID_CURVE_FIT); });
    Dialog("Optimize", [&] { f->RouteCommand(ID_OPTIMIZE); });
    Dialog("Parameter Plot", [&] { f->RouteCommand(ID_PARAMETER_PLOT); });
    Report("Check DT Report", ID_CHECK_DT);

    // Help and Page Setup.
    Dialog("About", [&] { f->RouteCommand(ID_APP_ABOUT); });
    ASSERT_TRUE(f->RouteCommand(ID_EQUATION_HELP));
    Window("Equation Help", app->EquationHelpFrame());
    Dialog("Page Setup", [&] { f->RouteCommand(ID_FILE_PAGE_SETUP); });

    // Without a handler the real box opens, which is what has to be listed here. The one that was
    // installed is kept and put back.
    const MessageBoxHandler recording = SetMessageBoxHandler(nullptr);
    Dialog("message box", [&] { AppMessageBox("A message.", MB_OKCANCEL); });
    SetMessageBoxHandler(recording);

    // The text after << is evaluated only when the check fails, so the list is put together just
    // for a failure.
    EXPECT_TRUE(unnamed.empty()) << [&] {
        std::string s;
        for (const std::string& u : unnamed)
            s += u + "\n";
        return s;
    }();
    answer = IDOK;
    Quit();
}

}  // namespace
