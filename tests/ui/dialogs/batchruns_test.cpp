// The Batch Runs dialog and the series editor over a document's series map.
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "ui/controls/odcombobox.h"
#include "dialog_fixture.h"
#include "ui/dialogs/mrunsdialog.h"
#include "ui/dialogs/seriesview.h"
#include "doc_fixture.h"

namespace {

// The series kept for a parameter (null: the one without).
bool Kept(CVelmoraDoc& doc, symbol* param, SeriesSpec& spec)
{
    // GetSeries also reports whether the series is the current one; that is dropped here. The spec
    // is meaningful only when the result is true.
    bool current = false;
    return doc.GetSeries(param, spec, current);
}

class BatchRunsTest : public DialogFixture {
protected:
    // Selects the parameter of that display name in the series editor.
    static void Choose(MRunsDialog& d, const QString& name)
    {
        auto* combo = Child<ODComboBox>(&d, 1032);
        for (int i = 0; i < combo->GetCount(); ++i)
            if (combo->GetItem(i)->Text() == name) {
                combo->SetCurSel(i);
                // Sends the notice that a user's pick would give, so the editor reacts to the new
                // parameter before the test goes on.
                emit combo->SelChange();
                return;
            }
        ADD_FAILURE() << "no parameter " << name.toStdString();
    }
    // Needs a parameter to be chosen first: under "(None)" the kind buttons are disabled, and a
    // click on a disabled button does nothing.
    static void Fill(MRunsDialog& d, const char* runs, const char* initial, const char* final, bool geometric)
    {
        Child<QLineEdit>(&d, 1033)->setText(runs);
        Child<QLineEdit>(&d, 1190)->setText(initial);
        Child<QLineEdit>(&d, 1191)->setText(final);
        Child<QRadioButton>(&d, geometric ? 1037 : 1036)->click();
    }
    static QStringList Values(MRunsDialog& d)
    {
        QStringList l;
        auto* list = Child<QListWidget>(&d, 1038);
        for (int i = 0; i < list->count(); ++i)
            l << list->item(i)->text();
        return l;
    }
    // Reads the button itself, so the tests see what the user could press and not an internal
    // flag.
    static bool OkEnabled(MRunsDialog& d) { return d.Buttons()->button(QDialogButtonBox::Ok)->isEnabled(); }
};

TEST_F(BatchRunsTest, ValuesListFollowsTheFields)
{
    TestDoc t(kDecayModel);
    MRunsDialog d(t.doc);
    Choose(d, "k");
    const struct {
        const char *runs, *initial, *final;
        bool geometric;
        QStringList values;
    } cases[] = {
        {"5", "0", "1", false, {"0", "0.25", "0.5", "0.75", "1"}},
        {"3", "-1", "-100", true, {"-1", "-10", "-100"}},
        {"3", "1", "100", true, {"1", "10", "100"}},
        {"1", "0", "1", false, {"???"}},
        {"", "0", "1", false, {"???"}},
        {"4", "2", "2", false, {"2"}},             // invalid: a single entry
        {"3", "-1", "5", true, {"-1"}},
    };
    // One dialog serves all cases, so each case also checks that the list is rebuilt and keeps
    // nothing from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.runs) + " " + c.initial + " " + c.final);
        Fill(d, c.runs, c.initial, c.final, c.geometric);
        EXPECT_EQ(Values(d), c.values);
    }
}

TEST_F(BatchRunsTest, ValidationMessagesOnTheirFields)
{
    TestDoc t(kDecayModel);
    // The field is the id that must get the focus and is unused when the case is accepted. The
    // limits 2 and 1000 are inclusive, so 1000 passes and 1001 does not. A test of the sign by
    // multiplying the ends would reach 1e401 for 1e200 and 1e201, beyond a double, and the case
    // must still pass. 1e308*10 overflows in the field itself and is refused there.
    const struct {
        const char *runs, *initial, *final;
        bool geometric;
        const char* message;  // null: accepted
        int field;
    } cases[] = {
        {"1", "0", "1", false, "Number of runs must be between 2 and 1000.", 1033},
        {"1001", "0", "1", false, "Number of runs must be between 2 and 1000.", 1033},
        {"1000", "0", "1", false, nullptr, 0},
        {"3", "1", "1", true, "Initial and final values must be different.", 1191},
        {"3", "-1", "5", true, "For geometric series, initial and final values must be nonzero and the same sign.", 1191},
        {"3", "0", "5", true, "For geometric series, initial and final values must be nonzero and the same sign.", 1191},
        {"3", "-1", "-5", true, nullptr, 0},
        {"3", "1e200", "1e200*10", true, nullptr, 0},   // a product that overflows is still one sign
        {"3", "1e308*10", "1", false, "value is not finite", 1190},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.runs) + " " + c.initial + " " + c.final);
        messages.clear();
        MRunsDialog d(t.doc);
        d.show();
        Choose(d, "k");
        // Sets every field again, because an accepted case leaves its series in the shared
        // document and the next dialog opens with it.
        Fill(d, c.runs, c.initial, c.final, c.geometric);
        d.accept();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.message);
            EXPECT_EQ(d.focusWidget(), Child<QLineEdit>(&d, c.field));
            EXPECT_NE(d.result(), QDialog::Accepted);
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(d.result(), QDialog::Accepted);
        }
    }
}

