// The analysis dialogs opened by their commands on a sample document, kept for a look: run by
// hand under a real display with VELMORA_SHOT_DIR set to a folder.
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <memory>

#include "app/core/thread.h"
#include "app_fixture.h"
#include "ui/controls/odcombobox.h"
#include "ui/controls/odlistbox.h"
#include "ui/dialogs/bvpdialog.h"
#include "ui/dialogs/checkdtreport.h"
#include "ui/dialogs/curvefitdialog.h"
#include "ui/dialogs/optimizedialog.h"
#include "ui/dialogs/parameterplot.h"
#include "ui/dialogs/sensitivitydialog.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/resource.h"

namespace {

// Selects the first entry with this text, then emits SelChange itself so that the dialog reacts as
// it would to a user's choice. A missing list or text fails the test but ends only this function.
template <class L> void Pick(QWidget* d, int id, const char* text)
{
    L* l = d->findChild<L*>(QString::number(id));
    ASSERT_NE(l, nullptr) << id;
    for (int i = 0; i < l->GetCount(); ++i)
        if (l->GetItem(i)->Text() == text) {
            l->SetCurSel(i);
            emit l->SelChange();
            return;
        }
    ADD_FAILURE() << text;
}

// The control must exist, here and in Type: the pointer found is used unchecked.
void Click(QWidget* d, int id) { d->findChild<QAbstractButton*>(QString::number(id))->click(); }
void Type(QWidget* d, int id, const char* text) { d->findChild<QLineEdit*>(QString::number(id))->setText(text); }

class AnalysisScreenshots : public AppFixture {
protected:
    void Settle()
    {
        // Twenty rounds of 20 ms, about 0.4 s in all. Sleeping in slices with a flush between them
        // lets windows paint and the display catch up.
        for (int i = 0; i < 20; ++i) {
            Flush();
            QThread::msleep(20);
        }
    }
    void Shoot(const char* name)
    {
        Settle();
        const QString path = QDir(QString::fromLocal8Bit(qgetenv("VELMORA_SHOT_DIR"))).filePath(name);
        // Window 0 stands for the whole screen, so the picture holds the dialog together with the
        // main window behind it.
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path)) << path.toStdString();
    }
    // Once the dialog is open (whenever that is), prepares it, grabs the screen and closes it.
    template <class D> void ShootWhenOpen(const char* name, std::function<void(D*)> prepare = {})
    {
        // On the heap, and with its captures taken by value, because this function returns before
        // the dialog opens.
        auto* poll = new QTimer;
        poll->setInterval(20);
        // Shared because the handler's own captures are constant; the count has to last from tick
        // to tick.
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [=] {
            D* d = qobject_cast<D*>(QApplication::activeModalWidget());
            // The first 499 ticks without the dialog return; the 500th, after about 10 s, goes on
            // and fails below. A modal dialog of another type counts as not open.
            if (!d && ++*tries < 500)
                return;
            // Stopped before the picture is taken: Shoot() processes events, and another tick
            // would enter this handler again.
            poll->stop();
            poll->deleteLater();
            ASSERT_NE(d, nullptr) << name;
            if (prepare)
                prepare(d);
            Shoot(name);
            // Closes the dialog, so that the command that opened it can return.
            d->reject();
        });
        poll->start();
    }
    void Command(int id)
    {
        app->MainFrame()->UpdateCommands();
        ASSERT_TRUE(app->MainFrame()->Action(id)->isEnabled()) << id;
        app->MainFrame()->Action(id)->trigger();
    }
    void Finish(CVelmoraDoc* doc)
    {
        // At most 2000 turns of up to 10 ms of waiting each. The flush and idle pass after the
        // loop deal with what the last job left queued.
        for (int i = 0; i < 2000 && (doc->IsRunning() || !app->Worker()->isIdle()); ++i) {
            app->Worker()->waitIdle(10);
            Flush();
            app->OnIdle(0);
        }
        Flush();
        app->OnIdle(0);
    }
};

}  // namespace

