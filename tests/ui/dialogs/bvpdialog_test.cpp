// The Boundary Value ODE dialog over a document, and its command in the program.
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <limits>

#include "analysis_fixture.h"
#include "dialog_fixture.h"
#include "doc_fixture.h"
#include "modal.h"
#include "ui/dialogs/bvpdialog.h"

namespace {

// y(1) = 2 holds for y'(0) = 1, and then y(10) = 110.
const char* const Shot = "y'' = 2\r\nINIT y = 0\r\nINIT y' = 3\r\nSTOPTIME = 10\r\n";

// Owns a dialog that is shown and activated as soon as it is built, with short ways to reach its
// controls by id. The document is only referred to and must outlive it.
struct Dialog {
    explicit Dialog(CVelmoraDoc& doc) : d(doc)
    {
        d.show();
        d.activateWindow();
    }
    // A missing id fails the test and gives null, so a caller that uses the result at once depends
    // on the id being there.
    template <class T> T* Child(int id) { return Find<T>(&d, id); }
    QLineEdit* Edit(int id) { return Child<QLineEdit>(id); }
    QPushButton* Button(int id) { return Child<QPushButton>(id); }
    ODListBox* List(int id) { return Child<ODListBox>(id); }
    bool OkEnabled() { return Button(1)->isEnabled(); }
    // Set VAR = value at X = x, then Add.
    void Condition(const char* var, const char* value, const char* x)
    {
        Choose(Child<ODComboBox>(1112), var);
        Edit(1113)->setText(value);
        Edit(1114)->setText(x);
        Button(1115)->click();
    }
    void Unknown(const char* name)
    {
        Choose(List(1061), name);
        Button(1119)->click();
    }
    BVPDialog d;
};

class BVPDialogTest : public DialogFixture {};

}  // namespace

TEST_F(BVPDialogTest, ConditionsOfTheScalarListedVariables)
{
    TestDoc t(Shot);
    Dialog d(t.doc);
    // The second order equation is kept as two first order variables, and the list offers the
    // derivative before y.
    EXPECT_EQ(Entries(d.Child<ODComboBox>(1112)), (QStringList{"y'", "y"}));
    EXPECT_FALSE(d.Button(1116)->isEnabled());
    // Before STARTTIME: refused on the x field, nothing added.
    d.Condition("y", "2", "-1");
    EXPECT_EQ(messages, std::vector<std::string>{"X must be greater than or equal to STARTTIME."});
    EXPECT_EQ(d.d.focusWidget(), d.Edit(1114));
    EXPECT_EQ(d.Edit(1114)->selectedText(), "-1");
    // The x field was the last one read, so this shows that nothing is added until all three parts
    // are accepted.
    EXPECT_EQ(d.List(1117)->GetCount(), 0);
    // An invalid value stops at its own message.
    messages.clear();
    d.Condition("y", "2+", "1");
    EXPECT_EQ(messages, std::vector<std::string>{"Invalid expression."});
    EXPECT_EQ(d.List(1117)->GetCount(), 0);
    messages.clear();
    // The value is an expression: 4/2 is evaluated and the list shows 2.
    d.Condition("y", "4/2", "1");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Entries(d.List(1117)), QStringList{"y(1) = 2"});
    // The new condition becomes the selected one, which is what enables Remove.
    EXPECT_EQ(d.List(1117)->GetCurSel(), 0);
    EXPECT_TRUE(d.Button(1116)->isEnabled());
    // Remove puts the condition back into the fields, so Add makes it again.
    d.Condition("y'", "0.123456789", "2.5");
    // The list rounds to four significant digits, while the field further down shows six,
    // 0.123457. Adding that again still reads 0.1235 in the list.
    EXPECT_EQ(Entries(d.List(1117)), (QStringList{"y(1) = 2", "y'(2.5) = 0.1235"}));
    d.Button(1116)->click();
    EXPECT_EQ(Entries(d.List(1117)), QStringList{"y(1) = 2"});
    EXPECT_EQ(d.Child<ODComboBox>(1112)->currentIndex(), 0);
    EXPECT_EQ(d.Edit(1113)->text(), "0.123457");
    EXPECT_EQ(d.Edit(1114)->text(), "2.5");
    // One condition is left but none is selected after a removal, so Remove has nothing to act on.
    EXPECT_FALSE(d.Button(1116)->isEnabled());
    d.Button(1115)->click();
    EXPECT_EQ(Entries(d.List(1117)), (QStringList{"y(1) = 2", "y'(2.5) = 0.1235"}));
}

