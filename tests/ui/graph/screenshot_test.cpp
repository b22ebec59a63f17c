// The program after a run of a model, kept for a look: run by hand under a real display with
// VELMORA_SHOT set to an image path (VELMORA_SHOT_READOUT also tracks a readout point).
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QThread>

#include "app/run/rundoc.h"
#include "app/core/thread.h"
#include "app_fixture.h"
#include "ui/resource.h"
#include "ui/frame/mainframe.h"
#include "ui/graph/graphpagewnd.h"
#include "ui/graph/outputframe.h"
#include "ui/graph/outputtab.h"

namespace {

using ScreenshotTest = AppFixture;

}

TEST_F(ScreenshotTest, DISABLED_GraphWindowAfterARun)
{
    const QByteArray path = qgetenv("VELMORA_SHOT");
    ASSERT_FALSE(path.isEmpty());
    WriteFile("decay.txt", "METHOD RK4\r\nSTOPTIME = 10\r\nDT = 0.02\r\nx' = -x\r\nINIT x = 1\r\ny = 1 - x\r\n");
    ASSERT_TRUE(Start({QString::fromStdString(Home() + "decay.txt")}));
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    app->MainFrame()->setGeometry(0, 0, 790, 700);
    app->MainFrame()->show();
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_RUN));
    for (int i = 0; i < 500 && (doc->GraphWindows().Empty() || doc->GraphWindows().At(0)->LastRunNumber() == 0 ||
                                !app->Worker()->isIdle());
         ++i) {
        app->Worker()->waitIdle(20);
        Flush();
        app->OnIdle(0);
    }
    ASSERT_EQ(doc->GraphWindows().Count(), 1);
    COutputFrame* w = dynamic_cast<COutputFrame*>(doc->GraphWindows().At(0)->View());
    w->setGeometry(10, 10, 740, 520);
    w->raise();
    if (qEnvironmentVariableIsSet("VELMORA_SHOT_READOUT")) {
        w->Tab()->OnCommand(ID_READOUT);
        CGraphPageWnd* page = w->CurrentPage();
        page->Render();
        const DrawRect& r = page->Page().GetPlot().DataRect();
        page->GetReadout().Track(DrawPoint{r.left + (r.right - r.left) / 5, r.top + (r.bottom - r.top) / 3});
        w->RepaintReadout();
        page->update();
    }
    for (int i = 0; i < 30; ++i) {
        Flush();
        QThread::msleep(20);
    }
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(path)));
    answer = IDOK;
    Quit();
}

// A phase plane of a damped oscillator with both nullclines, kept for a look as above.
TEST_F(ScreenshotTest, DISABLED_PhasePlaneWithNullclines)
{
    const QByteArray path = qgetenv("VELMORA_SHOT");
    ASSERT_FALSE(path.isEmpty());
    WriteFile("damped.txt", "STOPTIME = 20\r\nx' = y\r\ny' = -x - 0.3*y\r\nINIT x = 1\r\nINIT y = 0\r\n");
    ASSERT_TRUE(Start({QString::fromStdString(Home() + "damped.txt")}));
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    app->MainFrame()->setGeometry(0, 0, 790, 700);
    app->MainFrame()->show();
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_RUN));
    for (int i = 0; i < 500 && (doc->GraphWindows().Empty() || doc->GraphWindows().At(0)->LastRunNumber() == 0 ||
                                !app->Worker()->isIdle());
         ++i) {
        app->Worker()->waitIdle(20);
        Flush();
        app->OnIdle(0);
    }
    ASSERT_EQ(doc->GraphWindows().Count(), 1);
    COutputFrame* w = dynamic_cast<COutputFrame*>(doc->GraphWindows().At(0)->View());
    w->setGeometry(10, 10, 740, 520);
    w->raise();
    model* m = doc->GetModel();
    COutputView& page = w->CurrentPage()->Page();
    page.SetXVariable(new SymID(&m->symbols[static_cast<size_t>(m->find("x"))]));
    page.SetYVariables({YVarID(new SymID(&m->symbols[static_cast<size_t>(m->find("y"))]))});
    w->Tab()->OnCommand(ID_NULLCLINES);
    w->Window().UpdateTitle();
    for (int i = 0; i < 30; ++i) {
        Flush();
        QThread::msleep(20);
    }
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(path)));
    answer = IDOK;
    Quit();
}