TEST_F(BatchRunsTest, OkStoresTheCurrentSeriesAndTheMode)
{
    TestDoc t(kDecayModel);
    // A fixed step method, without which the button for mode 2 would be disabled and the click
    // below would have no effect.
    t.doc.SetIntegrationMethod(IMETH_EULER);
    {
        MRunsDialog d(t.doc);
        Choose(d, "k");
        Fill(d, "4", "1", "2", true);
        d.ModeButton(2)->click();
        d.accept();
        ASSERT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(t.doc.IsCurrentSeriesParameter(t.Param("k")));
    EXPECT_EQ(t.doc.GetBatchMode(), 2);
    SeriesSpec s;
    ASSERT_TRUE(Kept(t.doc, t.Param("k"), s));
    EXPECT_EQ(s.runs, 4);
    // Kind 1 is the geometric series, as chosen through the last argument of Fill.
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.initial, 1.0);
    EXPECT_EQ(s.final, 2.0);
    // Reopened: the current series with its fields.
    MRunsDialog d(t.doc);
    // Read from the document again, as this is a new dialog that shares nothing with the first.
    EXPECT_EQ(d.Series()->selectedSymbol(), t.Param("k"));
    EXPECT_EQ(Child<QLineEdit>(&d, 1033)->text(), "4");
    EXPECT_TRUE(Child<QRadioButton>(&d, 1037)->isChecked());
    EXPECT_TRUE(d.ModeButton(2)->isChecked());
    // Cancel changes nothing.
    Fill(d, "9", "5", "6", false);
    d.reject();
    ASSERT_TRUE(Kept(t.doc, t.Param("k"), s));
    // Still 4 and not the 9 typed before the cancel: the edits stay in the dialog until it is
    // accepted.
    EXPECT_EQ(s.runs, 4);
}

TEST_F(BatchRunsTest, NoneDisablesTheValuesAndChecksTheRunCountOnly)
{
    TestDoc t(kDecayModel);
    MRunsDialog d(t.doc);
    // A null parameter is a valid choice: it means plain repeated runs, so only their number
    // matters.
    EXPECT_EQ(d.Series()->selectedParameter(), nullptr);   // "(None)" first
    EXPECT_EQ(Child<ODComboBox>(&d, 1032)->GetItem(0)->Text(), "(None)");
    for (int id : {1190, 1191})
        EXPECT_FALSE(Child<QLineEdit>(&d, id)->isEnabled());
    // Neither kind is checked, since without a parameter there are no values to space.
    for (int id : {1036, 1037}) {
        EXPECT_FALSE(Child<QRadioButton>(&d, id)->isEnabled());
        EXPECT_FALSE(Child<QRadioButton>(&d, id)->isChecked());
    }
    Child<QLineEdit>(&d, 1033)->setText("1");
    d.accept();
    ASSERT_EQ(messages.size(), 1u);
    // A refused dialog stays usable, so the same one is corrected and accepted.
    Child<QLineEdit>(&d, 1033)->setText("6");
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Both checks are needed: a null current parameter alone could also mean that there is no
    // current series.
    EXPECT_TRUE(t.doc.HasCurrentSeries());
    EXPECT_EQ(t.doc.CurrentSeriesParameter(), nullptr);
    SeriesSpec s;
    ASSERT_TRUE(Kept(t.doc, nullptr, s));
    EXPECT_EQ(s.runs, 6);
}

TEST_F(BatchRunsTest, StoredModeOutsideTheRangeOpensInKeepRunsSeparate)
{
    TestDoc t(kDecayModel);
    // Modes run from 0 to 2, so 5 cannot match a button and the dialog falls back to 0.
    t.doc.SetBatchMode(5);
    MRunsDialog d(t.doc);
    EXPECT_EQ(d.Mode(), 0);
    EXPECT_TRUE(d.ModeButton(0)->isChecked());
}

