// The Curve Fit dialog and its parameter-range editor over a document, and its command in the
// program.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "analysis_fixture.h"
#include "dialog_fixture.h"
#include "doc_fixture.h"
#include "modal.h"
#include "ui/datasets/datasetdialogs.h"
#include "ui/dialogs/curvefitdialog.h"
#include "ui/dialogs/optparmview.h"

namespace {

// Drives the curve fit dialog through its numbered controls, first over a document in memory, then
// from the command in a running program. Parameters go from the available list to the chosen one,
// where each has a minimum, two guesses and a maximum that are checked when the selection moves
// on. A fit pairs a variable with a dataset, either singly or as a weighted list. The document
// receives the settings only when OK succeeds, and a second dialog over the same document shows
// what was stored.
const char* const Decay = "k = 4\r\nz = 0\r\nx' = -k*x\r\nINIT x = 1\r\nw = 2*x\r\nv[1..2] = i*x\r\n";

// A dataset of n points (t, exp(-t)) under that name.
int AddDataset(CVelmoraDoc& doc, const std::string& name, int n = 5)
{
    // Rows are half a unit of time apart, so the default five points cover 0 to 2. Columns 0 and 1
    // hold the time and the value.
    matrix<float> m;
    m.resize(n, 2);
    for (int r = 0; r < n; ++r) {
        m.row(r)[0] = 0.5f * r;
        m.row(r)[1] = std::exp(-0.5f * r);
    }
    const int id = doc.GetDatasets().add(name);
    doc.GetDatasets().create1D(id, m, 0, 1);
    return id;
}

// The dialog is shown and activated because Qt gives keyboard focus only within an active window,
// and several tests check which control has it after an error.
struct Dialog {
    explicit Dialog(CVelmoraDoc& doc) : d(doc)
    {
        d.show();
        d.activateWindow();
    }
    template <class T> T* Child(int id) { return Find<T>(&d, id); }
    QLineEdit* Edit(int id) { return Child<QLineEdit>(id); }
    QPushButton* Button(int id) { return Child<QPushButton>(id); }
    ODListBox* List(int id) { return Child<ODListBox>(id); }
    ODComboBox* Combo(int id) { return Child<ODComboBox>(id); }
    bool OkEnabled() { return Button(1)->isEnabled(); }
    // Selects a row in the list of available parameters and presses the button that adds it to the
    // chosen ones. The added parameter becomes the selected one, so its values are in the fields
    // afterwards.
    void Parameter(const char* name)
    {
        Choose(List(1178), name);
        Button(1179)->click();
    }
    // The order is minimum, first guess, second guess, maximum.
    QStringList Values() { return {Edit(1183)->text(), Edit(1185)->text(), Edit(1187)->text(), Edit(1189)->text()}; }
    CurveFitDialog d;
};

class CurveFitDialogTest : public DialogFixture {};

}  // namespace

TEST_F(CurveFitDialogTest, ParametersTakeTheirGuessesAndTheWidestRange)
{
    TestDoc t(Decay);
    Dialog d(t.doc);
    EXPECT_EQ(Entries(d.List(1178)), (QStringList{"k", "z", "INIT x"}));
    EXPECT_FALSE(d.Button(1179)->isEnabled());
    EXPECT_FALSE(d.Edit(1183)->isEnabled());
    int changes = 0;
    QObject::connect(d.d.Parameters(), &OptParmView::parametersChanged, [&] { ++changes; });
    d.Parameter("k");
    // The guesses are half and one and a half times the model's value: k = 4 gives 2 and 6.
    EXPECT_EQ(d.Values(), (QStringList{"-1e+100", "2", "6", "1e+100"}));
    d.Parameter("z");
    // For z = 0 that rule would give zero twice, so the guesses are -1 and 1 instead.
    EXPECT_EQ(d.Values(), (QStringList{"-1e+100", "-1", "1", "1e+100"}));
    EXPECT_EQ(Entries(d.List(1181)), (QStringList{"k", "z"}));
    EXPECT_EQ(changes, 2);
    // Removed: available again, and nothing shown.
    d.Button(1180)->click();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(Entries(d.List(1181)), QStringList{"k"});
    EXPECT_TRUE(d.List(1178)->GetItem(1)->enabled);
    // The removed parameter is selected in the available list, which is why the add button is
    // enabled and can put it straight back.
    EXPECT_EQ(d.List(1178)->GetCurSel(), 1);
    EXPECT_TRUE(d.Button(1179)->isEnabled());
    // k is still among the chosen parameters but is not selected, so the fields are empty and
    // disabled.
    EXPECT_EQ(d.Values(), (QStringList{"", "", "", ""}));
    EXPECT_FALSE(d.Edit(1183)->isEnabled());
}

