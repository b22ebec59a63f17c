// The model file dialogs: a name typed without an extension is saved as a model file.
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "ui/frame/mainframe.h"
#include "ui/resource.h"
#include "ui/shell/filechoice.h"

namespace {

// Types a name into the dialog once it is up and presses its default button.
void AnswerWith(const QString& name)
{
    QTimer::singleShot(0, [name] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->selectFile(name);
        static_cast<QDialog*>(dlg)->accept();
    });
}

}  // namespace

TEST(FileChoice, SaveAsAddsTheModelExtensionOnlyWhenNoneWasTyped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {{"decay", "decay.vlx"}, {"decay.vlx", "decay.vlx"}, {"decay.v2.vlx", "decay.v2.vlx"}};
    for (const auto& c : cases) {
        AnswerWith(dir.filePath(c.typed));
        EXPECT_EQ(ChooseModelFile(nullptr, true, "Untitled1"), dir.filePath(c.saved).toStdString()) << c.typed;
    }
}

TEST(FileChoice, CancelChoosesNothing)
{
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            static_cast<QDialog*>(w)->reject();
    });
    EXPECT_EQ(ChooseModelFile(nullptr, false, std::string()), "");
}

namespace {

using FileDialogFolders = AppFixture;

// The folder the next file dialog shows, opened by the command; the dialog is cancelled.
std::string FolderOf(CMainFrame* f, int command)
{
    std::string folder = "(no dialog)";
    QObject answering;
    QTimer::singleShot(0, &answering, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            folder = d->directory().absolutePath().toStdString();
            d->reject();
        }
    });
    f->RouteCommand(command);
    return folder;
}

// File dialogs start in the document's folder, else in the folder chosen last; never in the
// working folder.
TEST_F(FileDialogFolders, StartInTheDocumentsFolderElseTheLastOne)
{
    WriteFile("models/decay.txt", "x' = -x\r\nINIT x = 1\r\n");
    ASSERT_TRUE(Start({QString::fromStdString(Home() + "models/decay.txt")}));
    CMainFrame* f = app->MainFrame();
    CVelmoraDoc* doc = app->DocTemplate().Documents().at(0);
    const std::string models = QDir(QString::fromStdString(Home() + "models")).absolutePath().toStdString();
    std::string error;
    ASSERT_TRUE(doc->OnSaveDocument(models + "/decay.vlx", error)) << error;
    doc->SetPathName(models + "/decay.vlx");
    ASSERT_NE(QDir::currentPath().toStdString(), models);
    EXPECT_EQ(FolderOf(f, ID_FILE_SAVE_AS), models);
    EXPECT_EQ(FolderOf(f, ID_SAVE_WINDOW_AS), models);
    EXPECT_EQ(FolderOf(f, ID_FILE_OPEN), models);

    // A new document has no folder: the one chosen last.
    QDir().mkpath(QString::fromStdString(Home() + "other"));
    RememberFolder(QString::fromStdString(Home() + "other/x.txt"));
    ASSERT_TRUE(f->RouteCommand(ID_NEW_MODEL));
    EXPECT_EQ(FolderOf(f, ID_FILE_SAVE_AS), QDir(QString::fromStdString(Home() + "other")).absolutePath().toStdString());
    answer = IDNO;
    Quit();
}

}  // namespace
