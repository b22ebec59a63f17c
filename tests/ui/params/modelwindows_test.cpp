// The document's parameter window, slider bar and model font in the running program.
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest/QTest>

#include "app/core/thread.h"

#include "app_fixture.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/graph/graphpagewnd.h"
#include "ui/graph/outputframe.h"
#include "ui/params/paramview.h"
#include "app/graph/outputview.h"
#include "ui/resource.h"

namespace {

class ModelWindowsTest : public AppFixture {
protected:
    CVelmoraDoc* Doc() { return app->DocTemplate().Documents()[0]; }
    CDocFrames* Frames() { return static_cast<CDocFrames*>(Doc()->Windows()); }
    void StartWith(const char* equations)
    {
        ASSERT_TRUE(Start());
        ASSERT_EQ(app->DocTemplate().Documents().size(), 1u);
        QTextEdit* view = Frames()->EquationsFrame()->View();
        view->selectAll();
        view->insertPlainText(equations);
    }
};

TEST_F(ModelWindowsTest, ParameterWindowFollowsTheDocument)
{
    StartWith("k = 2\nx' = -k*x\ninit x = 1\n");
    app->MainFrame()->RouteCommand(ID_PARAMETER_WINDOW);
    CParamFrame* frame = Frames()->ParamFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(Doc()->Windows()->IsOpen(DW_PARAMETERS));
    CParamView* view = frame->View();
    int k = -1;
    for (int i = 0; i < view->List()->count(); ++i)
        if (view->List()->Row(i)->sym->name == "k")
            k = i;
    ASSERT_GE(k, 0);
    view->SelectRow(k);
    symbol* sym = Doc()->FindParameter("k");
    Doc()->SetParam(sym, 3.5, false);   // a slider or a script
    EXPECT_EQ(view->Edit()->text(), "3.5");
    EXPECT_EQ(view->List()->Mark(k), "*");
    Doc()->Windows()->EnableRunInput(false);
    EXPECT_FALSE(view->Edit()->isEnabled());
    Doc()->Windows()->EnableRunInput(true);
    EXPECT_TRUE(view->Edit()->isEnabled());
    // Opening it again activates the same frame.
    app->MainFrame()->RouteCommand(ID_PARAMETER_WINDOW);
    EXPECT_EQ(Frames()->ParamFrame(), frame);
    Quit();
}

// An invalid entry's message stays in the status bar through a run, as the entry does, and goes
// with the entry: another row, a recompile that refills the list, the window closed.
TEST_F(ModelWindowsTest, AnInvalidEntrysMessageLastsAsLongAsTheEntry)
{
    StartWith("k = 2\nx' = -k*x\ninit x = 1\n");
    CMainFrame* f = app->MainFrame();
    ASSERT_TRUE(f->RouteCommand(ID_PARAMETER_WINDOW));
    CParamView* view = Frames()->ParamFrame()->View();
    QLabel* status = f->MessagePane();
    auto typeInvalid = [&] {
        view->SelectRow(0);
        view->Edit()->setFocus();
        view->Edit()->selectAll();
        QTest::keyClicks(view->Edit(), "2*q");
        ASSERT_EQ(status->text().toStdString(), "q: symbol cannot be used in this context");
    };
    typeInvalid();
    ASSERT_TRUE(f->RouteCommand(ID_RUN));
    for (int i = 0; i < 200 && (Doc()->GraphWindows().Empty() || Doc()->IsRunning() || !app->Worker()->isIdle()); ++i) {
        app->Worker()->waitIdle(20);
        Flush();
        app->OnIdle(0);
    }
    ASSERT_FALSE(Doc()->GraphWindows().Empty());
    EXPECT_EQ(status->text().toStdString(), "q: symbol cannot be used in this context") << "the run dropped it";
    EXPECT_EQ(view->Edit()->text(), "2*q");

    view->SelectRow(1);
    EXPECT_EQ(status->text(), "Ready");
    typeInvalid();
    Frames()->EquationsFrame()->View()->moveCursor(QTextCursor::End);
    Frames()->EquationsFrame()->View()->insertPlainText("z = 1\n");
    ASSERT_TRUE(f->RouteCommand(ID_COMPILE));
    EXPECT_EQ(status->text(), "Ready");
    typeInvalid();
    Frames()->ParamFrame()->close();
    Flush();
    EXPECT_EQ(status->text(), "Ready");
    answer = IDNO;
    Quit();
}

TEST_F(ModelWindowsTest, SliderBarFollowsTheParameterAndKeepsItsPlace)
{
    StartWith("k = 2\nx' = -k*x\ninit x = 1\n");
    ASSERT_TRUE(Doc()->EnsureCompiled(false));
    Doc()->SetSliders({SliderDef{Doc()->FindParameter("k"), 0, 10, 1, false, false}});
    Doc()->Windows()->OpenWindow(DW_SLIDERS);
    SliderBar* bar = Frames()->Sliders();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), QString::fromStdString(Doc()->GetTitle()) + " - Sliders");
    Doc()->SetParam(Doc()->FindParameter("k"), 7, false);
    EXPECT_EQ(bar->Row(0).track->value(), 7);
    Doc()->Windows()->EnableRunInput(false);
    EXPECT_FALSE(bar->Row(0).track->isEnabled());
    Doc()->Windows()->EnableRunInput(true);
    bar->close();   // the user closes it: the document keeps its rectangle
    Flush();
    EXPECT_FALSE(Doc()->Windows()->IsOpen(DW_SLIDERS));
    const TagRect& r = Doc()->SavedRect(DW_SLIDERS);
    EXPECT_GT(r.right, r.left);
    Quit();
}

TEST_F(ModelWindowsTest, TwelvePointBoldReachesTheEquationsWindowAndEveryGraphWindow)
{
    StartWith("k = 2\n");
    ASSERT_TRUE(Doc()->EnsureCompiled(false));
    auto* a = dynamic_cast<COutputFrame*>(Doc()->Windows()->CreateGraphWindow(TagRect(), true, nullptr)->View());
    auto* b = dynamic_cast<COutputFrame*>(Doc()->Windows()->CreateGraphWindow(TagRect(), true, nullptr)->View());
    ASSERT_TRUE(a && b);
    FontSpec f = Doc()->ModelFont();
    f.height = 240;
    f.bold = true;
    Doc()->SetModelFont(f);
    // The text's own format, which is what the editor shows.
    FontSpec shown;
    Frames()->EquationsFrame()->View()->GetFormatRun(0, shown);
    EXPECT_EQ(shown.height, 240);
    EXPECT_TRUE(shown.bold);
    for (COutputFrame* w : {a, b}) {
        const FontSpec& title = w->CurrentPage()->Page().GetPlot().titleFont;
        EXPECT_EQ(title.height, 240);
        EXPECT_EQ(title.face, f.face);
    }
    Quit();
}

}  // namespace
