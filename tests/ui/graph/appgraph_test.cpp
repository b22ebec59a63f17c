// Graph windows in the running program, driven as a user drives them: initial conditions and
// Run Model start runs, menu commands and accelerators reach what they name and nothing else,
// Save Graph As keeps the chosen type, the sliders show and keep the present value.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QtTest/QTest>

#include "app/core/thread.h"
#include "app/run/run.h"
#include "app_fixture.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/graph/graphpagewnd.h"
#include "ui/graph/outputframe.h"
#include "ui/graph/outputtab.h"
#include "ui/resource.h"
#include "ui/sliders/sliderbar.h"

namespace {

// Two decaying states: a phase plane of initial values.
const char* const Decay =
    "METHOD RK4\r\nSTOPTIME = 10\r\nDT = 0.02\r\nx' = -x\r\ny' = -2*y\r\nINIT x = 1\r\nINIT y = 1\r\n";

class AppGraphTest : public AppFixture {
protected:
    void StartDecay(const char* text = Decay)
    {
        WriteFile("decay.txt", text);
        ASSERT_TRUE(Start({QString::fromStdString(Home() + "decay.txt")}));
        f = app->MainFrame();
        doc = app->DocTemplate().Documents().at(0);
        f->activateWindow();
        QApplication::setActiveWindow(f);
    }
    // Waits until the run's end is committed and the worker is idle: the first graph window
    // holds run n, or (n = 0) a last run other than the one held.
    bool Settle(int n, const RCPtr<::Run>& before = RCPtr<::Run>())
    {
        auto done = [&] {
            if (doc->GraphWindows().Empty() || doc->IsRunning() || !app->Worker()->isIdle())
                return false;
            const GraphWindow* w = doc->GraphWindows().At(0);
            return n ? w->LastRunNumber() >= n : w->LastRun() && w->LastRun() != before.get();
        };
        for (int i = 0; i < 500 && !done(); ++i) {
            app->Worker()->waitIdle(20);
            Flush();
            app->OnIdle(0);
        }
        return done();
    }
    COutputFrame* Graph(int i = 0) { return dynamic_cast<COutputFrame*>(doc->GraphWindows().At(i)->View()); }
    // Run 1 by the accelerator, in its own graph window, which becomes active.
    COutputFrame* FirstRun()
    {
        f->UpdateCommands();
        QTest::keyClick(f, Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(Settle(1));
        COutputFrame* w = doc->GraphWindows().Empty() ? nullptr : Graph();
        if (w) {
            f->MdiClient()->setActiveSubWindow(w);
            f->UpdateCommands();
        }
        return w;
    }
    // The current page as a phase plane of y against x over fixed axes, laid out.
    DrawRect PhasePlane(COutputFrame* w)
    {
        COutputView& v = w->CurrentPage()->Page();
        v.SetXVariable(new SymID(doc->FindParameter("x")));
        v.SetYVariables({YVarID(new SymID(doc->FindParameter("y")))});
        v.Refresh(COutputView::RefreshData);
        for (int axis : {0, 1})
            v.GetPlot().Axis(axis).SetScale(AxisScale{4, 0, 2});
        v.Refresh(COutputView::RefreshScales);
        w->CurrentPage()->Render();
        w->Window().UpdateButtons();
        return v.GetPlot().DataRect();
    }

    CMainFrame* f = nullptr;
    CVelmoraDoc* doc = nullptr;
};

// Picking a point on a phase plane sets both initial values and runs; so does Run Model.
TEST_F(AppGraphTest, PickingInitialConditionsAndRunModelStartRuns)
{
    StartDecay();
    COutputFrame* w = FirstRun();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), doc->GetTitle() + " - Run 1: x', x, y', y vs. TIME");
    const DrawRect r = PhasePlane(w);
    QAction* initial = w->Tab()->Action(ID_INITIAL_CONDITIONS);
    ASSERT_TRUE(initial->isEnabled());
    initial->trigger();
    CGraphPageWnd* page = w->CurrentPage();
    ASSERT_TRUE(page->Page().InitialConditions());
    const QPoint at((r.left + r.right - 1) / 2, r.top);   // x = 1, y = 2
    const RCPtr<::Run> first(w->Window().LastRun());   // held, so that no new run takes its place
    doc->SetModifiedFlag(false);
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FLOAT_EQ(static_cast<float>(doc->FindParameter("y")->param()), 2.0f);
    EXPECT_TRUE(doc->IsModified()) << "the picked values are the document's";
    ASSERT_TRUE(Settle(0, first)) << "no run after the pick";
    // The window replaces its run (Overlay is off), so the new one is numbered 1 again.
    EXPECT_EQ(w->windowTitle().toStdString(), doc->GetTitle() + " - Run 1: y vs. x");
    EXPECT_NE(w->Window().LastRun(), first.get());