TEST_F(CurveFitDialogTest, AGuessOutsideTheRangeIsReportedWhenTheSelectionMoves)
{
    TestDoc t(Decay);
    Dialog d(t.doc);
    d.Parameter("k");
    d.Parameter("z");
    Choose(d.List(1181), "k");
    EXPECT_EQ(d.Values(), (QStringList{"-1e+100", "2", "6", "1e+100"}));
    const struct {
        const char *minimum, *guess1, *guess2, *maximum;
        const char* message;
        int field;
    } cases[] = {
        {"0", "-1", "6", "10", "Guess must be between minimum and maximum.", 1185},
        {"0", "2", "11", "10", "Guess must be between minimum and maximum.", 1187},
        {"10", "2", "6", "0", "Minimum must be less than or equal to maximum.", 1183},
        {"0", "2", "1 2", "10", "extra characters at end of expression", 1187},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        messages.clear();
        d.Edit(1183)->setText(c.minimum);
        d.Edit(1185)->setText(c.guess1);
        d.Edit(1187)->setText(c.guess2);
        d.Edit(1189)->setText(c.maximum);
        // Moving to z makes the dialog check the fields of k. On failure the selection returns to
        // k, so the next case can edit the same parameter again.
        Choose(d.List(1181), "z");
        // Exactly one message: putting the selection back must not start a second check.
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_EQ(d.List(1181)->GetCurSel(), 0);   // the first row stays
        EXPECT_EQ(d.d.focusWidget(), d.Edit(c.field));
        EXPECT_EQ(d.Edit(c.field)->selectedText(), d.Edit(c.field)->text());
    }
    messages.clear();
    d.Edit(1183)->setText("0");
    d.Edit(1185)->setText("1");
    d.Edit(1187)->setText("3");
    d.Edit(1189)->setText("10");
    Choose(d.List(1181), "z");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(d.List(1181)->GetCurSel(), 1);
    // Going away and back shows that the accepted values were kept for k and not just left in the
    // fields.
    Choose(d.List(1181), "k");
    EXPECT_EQ(d.Values(), (QStringList{"0", "1", "3", "10"}));
}

