// The model file dialogs: a name typed without an extension is saved as a model file.
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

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