// The DISABLED_ prefix keeps the test out of normal runs; GoogleTest runs it only when disabled
// tests are asked for.
TEST_F(AnalysisScreenshots, DISABLED_AnalysisDialogsOpenedByTheirCommands)
{
    ASSERT_FALSE(qgetenv("VELMORA_SHOT_DIR").isEmpty());
    WriteFile("decay.txt", "METHOD Euler\r\nSTOPTIME = 4\r\nDT = 0.1\r\nk = 0.3\r\nc = 1\r\nx' = -k*x\r\n"
                           "INIT x = 1\r\ny = c*x\r\n");
    // The values follow exp(-t/2), such as 0.60653066 at t = 1, so a fit has to move k from 0.3 to
    // nearly 0.5.
    WriteFile("observed.txt", "t x\n0 1\n1 0.60653066\n2 0.36787944\n3 0.22313016\n4 0.13533528\n");
    ASSERT_TRUE(Start());
    const std::string path = Home() + "decay.txt";
    CVelmoraDoc* doc = app->OpenDocumentFileKind(&path, false);
    ASSERT_NE(doc, nullptr);
    ASSERT_GE(doc->ImportVectorDataset(Home() + "observed.txt", "observed"), 0);
    // Fixed sizes and places keep the pictures comparable from run to run.
    app->MainFrame()->setGeometry(0, 0, 1000, 760);
    app->MainFrame()->show();
    auto* frames = dynamic_cast<CDocFrames*>(doc->Windows());
    frames->EquationsFrame()->setGeometry(10, 10, 520, 360);
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_COMPILE));

    // Set up before the command, as with each dialog below, because triggering a modal dialog's
    // command does not return until it is closed.
    ShootWhenOpen<CheckDTReport>("check-dt-report.png", [](CheckDTReport* d) { Pick<ODComboBox>(d, 1138, "x"); });
    Command(ID_CHECK_DT);
    // The report comes only after its runs, so the worker and idle passes are driven here until
    // they are done.
    Finish(doc);

    ShootWhenOpen<BVPDialog>("boundary-value.png", [](BVPDialog* d) {
        Pick<ODComboBox>(d, 1112, "x");
        Type(d, 1113, "0.5");
        Type(d, 1114, "2");
        Click(d, 1115);
        Pick<ODListBox>(d, 1061, "k");
        Click(d, 1119);
    });
    Command(ID_BOUNDARY_VALUE);

    ShootWhenOpen<CurveFitDialog>("curve-fit.png", [](CurveFitDialog* d) {
        Pick<ODListBox>(d, 1178, "k");
        Click(d, 1179);
        Pick<ODComboBox>(d, 1058, "x");
        Click(d, 1149);
        Click(d, 1150);
    });
    Command(ID_CURVE_FIT);

    ShootWhenOpen<OptimizeDialog>("optimize.png", [](OptimizeDialog* d) {
        Pick<ODListBox>(d, 1178, "k");
        Click(d, 1179);
        Type(d, 1166, "(x - 0.25)^2");
    });
    Command(ID_OPTIMIZE);

    ShootWhenOpen<ParameterPlot>("parameter-plot.png", [](ParameterPlot* d) {
        Pick<ODComboBox>(d, 1032, "k");
        Type(d, 1033, "5");
        Type(d, 1190, "0.1");
        Type(d, 1191, "0.5");
        Pick<ODListBox>(d, 1194, "x");
        Click(d, 1195);
        Click(d, 1201);
        Click(d, 1203);
    });
    Command(ID_PARAMETER_PLOT);

    ShootWhenOpen<SensitivityDialog>("sensitivity.png", [](SensitivityDialog* d) {
        Pick<ODListBox>(d, 1027, "k");
        Click(d, 1002);
        Pick<ODListBox>(d, 1027, "c");
    });
    Command(ID_SENSITIVITY);

    answer = IDNO;
    Quit();
}