TEST_F(CurveFitDialogTest, WeightsOfMultipleFits)
{
    TestDoc t(Decay);
    // Added before #b but listed after it, so the position in the box is not the dataset's id. The
    // id is kept for the comparison after OK.
    const int id = AddDataset(t.doc, "#d");
    AddDataset(t.doc, "#b");
    Dialog d(t.doc);
    EXPECT_EQ(Entries(d.Combo(1058)), (QStringList{"x'", "x", "w"}));   // no array
    EXPECT_EQ(Entries(d.Combo(1059)), (QStringList{"#b", "#d"}));
    EXPECT_FALSE(d.List(1152)->isEnabled());
    EXPECT_FALSE(d.Button(1150)->isEnabled());
    // Switches to multiple fits, which enables the list of fits and the button that adds to it.
    d.Child<QCheckBox>(1149)->click();
    EXPECT_TRUE(d.List(1152)->isEnabled());
    EXPECT_TRUE(d.Button(1150)->isEnabled());
    Choose(d.Combo(1058), "x");
    Choose(d.Combo(1059), "#d");
    d.Button(1150)->click();
    EXPECT_EQ(Entries(d.List(1152)), QStringList{"x : #d (1)"});
    EXPECT_TRUE(d.Edit(1153)->isEnabled());
    EXPECT_EQ(d.Edit(1153)->text(), "1");
    d.Edit(1153)->setText("2.5");
    EXPECT_EQ(Entries(d.List(1152)), QStringList{"x : #d (2.5)"});
    // The weight is read while it is typed, so unusable text leaves the last good weight in place
    // without a message. 1e308*10 overflows a double; 1e39 fits a double but exceeds the largest
    // float, about 3.4e38, and the weight is a float.
    for (const char* ignored : {"0", "-3", "1e308*10", "1e39", "abc"}) {
        d.Edit(1153)->setText(ignored);
        EXPECT_EQ(Entries(d.List(1152)), QStringList{"x : #d (2.5)"}) << ignored;
    }
    EXPECT_TRUE(messages.empty());
    Choose(d.Combo(1058), "w");
    Choose(d.Combo(1059), "#b");
    d.Button(1150)->click();
    EXPECT_EQ(Entries(d.List(1152)), (QStringList{"x : #d (2.5)", "w : #b (1)"}));
    // OK in multiple mode needs a parameter and a fit.
    EXPECT_FALSE(d.OkEnabled());
    d.Parameter("k");
    EXPECT_TRUE(d.OkEnabled());
    // Remove puts the fit's variable and dataset back into the boxes.
    Choose(d.List(1152), "x : #d (2.5)");
    EXPECT_EQ(d.Edit(1153)->text(), "2.5");
    d.Button(1151)->click();
    EXPECT_EQ(Entries(d.List(1152)), QStringList{"w : #b (1)"});
    // Index 1 is x among x', x and w, and #d among #b and #d.
    EXPECT_EQ(d.Combo(1058)->currentIndex(), 1);
    EXPECT_EQ(d.Combo(1059)->currentIndex(), 1);
    EXPECT_EQ(d.d.focusWidget(), d.Combo(1058));
    // No fit is selected after the removal, so there is no weight to edit.
    EXPECT_FALSE(d.Edit(1153)->isEnabled());
    d.Button(1150)->click();   // made again, with weight 1
    EXPECT_EQ(Entries(d.List(1152)), (QStringList{"w : #b (1)", "x : #d (1)"}));
    EXPECT_EQ(d.List(1152)->GetCurSel(), 1);
    // The weight may be an expression: 5/2 gives 2.5, which a float holds exactly, so the stored
    // weight can be compared for equality below.
    d.Edit(1153)->setText("5/2");
    d.d.accept();
    ASSERT_EQ(d.d.result(), QDialog::Accepted);
    EXPECT_TRUE(t.doc.IsModified());
    const CurveFitInfo* info = t.doc.GetCurveFit();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->multiple);
    ASSERT_EQ(info->fits.size(), 2u);
    EXPECT_EQ(info->fits[0].var, t.doc.FindFitVariable("w"));
    EXPECT_EQ(info->fits[1].var, t.doc.FindFitVariable("x"));
    EXPECT_EQ(info->fits[1].dataset, id);
    EXPECT_EQ(info->fits[1].weight, 2.5f);
    // The pair left in the two boxes is stored as well, even though multiple mode is on.
    EXPECT_EQ(info->var, t.doc.FindFitVariable("x"));
    EXPECT_EQ(info->dataset, id);
    ASSERT_EQ(info->params.size(), 1u);
    // One and a half times k = 4.
    EXPECT_EQ(info->params[0].guess2, 6);
    // Reopened in multiple mode with the fits; a fit whose dataset went is dropped.
    t.doc.GetDatasets().discard(t.doc.GetDatasets().find("#b"));
    Dialog again(t.doc);
    EXPECT_TRUE(again.Child<QCheckBox>(1149)->isChecked());
    EXPECT_EQ(Entries(again.List(1152)), QStringList{"x : #d (2.5)"});
    EXPECT_EQ(Entries(again.List(1181)), QStringList{"k"});
    // With #b gone, #d moves up to the first row.
    EXPECT_EQ(again.Combo(1059)->currentIndex(), 0);
}

TEST_F(CurveFitDialogTest, WithoutDatasetsASingleFitCannotBeMade)
{
    TestDoc t(Decay);
    Dialog d(t.doc);
    EXPECT_EQ(Entries(d.Combo(1059)), QStringList{"(no datasets)"});
    EXPECT_EQ(d.Combo(1059)->currentIndex(), 0);
    EXPECT_FALSE(d.Combo(1059)->isEnabled());
    d.Parameter("k");
    EXPECT_FALSE(d.OkEnabled());
    // Nor a multiple one.
    d.Child<QCheckBox>(1149)->click();
    // The add button needs a dataset too, so multiple mode offers no way round the missing one.
    EXPECT_FALSE(d.Button(1150)->isEnabled());
    EXPECT_FALSE(d.OkEnabled());

    // a is a constant and v an array, and neither counts as a variable that can be fitted.
    TestDoc none("a = 1\r\nv[1..2] = a\r\n");
    Dialog empty(none.doc);
    EXPECT_EQ(Entries(empty.Combo(1058)), QStringList{"(no variables)"});
    EXPECT_FALSE(empty.Combo(1058)->isEnabled());
}

