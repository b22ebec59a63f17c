// A graph window in an MDI area after a run, kept on the screen for a look (run by hand with
// VELMORA_SHOT set to an image path, under a real display).
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QScreen>
#include <QThread>

#include "graphwin_fixture.h"

using namespace graphwin_test;

namespace {

class MdiDoc : public GraphDoc {
public:
    MdiDoc(const std::string& text, QMdiArea* area) : GraphDoc(text), area(area) {}
    QMdiArea* MdiArea() override { return area; }
    QMdiArea* area;
};

}

TEST_F(GraphWinTest, DISABLED_Screenshot)
{
    const QByteArray path = qgetenv("VELMORA_SHOT");
    ASSERT_FALSE(path.isEmpty());
    QMainWindow main;
    QMdiArea* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(900, 640);
    main.show();
    MdiDoc doc("METHOD RK4\nSTOPTIME = 10\nDT = 0.02\nx' = -x\nINIT x = 1\ny = 1 - x\n", area);
    ASSERT_TRUE(doc.StartSingleRun());
    Settle();
    ASSERT_EQ(doc.OutputWindows().size(), 1u);
    COutputFrame* w = dynamic_cast<COutputFrame*>(doc.OutputWindows()[0]);
    w->setGeometry(10, 10, 820, 560);
    if (qEnvironmentVariableIsSet("VELMORA_SHOT_READOUT")) {
        w->Tab()->OnCommand(COutputTab::ID_READOUT);
        CGraphPageWnd* page = w->CurrentPage();
        const DrawRect& r = page->Page().GetPlot().DataRect();
        page->GetReadout().Track(DrawPoint{(r.left + r.right) / 3, (r.top + r.bottom) / 2});
    }
    for (int i = 0; i < 30; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(path)));
    while (!doc.OutputWindows().empty())
        delete dynamic_cast<COutputFrame*>(doc.OutputWindows().front());
}
