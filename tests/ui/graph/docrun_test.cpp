// The program runs a model document and shows its graph window.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <sstream>

#include "app/run/rundoc.h"
#include "app/storage/modelstate.h"
#include "app/storage/tagstream.h"
#include "app/core/thread.h"
#include "app_fixture.h"
#include "ui/controls/toolbarex.h"
#include "ui/frame/mainframe.h"
#include "ui/graph/graphpagewnd.h"
#include "ui/graph/outputframe.h"
#include "ui/graph/outputtab.h"

namespace {

using DocRunTest = AppFixture;

// A graph window's stored record with its rectangle, as the document file holds it.
std::string WindowRecord(COutputFrame* w)
{
    std::ostringstream out;
    TagWriter root(out);
    w->Window().SaveRecord(root, 0, true);
    root.finish();
    return out.str();
}

// The frame of the document's first graph window.
COutputFrame* FirstFrame(CVelmoraDoc* doc)
{
    return doc->GraphWindows().Empty() ? nullptr : dynamic_cast<COutputFrame*>(doc->GraphWindows().At(0)->View());
}

const char* const Decay = "METHOD RK4\r\nSTOPTIME = 10\r\nDT = 0.02\r\nx' = -x\r\nINIT x = 1\r\ny = 1 - x\r\n";

}

TEST_F(DocRunTest, DecayModelRunGivesOneCaptionedGraphWindow)
{
    WriteFile("decay.txt", Decay);
    ASSERT_TRUE(Start({QString::fromStdString(Home() + "decay.txt")}));
    ASSERT_EQ(app->DocTemplate().Documents().size(), 1u);
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    ASSERT_TRUE(app->MainFrame()->RouteCommand(32774));
    auto done = [&] { return !doc->GraphWindows().Empty() && doc->GraphWindows().At(0)->LastRunNumber() > 0; };
    for (int i = 0; i < 500 && (!done() || doc->IsRunning() || !app->Worker()->isIdle()); ++i) {
        app->Worker()->waitIdle(20);
        Flush();
        app->OnIdle(0);
    }
    ASSERT_EQ(doc->GraphWindows().Count(), 1);
    COutputFrame* w = FirstFrame(doc);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mdiArea(), app->MainFrame()->MdiClient());
    // A new window without a stored place lies inside the MDI area, where the user sees it.
    const QRect area = app->MainFrame()->MdiClient()->viewport()->rect();
    EXPECT_TRUE(area.contains(w->geometry())) << area.width() << "x" << area.height() << " "
                                              << w->geometry().x() << "," << w->geometry().y() << " "
                                              << w->geometry().width() << "x" << w->geometry().height();
    EXPECT_EQ(w->windowTitle().toStdString(), doc->GetTitle() + " - Run 1: x', x, y vs. TIME");
    const QString text = QString::fromStdString(w->Tab()->RunText());
    EXPECT_TRUE(QRegularExpression("^Run 1: 500 steps in \\S+ seconds$").match(text).hasMatch()) << text.toStdString();
    ToolBarEx* buttons = w->CurrentPage()->VarButtons();
    ASSERT_TRUE(buttons);
    QStringList names;
    for (QAction* a : buttons->actions())
        names << a->text();
    EXPECT_EQ(names, (QStringList{"x'", "x", "y"}));
    // Closing the only graph window asks before its run goes.
    answer = IDCANCEL;
    messages.clear();
    EXPECT_FALSE(w->close());
    EXPECT_EQ(messages, std::vector<std::string>{"Run 1 will be discarded if this window is closed."});
    answer = IDOK;
    Quit();
}

TEST_F(DocRunTest, TwoPageWindowStateIsWrittenReadAndWrittenAgainByteForByte)
{
    WriteFile("decay.txt", Decay);
    ASSERT_TRUE(Start({QString::fromStdString(Home() + "decay.txt")}));
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    ASSERT_TRUE(app->MainFrame()->RouteCommand(32774));
    for (int i = 0; i < 500 && (doc->GraphWindows().Empty() || doc->GraphWindows().At(0)->LastRunNumber() == 0 ||
                                !app->Worker()->isIdle());
         ++i) {
        app->Worker()->waitIdle(20);
        Flush();
        app->OnIdle(0);
    }
    ASSERT_EQ(doc->GraphWindows().Count(), 1);
    COutputFrame* w = FirstFrame(doc);
    w->Tab()->OnCommand(COutputTab::ID_NEWPAGE);
    w->Tab()->OnCommand(COutputTab::ID_FFT);
    w->Tab()->OnCommand(COutputTab::ID_GRID);
    w->CurrentPage()->Page().GetPlot().Axis(0).SetScale(AxisScale{5, 0, 5});
    w->Window().SetLock(true);
    std::string error;
    const std::string path = Home() + "saved.vlx";
    ASSERT_TRUE(doc->OnSaveDocument(path, error)) << error;
    const std::string first = WindowRecord(w);
    answer = IDOK;
    Quit();

    ASSERT_TRUE(Start({QString::fromStdString(path)}));
    ASSERT_EQ(app->DocTemplate().Documents().size(), 1u);
    CVelmoraDoc* again = app->DocTemplate().Documents()[0];
    again->EnsureCompiled(false);
    Flush();
    ASSERT_EQ(again->GraphWindows().Count(), 1);
    COutputFrame* w2 = FirstFrame(again);
    ASSERT_EQ(w2->Tab()->PageCount(), 2);
    EXPECT_TRUE(w2->Tab()->GetPage(1)->Page().Fft());
    EXPECT_EQ(w2->Tab()->GetPage(1)->Page().GetPlot().Axis(0).GetScale().max, 5);
    EXPECT_TRUE(w2->Window().Locked());
    EXPECT_EQ(WindowRecord(w2), first);
    answer = IDOK;
    Quit();
}
