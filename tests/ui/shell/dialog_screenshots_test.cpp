// The program's dialogs and windows opened by their commands on a sample document, kept for a
// look: run by hand under a real display with VELMORA_SHOT_DIR set to a folder.
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include "app/data/datasets.h"
#include "app_fixture.h"
#include "editor/standin.h"
#include "modal.h"
#include "ui/controls/odlistbox.h"
#include "ui/datasets/datasetdialogs.h"
#include "ui/datasets/datasetsview.h"
#include "ui/dialogs/quorlins.h"
#include "ui/doc/apphost.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/resource.h"
#include "ui/shell/aboutdlg.h"

namespace {

// Opens windows and dialogs through their commands or buttons and saves a grab of the whole screen
// for each as a PNG. Windows that stay open are placed and passed to Shoot afterwards. A modal
// dialog holds up the call that opens it, so ShootModal comes before the command or click and
// leaves a handler that fills, grabs and rejects the dialog. TableHost supplies the same 21 by 3
// table for whatever file name it is given, and the test also feeds that table to its 1D dataset.
class TableHost : public CAppDocHost {
public:
    bool ReadMatrixFile(const std::string&, matrix<float>& m) override
    {
        // Row 0 holds 0, 1, 0 and row 20 holds 10, 1/21, 40; the 1 + r keeps the first row from
        // dividing by zero.
        m.resize(21, 3);
        for (int r = 0; r < 21; ++r) {
            m.row(r)[0] = 0.5f * r;
            m.row(r)[1] = 1.0f / (1 + r);
            m.row(r)[2] = 2.0f * r;
        }
        return true;
    }
};

class DialogScreenshots : public AppFixture {
protected:
    void Settle()
    {
        // The sleeps alone add up to 400 ms for each shot, time for the display to draw what Flush
        // has passed on.
        for (int i = 0; i < 20; ++i) {
            Flush();
            QThread::msleep(20);
        }
    }
    void Shoot(const char* name)
    {
        Settle();
        const QString path = QDir(QString::fromLocal8Bit(qgetenv("VELMORA_SHOT_DIR"))).filePath(name);
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path)) << path.toStdString();
    }
    // Grabs the screen while the dialog the next step opens is shown, then closes it.
    template <class D> void ShootModal(const char* name, std::function<void(D*)> prepare = {})
    {
        // The handler runs after ShootModal has returned, so name and prepare are captured by
        // value; name is only a pointer and must outlive the dialog, as the string literals do.
        WhenModal<D>([this, name, prepare](D* d) {
            if (prepare)
                prepare(d);
            Shoot(name);
            d->reject();
        });
    }
    void Command(int id)
    {
        // A disabled action ignores trigger, so the states are refreshed and checked first.
        app->MainFrame()->UpdateCommands();
        ASSERT_TRUE(app->MainFrame()->Action(id)->isEnabled()) << id;
        app->MainFrame()->Action(id)->trigger();
    }

    TableHost host;
    standin::Factory factory;
};

}  // namespace

TEST_F(DialogScreenshots, DISABLED_DialogsOpenedByTheirCommands)
{
    ASSERT_FALSE(qgetenv("VELMORA_SHOT_DIR").isEmpty());
    uint32_t cookie = 0;
    // Registered before Start and revoked after Quit, so the class is available for the program's
    // whole run.
    ASSERT_EQ(CoRegisterClassObject(CLSID_ReactionObject, &factory, &cookie), S_OK);
    WriteFile("oscillator.txt", "METHOD RK4\r\nSTOPTIME = 20\r\nDT = 0.02\r\nk = 2\r\nx'' = -k*x\r\nINIT x = 1\r\n"
                                "INIT x' = 0\r\n");
    ASSERT_TRUE(Start());
    app->DocTemplate().SetDocHost(&host);
    // The test writes no observed.txt: TableHost ignores the name and makes up the table.
    app->chooseFile = [this](bool, const std::string&) { return Home() + "observed.txt"; };
    const std::string path = Home() + "oscillator.txt";
    CVelmoraDoc* doc = app->OpenDocumentFileKind(&path, false);
    ASSERT_NE(doc, nullptr);
    app->MainFrame()->setGeometry(0, 0, 1000, 760);
    app->MainFrame()->show();
    auto* frames = dynamic_cast<CDocFrames*>(doc->Windows());
    frames->EquationsFrame()->setGeometry(10, 10, 520, 360);
    const int s = doc->GetDatasets().add("#s");
    matrix<float> m;
    host.ReadMatrixFile("", m);
    doc->GetDatasets().create1D(s, m, 0, 1);
    const int g = doc->GetDatasets().add("#m");
    matrix<float> grid;
    grid.resize(3, 4);
    // With four cells to a row, each value is column plus row: i = 6 gives 2 + 1 = 3.
    for (int i = 0; i < 12; ++i)
        grid.data[i] = float(i % 4 + i / 4);
    doc->GetDatasets().create2D(g, grid);

    Command(ID_DATASETS);
    frames->DatasetsFrame()->setGeometry(550, 10, 330, 240);
    frames->DatasetsFrame()->View()->SelectDataset(s);
    Shoot("datasets-window.png");

    ShootModal<ImportDataset>("import-dataset.png");
    frames->DatasetsFrame()->View()->ImportButton()->click();

    ShootModal<RenameDataset>("rename-dataset.png");
    frames->DatasetsFrame()->View()->RenameButton()->click();

    app->MainFrame()->MdiClient()->setActiveSubWindow(frames->EquationsFrame());
    ShootModal<Quorlins>("chemical-reactions.png", [](Quorlins* d) {
        d->findChild<QLineEdit*>("1156")->setText("2A + B");
        d->findChild<QLineEdit*>("1157")->setText("C");
        d->findChild<QLineEdit*>("1162")->setText("0.5");
        d->findChild<QPushButton*>("1002")->click();
        d->findChild<QLineEdit*>("1156")->setText("C");
        d->findChild<QLineEdit*>("1157")->setText("D");
        d->findChild<QPushButton*>("1002")->click();
        // The selection is set in code, so SelChange is then emitted by hand.
        d->findChild<ODListBox*>("1161")->SetCurSel(0);
        emit d->findChild<ODListBox*>("1161")->SelChange();
    });
    Command(ID_CHEMICAL_REACTIONS);

    ShootModal<CAboutDlg>("about.png");
    Command(ID_APP_ABOUT);

    Command(ID_EQUATION_HELP);
    app->EquationHelpFrame()->setGeometry(200, 60, 620, 460);
    Shoot("equation-help.png");

    ShootModal<QPageSetupDialog>("page-setup.png");
    Command(ID_FILE_PAGE_SETUP);

    answer = IDNO;
    Quit();
    CoRevokeClassObject(cookie);
}