TEST_F(BatchRunsTest, MeanModesNeedAFixedStepAndNoSystemSymbol)
{
    {
        TestDoc t(kDecayModel);
        t.doc.SetIntegrationMethod(IMETH_AUTO);
        // Mode 1 is stored although the variable step rules it out. The dialog keeps it selected
        // with OK disabled, rather than changing the user's choice silently, until an allowed mode
        // is picked.
        t.doc.SetBatchMode(1);
        MRunsDialog d(t.doc);
        EXPECT_FALSE(d.ModeButton(1)->isEnabled());
        EXPECT_FALSE(d.ModeButton(2)->isEnabled());
        EXPECT_FALSE(OkEnabled(d));   // the stored mean mode
        d.ModeButton(0)->click();
        EXPECT_TRUE(OkEnabled(d));
    }
    {
        // The test sets neither a method nor a parameter here; the model alone is enough to
        // disable mode 1.
        TestDoc t(kCustomDTModel);
        MRunsDialog d(t.doc);
        EXPECT_FALSE(d.ModeButton(1)->isEnabled());
    }
    TestDoc t(kDecayModel);
    t.doc.SetIntegrationMethod(IMETH_RK4);
    MRunsDialog d(t.doc);
    Choose(d, "k");
    EXPECT_TRUE(d.ModeButton(1)->isEnabled());
    d.ModeButton(1)->click();
    EXPECT_TRUE(OkEnabled(d));
    // Changing the parameter after the mode was chosen must check the mode again: mode 1 was fine
    // with k, and OK goes off once DT is selected.
    Choose(d, "DT");
    EXPECT_FALSE(d.ModeButton(1)->isEnabled());
    EXPECT_FALSE(d.ModeButton(2)->isEnabled());
    EXPECT_FALSE(OkEnabled(d));
}

// Asks the document directly, without a dialog, for the rule that the dialog's buttons follow. The
// answer depends on the mode, the parameter and the integration method together.
TEST(SeriesMap, BatchModesAllowed)
{
    TestDoc t(kDecayModel);
    symbol* k = t.Param("k");
    symbol* dt = t.Param("DT");
    ASSERT_TRUE(k && dt);
    t.doc.SetIntegrationMethod(IMETH_EULER);
    EXPECT_TRUE(t.doc.IsBatchModeAllowed(0, dt));
    EXPECT_TRUE(t.doc.IsBatchModeAllowed(1, k));
    // Null stands for runs without a parameter, which the mean modes accept.
    EXPECT_TRUE(t.doc.IsBatchModeAllowed(2, nullptr));
    EXPECT_FALSE(t.doc.IsBatchModeAllowed(1, dt));
    // Numbers outside 0 to 2 are refused on both sides, whatever the parameter.
    EXPECT_FALSE(t.doc.IsBatchModeAllowed(3, k));
    EXPECT_FALSE(t.doc.IsBatchModeAllowed(-1, nullptr));
    t.doc.SetIntegrationMethod(IMETH_AUTO);
    EXPECT_FALSE(t.doc.IsBatchModeAllowed(0, dt));   // DT does not apply to a variable step
    EXPECT_TRUE(t.doc.IsBatchModeAllowed(0, k));
    EXPECT_FALSE(t.doc.IsBatchModeAllowed(1, k));
}

TEST(SeriesMap, SeriesAndSlidersSurviveARecompileByName)
{
    TestDoc t(kDecayModel);
    // The order is kind, runs, initial, final: a geometric series of 7 runs from 2 to 8.
    SeriesSpec s{1, 7, 2, 8};
    t.doc.SetSeries(t.Param("k"), s, true);
    // Stored beside the first under the null parameter. The last argument is false, so k stays the
    // current one.
    t.doc.SetSeries(nullptr, SeriesSpec{0, 4, 0, 0}, false);
    t.doc.SetBatchMode(2);
    SliderDef good{t.Param("k"), 0, 4, 0.5, false, false};
    // Its range runs from 1 to 1 and is empty, so SetSliders drops it and keeps only the good one.
    SliderDef bad{t.Param("k"), 1, 1, 0.5, false, false};
    t.doc.SetSliders({good, bad});
    ASSERT_EQ(t.doc.Sliders().size(), 1u);
    // Adds an equation, so the compile works on a changed model and the settings have to find
    // their parameter again.
    t.doc.LoadEquations(PlainText(t.doc.EditorEquations().text + "z = 3\r\n"));
    ASSERT_TRUE(t.doc.CompileModel(false));
    // Looked up anew, since the pointer used before belongs to the earlier compile.
    symbol* k = t.Param("k");
    EXPECT_TRUE(t.doc.IsCurrentSeriesParameter(k));
    SeriesSpec back;
    ASSERT_TRUE(Kept(t.doc, k, back));
    EXPECT_EQ(back.kind, 1);
    EXPECT_EQ(back.runs, 7);
    EXPECT_EQ(back.final, 8.0);
    ASSERT_TRUE(Kept(t.doc, nullptr, back));
    EXPECT_EQ(back.runs, 4);
    EXPECT_EQ(t.doc.GetBatchMode(), 2);
    ASSERT_EQ(t.doc.Sliders().size(), 1u);
    // The slider must point at the new symbol; a pointer kept from the first compile would differ
    // from it.
    EXPECT_EQ(t.doc.Sliders()[0].param, k);
    EXPECT_EQ(t.doc.Sliders()[0].step, 0.5);
}

}  // namespace
