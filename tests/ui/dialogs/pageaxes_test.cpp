// Axis Settings over a graph window's page in the running program: the command, the
// double-click below the plot, the page remembered, OK marking the document.
#include <QMdiArea>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

#include "app/graph/outputview.h"
#include "app_fixture.h"
#include "ui/dialogs/axissettings.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/graph/graphpagewnd.h"
#include "ui/graph/outputframe.h"
#include "ui/resource.h"

namespace {

class PageAxesTest : public AppFixture {
protected:
    // When the dialog shows: the page it opened on, then OK or Cancel.
    void AnswerDialog(bool ok)
    {
        QTimer::singleShot(0, [this, ok] {
            auto* d = qobject_cast<AxisSettingsDialog*>(QApplication::activeModalWidget());
            if (!d) {
                opened.push_back(-2);
                return;
            }
            opened.push_back(d->Tabs()->currentIndex());
            ok ? d->accept() : d->reject();
        });
    }
    std::vector<int> opened;
};

TEST_F(PageAxesTest, CommandAndDoubleClickOpenTheirPages)
{
    ASSERT_TRUE(Start());
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    ASSERT_TRUE(doc->EnsureCompiled(false));
    GraphWindow* window = doc->Windows()->CreateGraphWindow(TagRect(), true, nullptr);
    ASSERT_NE(window, nullptr);
    auto* frame = dynamic_cast<COutputFrame*>(window->View());
    ASSERT_NE(frame, nullptr);
    app->MainFrame()->MdiClient()->setActiveSubWindow(frame);
    CGraphPageWnd* page = frame->CurrentPage();
    ASSERT_NE(page, nullptr);
    AxisSettingsDialog::rememberedPage = 0;

    AnswerDialog(false);
    ASSERT_TRUE(frame->OnCommand(ID_AXIS_SETTINGS));
    // A double-click below the plot, outside the axes' frame: Labels.
    page->resize(640, 480);
    const DrawRect& inner = page->Page().GetPlot().InnerRect();
    ASSERT_LT(inner.bottom + 2, page->height());
    AnswerDialog(false);
    QTest::mouseDClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(inner.left + 5, page->height() - 2));
    // The next command opens on Labels again; OK marks the document.
    doc->SetModifiedFlag(false);
    AnswerDialog(true);
    frame->OnCommand(ID_AXIS_SETTINGS);
    EXPECT_EQ(opened, std::vector<int>({0, 1, 1}));
    EXPECT_TRUE(doc->IsModified());
    Quit();
}

}  // namespace