    // Overlay on: Run Model adds the next run beside it.
    w->Tab()->Action(ID_OVERLAY)->trigger();
    ASSERT_TRUE(w->Window().Overlay());
    w->Tab()->Action(ID_RUN_MODEL)->trigger();
    ASSERT_TRUE(Settle(2));
    EXPECT_EQ(w->windowTitle().toStdString(), doc->GetTitle() + " - Runs 1-2: y vs. x");
    answer = IDOK;
    Quit();
}

// With a graph window active, New Flowchart (Ctrl+Shift+N) is New Flowchart: the page keeps its
// zoom; New Window and Choose Variables are in reach and do what they say.
TEST_F(AppGraphTest, GraphMenuCommandsReachTheirOwnHandlers)
{
    StartDecay();
    COutputFrame* w = FirstRun();
    ASSERT_NE(w, nullptr);
    COutputView& v = w->CurrentPage()->Page();
    const DrawRect r = v.GetPlot().DataRect();
    v.Zoom(DrawRect{r.left, r.top, (r.left + r.right) / 2, (r.top + r.bottom) / 2}, true);
    ASSERT_TRUE(v.CanZoomOut());
    messages.clear();
    QTest::keyClick(f, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(v.CanZoomOut()) << "New Flowchart popped the zoom stack";
    EXPECT_EQ(messages, std::vector<std::string>{"qf.jar not found"});

    f->MdiClient()->setActiveSubWindow(w);
    f->UpdateCommands();
    ASSERT_EQ(f->ActiveChild(), w);
    ASSERT_TRUE(f->Action(ID_CHOOSE_VARIABLES)->isEnabled());
    ASSERT_TRUE(f->Action(ID_NEW_WINDOW)->isEnabled());
    QString chooser;
    QObject answering;   // a dialog that never opened takes its answer along
    QTimer::singleShot(0, &answering, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            chooser = d->windowTitle();
            d->reject();
        }
    });
    messages.clear();
    f->Action(ID_CHOOSE_VARIABLES)->trigger();
    EXPECT_EQ(chooser.toStdString(), "Choose Variables");
    f->Action(ID_NEW_WINDOW)->trigger();
    EXPECT_EQ(doc->GraphWindows().Count(), 2);
    answer = IDOK;
    Quit();
}

// Ctrl+C copies what Edit > Copy copies, in graph view and in table view, wherever the page's
// focus is.
TEST_F(AppGraphTest, CtrlCCopiesTheGraphAndTheTable)
{
    StartDecay();
    COutputFrame* w = FirstRun();
    ASSERT_NE(w, nullptr);
    CGraphPageWnd* page = w->CurrentPage();
    page->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(page, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* graph = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->data("image/bmp").startsWith("BM"));

    w->Tab()->Action(ID_TABLE)->trigger();
    ASSERT_TRUE(page->Page().TableMode());
    ASSERT_NE(page->TableWnd(), nullptr);
    page->TableWnd()->viewport()->setFocus();
    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(page->TableWnd()->viewport(), Qt::Key_C, Qt::ControlModifier);
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith("TIME\tx':1\tx:1\t")) << text.left(40).toStdString();
    answer = IDOK;
    Quit();
}

// Save Graph As: the type chosen decides the format of a name typed without an extension.
TEST_F(AppGraphTest, SaveGraphAsWritesTheChosenTypeForANameWithoutExtension)
{
    StartDecay();
    COutputFrame* w = FirstRun();
    ASSERT_NE(w, nullptr);
    const struct {
        int filter;
        const char *typed, *written, *magic;
    } cases[] = {{1, "a", "a.emf", "\x01"}, {0, "b", "b.bmp", "BM"}, {1, "c.bmp", "c.bmp", "BM"}, {0, "d.emf", "d.emf", "\x01"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromStdString(Home() + c.typed);
        QObject answering;
        QTimer::singleShot(0, &answering, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            // The type chosen as a user does, in the dialog's type box.
            auto* types = d->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(types, nullptr);
            types->setFocus();
            QTest::keyClick(types, c.filter ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_EQ(d->selectedNameFilter(), d->nameFilters().at(c.filter));
            d->selectFile(typed);
            static_cast<QDialog*>(d)->accept();
        });
        f->Action(ID_SAVE_WINDOW_AS)->trigger();
        QFile file(QString::fromStdString(Home() + c.written));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(2).startsWith(c.magic));
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Home() + "a.bmp")));
    answer = IDOK;
    Quit();
}

