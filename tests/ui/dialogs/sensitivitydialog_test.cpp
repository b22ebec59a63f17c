// The Sensitivity dialog over a document, and its command in the program.
#include <QPushButton>

#include "analysis_fixture.h"
#include "dialog_fixture.h"
#include "doc_fixture.h"
#include "modal.h"
#include "ui/dialogs/sensitivitydialog.h"

namespace {

// The parameter list shows these as k, c, INIT x, so they sit in rows 0, 1 and 2. The tests below
// use those row numbers, so a new or moved statement here shifts them.
const char* const Decay = "METHOD Euler\r\nk = 0.5\r\nc = 0\r\nx' = -k*x + c\r\nINIT x = 1\r\nSTOPTIME = 1\r\n";

// Finds the controls by their numeric ids: 1027 is the list of parameters, 1109 the list of chosen
// ones, 1002 Add, 1003 Remove and 1 OK.
struct Dialog {
    explicit Dialog(CVelmoraDoc& doc) : d(doc)
    {
        d.show();
        d.activateWindow();
    }
    QPushButton* Button(int id) { return Find<QPushButton>(&d, id); }
    ODListBox* List(int id) { return Find<ODListBox>(&d, id); }
    bool Enabled(int id) { return Button(id)->isEnabled(); }
    SensitivityDialog d;
};

class SensitivityDialogTest : public DialogFixture {};

}  // namespace

TEST_F(SensitivityDialogTest, AddRemoveAndOkFollowTheLists)
{
    TestDoc t(Decay);
    Dialog d(t.doc);
    ODListBox* params = d.List(1027);
    ODListBox* chosen = d.List(1109);
    EXPECT_EQ(Entries(params), (QStringList{"k", "c", "INIT x"}));
    // Nothing is selected and nothing chosen yet, so Add, Remove and OK are all off.
    EXPECT_FALSE(d.Enabled(1002));
    EXPECT_FALSE(d.Enabled(1003));
    EXPECT_FALSE(d.Enabled(1));
    Choose(params, "c");
    EXPECT_TRUE(d.Enabled(1002));
    d.Button(1002)->click();
    EXPECT_EQ(Entries(chosen), QStringList{"c"});
    EXPECT_EQ(chosen->GetCurSel(), 0);
    // Row 1 is c. Adding disables its row and does not take it out, so the rows of the other
    // parameters stay the same.
    EXPECT_FALSE(params->GetItem(1)->enabled);
    EXPECT_FALSE(d.Enabled(1002));
    EXPECT_TRUE(d.Enabled(1003));
    EXPECT_TRUE(d.Enabled(1));
    EXPECT_EQ(d.d.focusWidget(), chosen);
    // A chosen parameter cannot be added again.
    Choose(params, "k");
    // Add follows the selected row: on for k, which is still free, and off again for c, which is
    // disabled.
    EXPECT_TRUE(d.Enabled(1002));
    Choose(params, "c");
    EXPECT_FALSE(d.Enabled(1002));
    // A double click adds as Add does.
    Choose(params, "INIT x");
    // The signal is emitted by hand, so Choose must first select the same row, 2, as a real double
    // click would.
    emit params->DblClk(2);
    Choose(params, "k");
    d.Button(1002)->click();
    // The chosen list keeps the order of adding, not the order k, c, INIT x of the parameter list.
    EXPECT_EQ(Entries(chosen), (QStringList{"c", "INIT x", "k"}));
    // Remove gives the parameter back, selected.
    Choose(chosen, "INIT x");
    EXPECT_TRUE(d.Enabled(1003));
    d.Button(1003)->click();
    EXPECT_EQ(Entries(chosen), (QStringList{"c", "k"}));
    EXPECT_TRUE(params->GetItem(2)->enabled);
    EXPECT_EQ(params->GetCurSel(), 2);
    EXPECT_TRUE(d.Enabled(1002));
    EXPECT_FALSE(d.Enabled(1003));
    EXPECT_EQ(d.d.focusWidget(), params);
    EXPECT_TRUE(d.Enabled(1));
    // The last one gone, OK goes off.
    Choose(chosen, "c");
    // The list is c, k here, so row 0 is c; a double click in this list removes.
    emit chosen->DblClk(0);
    Choose(chosen, "k");
    d.Button(1003)->click();
    EXPECT_EQ(chosen->GetCount(), 0);
    EXPECT_FALSE(d.Enabled(1));
}

TEST_F(SensitivityDialogTest, OkStoresTheListInOrder)
{
    TestDoc t(Decay);
    {
        // The inner scope destroys this dialog first, so the checks below see only what OK left in
        // the document.
        Dialog d(t.doc);
        for (const char* name : {"INIT x", "k"}) {
            Choose(d.List(1027), name);
            d.Button(1002)->click();
        }
        d.d.accept();
        ASSERT_EQ(d.d.result(), QDialog::Accepted);
    }
    ASSERT_NE(t.doc.GetSensitivity(), nullptr);
    // INIT x is stored as the symbol that FindFitVariable gives for x, and it comes first because
    // it was added first.
    EXPECT_EQ(*t.doc.GetSensitivity(), (std::vector<symbol*>{t.doc.FindFitVariable("x"), t.Param("k")}));
    // Reopened: the stored list, its parameters disabled; Cancel keeps it.
    Dialog d(t.doc);
    EXPECT_EQ(Entries(d.List(1109)), (QStringList{"INIT x", "k"}));
    EXPECT_FALSE(d.List(1027)->GetItem(0)->enabled);
    EXPECT_TRUE(d.List(1027)->GetItem(1)->enabled);
    EXPECT_FALSE(d.List(1027)->GetItem(2)->enabled);
    EXPECT_TRUE(d.Enabled(1));
    Choose(d.List(1109), "k");
    d.Button(1003)->click();
    d.d.reject();
    // Taking k out changed only the dialog's own list, so the document still has both entries.
    EXPECT_EQ(t.doc.GetSensitivity()->size(), 2u);
}

namespace {

class SensitivityCommandTest : public ProgramFixture {};

}  // namespace

TEST_F(SensitivityCommandTest, OkRunsTheChosenParametersInOrder)
{
    CVelmoraDoc* doc = OpenModel(Decay);
    ASSERT_TRUE(doc);
    int seen = 0;
    // The answer is set up before the command is sent, because the command opens the dialog and
    // comes back only once it is closed.
    WhenModal<SensitivityDialog>(
        [](SensitivityDialog* d) {
            for (const char* name : {"c", "k"}) {
                Choose(d->findChild<ODListBox*>("1027"), name);
                d->findChild<QPushButton*>("1002")->click();
            }
            d->findChild<QPushButton*>("1")->click();
        },
        &seen);
    Command(ID_SENSITIVITY);
    EXPECT_EQ(seen, 1);
    Finish(doc);
    EXPECT_EQ(messages, std::vector<std::string>{});
    // One run for each chosen parameter, labelled with its name. The order c, k is the reverse of
    // the parameter list, so a run order taken from that list would fail here.
    ASSERT_EQ(Runs(doc).size(), 2u);
    EXPECT_EQ(Runs(doc)[0]->label, "c");
    EXPECT_EQ(Runs(doc)[1]->label, "k");
    QuitWithoutSaving();
}