TEST_F(BVPDialogTest, UnknownsTakeTheirDefaultRanges)
{
    TestDoc t("k = -2\r\nm = 1\r\nz = 0\r\nx' = k*x\r\nINIT x = 1\r\n");
    // Gives m a value no range can be derived from, to reach the fallback.
    t.Param("m")->param() = std::numeric_limits<double>::quiet_NaN();
    Dialog d(t.doc);
    EXPECT_EQ(Entries(d.List(1061)), (QStringList{"k", "m", "z", "x"}));
    for (int id : {1024, 1025, 1120})
        EXPECT_FALSE(d.Child<QWidget>(id)->isEnabled()) << id;
    // The range runs from zero to ten times the present value, ordered by sign: -2 gives -20 to 0,
    // and 1 gives 0 to 10. Zero and a value that is not a number have no such range and get -1 to
    // 1.
    const struct {
        const char* name;
        const char *minimum, *maximum;
    } cases[] = {{"k", "-20", "0"}, {"m", "-1", "1"}, {"z", "-1", "1"}, {"x", "0", "10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.Unknown(c.name);
        // The added unknown is selected, so the two range fields show its limits.
        EXPECT_EQ(d.List(1027)->GetItem(d.List(1027)->GetCurSel())->Text(), c.name);
        EXPECT_EQ(d.Edit(1024)->text(), c.minimum);
        EXPECT_EQ(d.Edit(1025)->text(), c.maximum);
        // The entry stays in the source list, greyed, which keeps the positions of the others
        // unchanged.
        EXPECT_FALSE(d.List(1061)->GetItem(d.List(1061)->GetCurSel())->enabled);
        EXPECT_FALSE(d.Button(1119)->isEnabled());
    }
    EXPECT_TRUE(messages.empty());
    // A chosen parameter cannot be added twice; removing one makes it available again.
    Choose(d.List(1061), "k");
    EXPECT_FALSE(d.Button(1119)->isEnabled());
    Choose(d.List(1027), "m");
    d.Button(1120)->click();
    EXPECT_EQ(Entries(d.List(1027)), (QStringList{"k", "z", "x"}));
    // Position 1 is m in the source list, enabled again and selected, so that Add could take it
    // straight back.
    EXPECT_TRUE(d.List(1061)->GetItem(1)->enabled);
    EXPECT_EQ(d.List(1061)->GetCurSel(), 1);
    EXPECT_TRUE(d.Button(1119)->isEnabled());
    // No unknown is selected now, so the range fields are empty.
    EXPECT_EQ(d.Edit(1024)->text(), "");
}

TEST_F(BVPDialogTest, AnInvalidRangeKeepsItsUnknownSelected)
{
    TestDoc t("a = 1\r\nb = 2\r\nx' = a*b\r\nINIT x = 0\r\n");
    Dialog d(t.doc);
    d.Unknown("a");
    d.Unknown("b");
    Choose(d.List(1027), "a");
    // A minimum of 5 above a maximum of 1 is accepted while typing; it is checked only when the
    // selection moves away.
    d.Edit(1024)->setText("5");
    d.Edit(1025)->setText("1");
    Choose(d.List(1027), "b");
    EXPECT_EQ(messages, std::vector<std::string>{"Minimum must be less than or equal to maximum."});
    // The selection goes back to a, so the fields still show the range that has to be corrected.
    EXPECT_EQ(d.List(1027)->GetCurSel(), 0);
    EXPECT_EQ(d.d.focusWidget(), d.Edit(1024));
    EXPECT_EQ(d.Edit(1024)->selectedText(), "5");
    messages.clear();
    d.Edit(1025)->setText("7");
    Choose(d.List(1027), "b");
    EXPECT_TRUE(messages.empty());
    // The fields now show the default range of b, which starts at 0; returning to a brings back
    // the 5 and 7 typed for it.
    EXPECT_EQ(d.Edit(1024)->text(), "0");
    Choose(d.List(1027), "a");
    EXPECT_EQ(d.Edit(1024)->text(), "5");
    EXPECT_EQ(d.Edit(1025)->text(), "7");
}

TEST_F(BVPDialogTest, OkNeedsAsManyConditionsAsUnknownsAndAPositiveTolerance)
{
    TestDoc t(Shot);
    Dialog d(t.doc);
    EXPECT_EQ(d.Edit(1060)->text(), "0.001");
    EXPECT_FALSE(d.OkEnabled());   // none of either
    d.Condition("y", "2", "1");
    EXPECT_FALSE(d.OkEnabled());
    d.Unknown("y'");
    // The model starts y' at 3, so its default range is 0 to 30.
    EXPECT_EQ(d.Edit(1024)->text(), "0");
    EXPECT_EQ(d.Edit(1025)->text(), "30");
    EXPECT_TRUE(d.OkEnabled());
    d.Condition("y'", "1", "0");
    EXPECT_FALSE(d.OkEnabled());   // two conditions, one unknown
    // The condition added last is the selected one, so this removes y'(0) = 1 and the counts match
    // again.
    d.Button(1116)->click();
    EXPECT_TRUE(d.OkEnabled());
    for (const char* tol : {"0", "-1e-3"}) {
        messages.clear();
        d.Edit(1060)->setText(tol);
        d.d.accept();
        EXPECT_EQ(messages, std::vector<std::string>{"Tolerance must be greater than zero."}) << tol;
        EXPECT_EQ(d.d.focusWidget(), d.Edit(1060));
        EXPECT_NE(d.d.result(), QDialog::Accepted);
        // A refused OK stores nothing, so the document still has no settings at all.
        EXPECT_EQ(t.doc.GetBVP(), nullptr);
    }
    d.Edit(1060)->setText("1e-5");
    d.d.accept();
    ASSERT_EQ(d.d.result(), QDialog::Accepted);
    const BVPInfo* info = t.doc.GetBVP();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->conditions.size(), 1u);
    // Conditions and unknowns refer to the model's own symbols, so pointers are compared and not
    // names.
    EXPECT_EQ(info->conditions[0].var, t.doc.FindFitVariable("y"));
    EXPECT_EQ(info->conditions[0].target, 2);
    EXPECT_EQ(info->conditions[0].x, 1);
    ASSERT_EQ(info->unknowns.size(), 1u);
    EXPECT_EQ(info->unknowns[0].sym, t.doc.FindFitVariable("y'"));
    EXPECT_EQ(info->unknowns[0].maximum, 30);
    EXPECT_EQ(info->tolerance, 1e-5);
    // Reopened on the stored settings; Cancel keeps them.
    Dialog again(t.doc);
    EXPECT_EQ(Entries(again.List(1117)), QStringList{"y(1) = 2"});
    EXPECT_EQ(Entries(again.List(1027)), QStringList{"y'"});
    // An unknown restored from the document is greyed in the source list just like one added by
    // hand.
    EXPECT_FALSE(again.List(1061)->GetItem(Entries(again.List(1061)).indexOf("y'"))->enabled);
    EXPECT_EQ(again.Edit(1060)->text(), "1e-5");
    Choose(again.List(1117), "y(1) = 2");
    again.Button(1116)->click();
    again.d.reject();
    // The removal touched only the dialog's own copy, so the stored condition is still there after
    // the cancel.
    EXPECT_EQ(t.doc.GetBVP()->conditions.size(), 1u);
}