// Ctrl+F4 closes the active child window as its close button does, and the window behind it
// becomes active; Ctrl+F6 and Ctrl+Tab go round the windows, from the editor too.
TEST_F(AppGraphTest, ChildWindowKeysCloseAndGoRound)
{
    StartDecay();
    COutputFrame* a = FirstRun();
    ASSERT_NE(a, nullptr);
    auto* frames = static_cast<CDocFrames*>(doc->Windows());
    GraphWindow* second = doc->Windows()->CreateGraphWindow(TagRect(), true, nullptr);
    auto* b = second ? dynamic_cast<COutputFrame*>(second->View()) : nullptr;
    ASSERT_NE(b, nullptr);
    f->MdiClient()->setActiveSubWindow(frames->EquationsFrame());
    f->MdiClient()->setActiveSubWindow(a);
    f->MdiClient()->setActiveSubWindow(b);
    messages.clear();
    QTest::keyClick(f, Qt::Key_F4, Qt::ControlModifier);
    Flush();
    EXPECT_EQ(doc->GraphWindows().Count(), 1);
    EXPECT_TRUE(messages.empty());   // b held no run
    EXPECT_EQ(f->ActiveChild(), a) << "closing went back to " << f->ActiveChild()->windowTitle().toStdString();

    // a holds run 1: the key asks as the close button does; Cancel keeps it.
    answer = IDCANCEL;
    QTest::keyClick(f, Qt::Key_F4, Qt::ControlModifier);
    Flush();
    EXPECT_EQ(messages, std::vector<std::string>{"Run 1 will be discarded if this window is closed."});
    EXPECT_EQ(f->ActiveChild(), a);
    answer = IDOK;

    QTest::keyClick(f, Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(f->ActiveChild(), frames->EquationsFrame());
    QTest::keyClick(f, Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(f->ActiveChild(), a);
    CEquationView* editor = frames->EquationsFrame()->View();
    f->MdiClient()->setActiveSubWindow(frames->EquationsFrame());
    editor->setFocus();
    const QString text = editor->toPlainText();
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(f->ActiveChild(), a);
    EXPECT_EQ(editor->toPlainText(), text);
    Quit();
}

// The sliders window shows the parameter's value, not the track's nearest step, and a click on
// the thumb that leaves it in place changes nothing.
TEST_F(AppGraphTest, SlidersShowAndKeepThePresentValue)
{
    StartDecay("METHOD RK4\r\nSTOPTIME = 1\r\nDT = 0.1\r\nk = 0.25\r\nx' = -k*x\r\nINIT x = 1\r\n");
    ASSERT_TRUE(doc->EnsureCompiled(false));
    symbol* k = doc->FindParameter("k");
    SliderDef def;
    def.param = k;
    def.minimum = 0;
    def.maximum = 1;
    def.step = 0.3;
    doc->SetSliders({def});
    doc->SetModifiedFlag(false);
    ASSERT_TRUE(f->RouteCommand(ID_SHOW_SLIDERS));
    SliderBar* bar = static_cast<CDocFrames*>(doc->Windows())->Sliders();
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(bar->ShownValue(0), 0.25);
    SliderEx* track = bar->Row(0).track;
    QStyleOptionSlider opt;
    opt.initFrom(track);
    opt.orientation = Qt::Horizontal;
    opt.minimum = track->minimum();
    opt.maximum = track->maximum();
    opt.sliderPosition = opt.sliderValue = track->value();
    const QPoint thumb = track->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, track).center();
    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, thumb);
    QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, thumb);
    Flush();
    EXPECT_EQ(k->param(), 0.25);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->GraphWindows().Empty()) << "a run started";
    // A real move still sets and runs.
    QTest::keyClick(track, Qt::Key_Right);
    EXPECT_NEAR(k->param(), 2.0 / 3, 1e-12);
    EXPECT_DOUBLE_EQ(bar->ShownValue(0), k->param());
    EXPECT_TRUE(Settle(1));
    answer = IDOK;
    Quit();
}

}  // namespace
