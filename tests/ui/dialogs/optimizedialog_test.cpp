// The Optimize dialog over a document, and its command in the program.
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "analysis_fixture.h"
#include "dialog_fixture.h"
#include "doc_fixture.h"
#include "modal.h"
#include "ui/dialogs/optimizedialog.h"

namespace {

// Drives the optimize dialog over a document in memory and then from the command in a running
// program. OK needs a chosen parameter and an expression; accepting checks the expression and the
// tolerance, and stores both with the parameters in the document only if they pass. The command
// then searches for the parameter value that makes the expression smallest.
const char* const Decay = "x' = -k*x\r\nINIT x = 1\r\nk = 0.3\r\nSTOPTIME = 4\r\n";

struct Dialog {
    explicit Dialog(CVelmoraDoc& doc) : d(doc)
    {
        // The window has to be active for Qt to give a field the focus, which the error tests look
        // at.
        d.show();
        d.activateWindow();
    }
    template <class T> T* Child(int id) { return Find<T>(&d, id); }
    QLineEdit* Edit(int id) { return Child<QLineEdit>(id); }
    bool OkEnabled() { return Child<QPushButton>(1)->isEnabled(); }
    void Parameter(const char* name)
    {
        Choose(Child<ODListBox>(1178), name);
        Child<QPushButton>(1179)->click();
    }
    OptimizeDialog d;
};

class OptimizeDialogTest : public DialogFixture {};

}  // namespace

TEST_F(OptimizeDialogTest, OkNeedsAParameterAndAnExpression)
{
    TestDoc t(Decay);
    Dialog d(t.doc);
    EXPECT_EQ(d.Edit(1060)->text(), "0.001");
    EXPECT_FALSE(d.OkEnabled());
    d.Edit(1166)->setText("x");
    EXPECT_FALSE(d.OkEnabled());
    d.Parameter("k");
    EXPECT_TRUE(d.OkEnabled());
    d.Edit(1166)->setText("");
    EXPECT_FALSE(d.OkEnabled());
    d.Edit(1166)->setText("(x - 0.25)^2");
    // Removing the only parameter disables OK again, although the expression is still there.
    Find<QPushButton>(&d.d, 1180)->click();
    EXPECT_FALSE(d.OkEnabled());
}

TEST_F(OptimizeDialogTest, AnErrorSelectsItsPartOfTheExpression)
{
    TestDoc t(Decay);
    Dialog d(t.doc);
    d.Parameter("k");
    const struct {
        const char* text;
        const char* message;
        const char* selected;
    } cases[] = {
        {"x + * 2", "expect 'identifier'", "*"},
        {"(x - 0.25)^2 )", "extra characters at end of expression", ")"},
        {"x + qq", "qq: symbol not found", "qq"},
        {"max(x, 1", "expect ')'", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        messages.clear();
        d.Edit(1166)->setText(c.text);
        d.d.accept();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
        EXPECT_EQ(d.d.focusWidget(), d.Edit(1166));
        EXPECT_EQ(d.Edit(1166)->selectedText().toStdString(), c.selected);
        // The dialog is not accepted after an error, so the next case can use it again.
        EXPECT_NE(d.d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(t.doc.GetOptimize(), nullptr);
}

TEST_F(OptimizeDialogTest, OkStoresTheSettings)
{
    TestDoc t(Decay);
    {
        // This dialog is destroyed at the end of the block, so the checks after it read what the
        // document itself holds.
        Dialog d(t.doc);
        d.Parameter("k");
        d.Edit(1166)->setText("(x - 0.25)^2");
        // Zero is refused, as the tolerance must be positive. The text stays selected, ready to be
        // replaced.
        d.Edit(1060)->setText("0");
        d.d.accept();
        EXPECT_EQ(messages, std::vector<std::string>{"Tolerance must be greater than zero."});
        EXPECT_EQ(d.Edit(1060)->selectedText(), "0");
        d.Edit(1060)->setText("1e-6");
        d.d.accept();
        ASSERT_EQ(d.d.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(t.doc.IsModified());
    const OptimizeInfo* info = t.doc.GetOptimize();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->expression, "(x - 0.25)^2");
    EXPECT_EQ(info->tolerance, 1e-6);
    ASSERT_EQ(info->params.size(), 1u);
    EXPECT_EQ(info->params[0].sym, t.Param("k"));
    // The first guess is half the model's value: 0.3 / 2.
    EXPECT_DOUBLE_EQ(info->params[0].guess1, 0.15);
    Dialog again(t.doc);
    EXPECT_EQ(again.Edit(1166)->text(), "(x - 0.25)^2");
    EXPECT_EQ(again.Edit(1060)->text(), "1e-6");
    EXPECT_EQ(Entries(Find<ODListBox>(&again.d, 1181)), QStringList{"k"});
    // The restored parameter and expression are enough to enable OK without any input.
    EXPECT_TRUE(again.OkEnabled());
}

namespace {

class OptimizeCommandTest : public ProgramFixture {};

}  // namespace

TEST_F(OptimizeCommandTest, OkMinimisesAndMakesNoRun)
{
    CVelmoraDoc* doc = OpenModel(Decay);
    ASSERT_TRUE(doc);
    int seen = 0;
    // Set up before the command, which does not return while the modal dialog is open. The handler
    // fills in the fields and presses OK.
    WhenModal<OptimizeDialog>(
        [](OptimizeDialog* d) {
            Choose(d->findChild<ODListBox*>("1178"), "k");
            d->findChild<QPushButton*>("1179")->click();
            d->findChild<QLineEdit*>("1166")->setText("(x - 0.25)^2");
            d->findChild<QLineEdit*>("1060")->setText("1e-6");
            d->findChild<QPushButton*>("1")->click();
        },
        &seen);
    Command(ID_OPTIMIZE);
    EXPECT_EQ(seen, 1);
    Finish(doc);
    EXPECT_EQ(messages, std::vector<std::string>{});
    // The solution is x = exp(-k*t). At the stop time of 4 it equals 0.25 when k = ln(4)/4, about
    // 0.3466, where the squared expression reaches its minimum of zero.
    EXPECT_NEAR(doc->FindParameter("k")->param(), std::log(4.0) / 4, 1e-3);
    // The search runs the model repeatedly, but none of those runs is kept in the document.
    EXPECT_TRUE(Runs(doc).empty());
    QuitWithoutSaving();
}