TEST_F(CurveFitDialogTest, TheSingleFitAndTheToleranceOnOk)
{
    TestDoc t(Decay);
    AddDataset(t.doc, "#a");
    const int id = AddDataset(t.doc, "#d");
    Dialog d(t.doc);
    EXPECT_EQ(d.Edit(1060)->text(), "0.001");
    EXPECT_FALSE(d.OkEnabled());   // no parameter
    d.Parameter("k");
    // One parameter is enough here, because the variable and dataset boxes already have a
    // selection.
    EXPECT_TRUE(d.OkEnabled());
    Choose(d.Combo(1058), "w");
    Choose(d.Combo(1059), "#d");
    // Zero, a negative number and an overflow to infinity are each refused with one message, and
    // the focus goes to the tolerance.
    for (const char* tol : {"0", "-1", "1e308*10"}) {
        messages.clear();
        d.Edit(1060)->setText(tol);
        d.d.accept();
        ASSERT_EQ(messages.size(), 1u) << tol;
        EXPECT_EQ(d.d.focusWidget(), d.Edit(1060));
    }
    // The list was cleared on each pass, so this is the message for the last value, 1e308*10.
    EXPECT_EQ(messages[0], "Expression is not finite.");
    // A refused OK must leave nothing in the document.
    EXPECT_EQ(t.doc.GetCurveFit(), nullptr);
    d.Edit(1060)->setText("1e-6");
    d.d.accept();
    ASSERT_EQ(d.d.result(), QDialog::Accepted);
    const CurveFitInfo* info = t.doc.GetCurveFit();
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->multiple);
    EXPECT_EQ(info->var, t.doc.FindFitVariable("w"));
    EXPECT_EQ(info->dataset, id);
    EXPECT_EQ(info->tolerance, 1e-6);
    Dialog again(t.doc);
    // The third of x', x and w; the dataset below is the second of #a and #d.
    EXPECT_EQ(again.Combo(1058)->currentIndex(), 2);
    EXPECT_EQ(again.Combo(1059)->currentIndex(), 1);
    EXPECT_FALSE(again.Child<QCheckBox>(1149)->isChecked());
    EXPECT_FALSE(again.List(1152)->isEnabled());
}

namespace {

class CurveFitCommandTest : public ProgramFixture {};

}  // namespace

TEST_F(CurveFitCommandTest, ImportSelectsTheNewDatasetAndOkFits)
{
    // The values are exp(-t/2), so the model x' = -k*x fits them with k = 0.5. The dataset is
    // named after the file, giving #half.
    WriteFile("half.txt", "t x\n0 1\n1 0.60653066\n2 0.36787944\n3 0.22313016\n4 0.13533528\n");
    CVelmoraDoc* doc = OpenModel("x' = -k*x\r\nINIT x = 1\r\nk = 0.3\r\nSTOPTIME = 4\r\n");
    ASSERT_TRUE(doc);
    // Replaces the file chooser, so the import gets its path without a dialog that would wait for
    // a user.
    app->chooseFile = [this](bool, const std::string&) { return Home() + "half.txt"; };
    int seen = 0;
    WhenModal<CurveFitDialog>(
        [&seen](CurveFitDialog* d) {
            auto* sets = d->findChild<ODComboBox*>("1059");
            EXPECT_EQ(Entries(sets), QStringList{"(no datasets)"});
            // The inner handler must be in place before the import button is clicked, as the click
            // does not return until the import dialog closes. Both handlers add to the same
            // counter, hence the two expected below.
            WhenModal<ImportDataset>([](ImportDataset* i) { i->accept(); }, &seen);
            d->findChild<QPushButton*>("1131")->click();
            EXPECT_EQ(Entries(sets), QStringList{"#half"});
            EXPECT_EQ(sets->currentIndex(), 0);
            EXPECT_TRUE(sets->isEnabled());
            EXPECT_EQ(d->focusWidget(), sets);
            Choose(d->findChild<ODComboBox*>("1058"), "x");
            Choose(d->findChild<ODListBox*>("1178"), "k");
            d->findChild<QPushButton*>("1179")->click();
            d->findChild<QLineEdit*>("1060")->setText("1e-5");
            d->findChild<QPushButton*>("1")->click();
        },
        &seen);
    Command(ID_CURVE_FIT);
    EXPECT_EQ(seen, 2);
    Finish(doc);
    EXPECT_EQ(messages, std::vector<std::string>{});
    // The search starts from k = 0.3, so the guesses are 0.15 and 0.45. The answer lies outside
    // them but well within the range, so the fit has to move beyond its guesses.
    EXPECT_NEAR(doc->FindParameter("k")->param(), 0.5, 1e-3);
    ASSERT_EQ(Runs(doc).size(), 1u);   // the final run
    QuitWithoutSaving();
}