TEST_F(BVPDialogTest, AStoredConditionBeforeStartTimeIsRefusedOnOk)
{
    TestDoc t(Shot);
    BVPInfo stored;
    // The order is variable, target, x: {y, 5, 2} reads y(2) = 5.
    stored.conditions = {{t.doc.FindFitVariable("y"), 5, 2}, {t.doc.FindFitVariable("y'"), 1, 0.5}};
    t.doc.SetBVP(stored);
    // Moves the start past the second condition after it was stored, a case the check made by Add
    // cannot catch.
    t.doc.GetModel()->symbols[model::SS_STARTTIME].param() = 1;
    Dialog d(t.doc);
    EXPECT_EQ(Entries(d.List(1117)), (QStringList{"y(2) = 5", "y'(0.5) = 1"}));
    // Two unknowns for two conditions; with unequal counts OK would be disabled and the check on x
    // never reached.
    d.Unknown("y'");
    d.Unknown("y");
    ASSERT_TRUE(d.OkEnabled());
    d.d.accept();
    EXPECT_EQ(messages, std::vector<std::string>{"X must be greater than or equal to STARTTIME."});
    // With a start of 1, x = 2 passes and x = 0.5 does not, so the second entry is the one
    // selected.
    EXPECT_EQ(d.List(1117)->GetCurSel(), 1);
    EXPECT_EQ(d.d.focusWidget(), d.List(1117));
    EXPECT_NE(d.d.result(), QDialog::Accepted);
    // The two unknowns chosen in the dialog have not reached the document.
    EXPECT_TRUE(t.doc.GetBVP()->unknowns.empty());
}

