// The program runs a model document and shows its graph window.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>

#include "app/run/rundoc.h"
#include "app/thread.h"
#include "app_fixture.h"
#include "controls/toolbarex.h"
#include "frame/mainframe.h"
#include "graphwin/graphpagewnd.h"
#include "graphwin/outputframe.h"
#include "graphwin/outputtab.h"

namespace {

using DocRunTest = AppFixture;

// The run takes 10 / 0.02 = 500 steps, the number expected in the run text. The lines end in CR
// LF, as in a text file on Windows.
const char* const Decay = "METHOD RK4\r\nSTOPTIME = 10\r\nDT = 0.02\r\nx' = -x\r\nINIT x = 1\r\ny = 1 - x\r\n";

}

TEST_F(DocRunTest, DecayModelRunGivesOneCaptionedGraphWindow)
{
    WriteFile("decay.txt", Decay);
    ASSERT_TRUE(Start({QString::fromStdString(Home() + "decay.txt")}));
    ASSERT_EQ(app->DocTemplate().Documents().size(), 1u);
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    ASSERT_TRUE(app->MainFrame()->RouteCommand(32774));
    auto done = [&] { return !doc->GraphWindows().empty() && doc->GraphWindows()[0]->LastRunNumber() > 0; };
    for (int i = 0; i < 500 && (!done() || doc->IsRunning() || !app->Worker()->isIdle()); ++i) {
        app->Worker()->waitIdle(20);
        Flush();
        app->OnIdle(0);
    }
    ASSERT_EQ(doc->GraphWindows().size(), 1u);
    COutputFrame* w = dynamic_cast<COutputFrame*>(doc->GraphWindows()[0]);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mdiArea(), app->MainFrame()->MdiClient());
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