TEST_F(BVPDialogTest, AModelWithoutScalarVariablesOffersNoCondition)
{
    // The only variable is an array and a is a constant, so no scalar is left to set a condition
    // on.
    TestDoc t("a = 1\r\nv[1..3] = a*i\r\n");
    Dialog d(t.doc);
    EXPECT_FALSE(d.Child<ODComboBox>(1112)->isEnabled());
    EXPECT_FALSE(d.Button(1115)->isEnabled());
}

namespace {

class BVPCommandTest : public ProgramFixture {};

}  // namespace

TEST_F(BVPCommandTest, OkSolvesAndTheFinalRunReachesStopTime)
{
    CVelmoraDoc* doc = OpenModel(Shot);
    ASSERT_TRUE(doc);
    int seen = 0;
    // Set up before the command is sent, because the dialog has to be answered while the command
    // is still running.
    WhenModal<BVPDialog>(
        [](BVPDialog* d) {
            Choose(d->findChild<ODComboBox*>("1112"), "y");
            d->findChild<QLineEdit*>("1113")->setText("2");
            d->findChild<QLineEdit*>("1114")->setText("1");
            d->findChild<QPushButton*>("1115")->click();
            Choose(d->findChild<ODListBox*>("1061"), "y'");
            d->findChild<QPushButton*>("1119")->click();
            d->findChild<QPushButton*>("1")->click();
        },
        &seen);
    Command(ID_BOUNDARY_VALUE);
    EXPECT_EQ(seen, 1);
    // The solver works in a job of its own, so results can be read only once the worker is idle
    // and the document has stopped running.
    Finish(doc);
    EXPECT_EQ(messages, std::vector<std::string>{});
    // The solution is y = x*x + c*x with c the initial y'. From y(1) = 1 + c = 2 follows c = 1,
    // and the solver leaves that value in the model.
    EXPECT_NEAR(doc->FindParameter("y'")->param(), 1, 1e-3);
    // The graph holds the final run alone, without the trial runs made on the way.
    ASSERT_EQ(Runs(doc).size(), 1u);
    const ::Run& final = *Runs(doc)[0];
    EXPECT_NEAR(Last(final, &doc->GetModel()->symbols[model::SS_TIME]), 10, 1e-4);
    // An error of 0.001 in c grows to 0.01 at x = 10, so the margin here is wider than the one for
    // c.
    EXPECT_NEAR(Last(final, doc->FindFitVariable("y")), 110, 0.02);
    // The solved value counts as a change to the document, so closing asks about saving and the
    // test answers no.
    EXPECT_TRUE(doc->IsModified());
    QuitWithoutSaving();
}
