// The parameter window: rows by method, marks, typed values, the method combo, Copy and Save.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <fstream>
#include <sstream>

#include "../dialogs/dialog_fixture.h"
#include "../dialogs/doc_fixture.h"
#include "app/core/format.h"
#include "app/core/msgqueue.h"
#include "doc_access.h"
#include "ui/controls/nfbutton.h"
#include "ui/controls/odcombobox.h"
#include "ui/params/paramview.h"
#include "platform/core/status.h"
#include "ui/resource.h"

namespace {

// Windows that pass the document's notices to the view, as the program's windows do.
class ViewWindows : public CHeadlessWindows {
public:
    using CHeadlessWindows::CHeadlessWindows;
    void RefreshModelWindows() override
    {
        if (view)
            view->Refill();
    }
    void RefreshParameter(symbol* sym) override
    {
        if (view)
            view->OnParamChanged(sym);
    }
    void EnableRunInput(bool enable) override
    {
        if (view)
            view->EnableEditing(enable);
    }
    // Null until ParamWindow has built the view, and again just before the view is deleted;
    // meanwhile the overrides drop their notices. A test can also clear it to hold back a refill.
    CParamView* view = nullptr;
};

// Kept outside the fixture because the handler is a plain function with no object to store the
// text in.
std::string g_status = "<idle>";
// A null text means the message is withdrawn. It is recorded as "<idle>", so tests can compare
// strings without a null case.
void RecordStatus(const char* text, bool) { g_status = text ? text : "<idle>"; }

struct ParamWindow {
    explicit ParamWindow(const std::string& text, int method = IMETH_RK4)
    {
        doc.SetWindows(windows = new ViewWindows(doc));
        doc.LoadEquations(PlainText(text));
        EXPECT_TRUE(doc.CompileModel(false));
        doc.SetIntegrationMethod(method);
        doc.SetModifiedFlag(false);
        view = new CParamView(doc);
        windows->view = view;
        view->show();
    }
    ~ParamWindow()
    {
        windows->view = nullptr;
        delete view;
    }
    QStringList Names() const
    {
        QStringList l;
        for (int i = 0; i < view->List()->count(); ++i)
            l << QString::fromStdString(view->List()->Row(i)->sym->name);
        return l;
    }
    int RowOf(const QString& name) const { return Names().indexOf(name); }
    void ChooseMethod(int index)
    {
        view->Methods()->SetCurSel(index);
        emit view->Methods()->SelChange();
    }
    CVelmoraDoc doc;
    ViewWindows* windows;
    CParamView* view;
};

class ParamViewTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        SetStatusTextHandler(RecordStatus);
        g_status = "<idle>";
    }
    void TearDown() override
    {
        // Removed so that no later status text ends up in this file's variable.
        SetStatusTextHandler(nullptr);
        DialogFixture::TearDown();
    }
};

TEST_F(ParamViewTest, StepParametersFollowTheMethod)
{
    ParamWindow w(kDecayModel, IMETH_AUTO);
    EXPECT_TRUE(w.Names().contains("TOLERANCE"));
    EXPECT_TRUE(w.Names().contains("DTMIN"));
    EXPECT_FALSE(w.Names().contains("DT"));
    EXPECT_TRUE(w.Names().contains("k"));
    w.ChooseMethod(IMETH_EULER);
    EXPECT_EQ(w.doc.GetModel()->method, IMETH_EULER);
    EXPECT_TRUE(w.Names().contains("DT"));
    EXPECT_FALSE(w.Names().contains("TOLERANCE"));
    EXPECT_FALSE(w.Names().contains("DTMAX"));
    EXPECT_FALSE(w.Names().contains("ROOTTOL"));   // no root finder in this model
}

TEST_F(ParamViewTest, CustomDTDisablesTheVariableStepMethods)
{
    ParamWindow w(kCustomDTModel, IMETH_EULER);
    ODComboBox* combo = w.view->Methods();
    EXPECT_TRUE(combo->GetItem(IMETH_EULER)->enabled);
    EXPECT_TRUE(combo->GetItem(IMETH_RK4)->enabled);
    EXPECT_FALSE(combo->GetItem(IMETH_AUTO)->enabled);
    EXPECT_FALSE(combo->GetItem(IMETH_STIFF)->enabled);
    EXPECT_TRUE(w.Names().contains("DTMAX"));   // a custom DT uses it
    // Choosing a disabled method must change nothing: the combo goes back to Euler, the model
    // keeps its method and the document stays unmodified.
    w.ChooseMethod(IMETH_STIFF);
    EXPECT_EQ(combo->GetCurSel(), IMETH_EULER);
    EXPECT_EQ(w.doc.GetModel()->method, IMETH_EULER);
    EXPECT_FALSE(w.doc.IsModified());
}

TEST_F(ParamViewTest, MarkAppearsExactlyWhenTheValueDiffersBitForBit)
{
    ParamWindow w(kDecayModel);
    const int k = w.RowOf("k");
    ASSERT_GE(k, 0);
    w.view->SelectRow(k);
    QLineEdit* edit = w.view->Edit();
    EXPECT_EQ(edit->text(), "2");
    EXPECT_EQ(edit->selectedText(), "2");
    EXPECT_EQ(w.view->List()->Mark(k), "");
    EXPECT_FALSE(w.view->ResetButton()->isEnabled());
    // The rows share one window, each starting from the value the last one left. "4/2" is worked
    // out to exactly 2, so the mark goes although the text is not "2"; 2.0000000001 keeps it,
    // since nothing is rounded before comparing.
    const struct {
        const char* typed;
        double value;
        const char* mark;
    } cases[] = {
        {"3", 3, "*"}, {"4/2", 2, ""}, {"2.0000000001", 2.0000000001, "*"}, {"2", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        edit->selectAll();
        // Each key is taken as it comes: "4/2" passes through 4 and the unfinished "4/", which
        // leaves the value alone, before it gives 2.
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(w.doc.FindParameter("k")->param(), c.value);
        EXPECT_EQ(w.view->List()->Mark(k), c.mark);
        EXPECT_EQ(w.view->ResetButton()->isEnabled(), *c.mark != 0);
        EXPECT_EQ(edit->text(), c.typed);   // the edit keeps what was typed
    }
    EXPECT_TRUE(w.doc.IsModified());
    // -0 differs from 0 bit for bit.
    ParamWindow z("k = 0\r\nx' = -k*x\r\ninit x = 1\r\n");
    // With == the two zeros are equal, so a plain comparison would leave the row unmarked.
    z.doc.SetParam(z.doc.FindParameter("k"), -0.0, false);
    EXPECT_EQ(z.view->List()->Mark(z.RowOf("k")), "*");
}

TEST_F(ParamViewTest, ABadEntryKeepsTheValueAndTellsTheStatusBar)
{
    ParamWindow w(kDecayModel);
    w.view->SelectRow(w.RowOf("k"));
    QLineEdit* edit = w.view->Edit();
    edit->selectAll();
    // The "2" gives 2 again, and the "+" makes an expression that cannot be worked out, so k stays
    // at 2 and the complaint goes to the status bar, not to a message box.
    QTest::keyClicks(edit, "2+");
    EXPECT_EQ(w.doc.FindParameter("k")->param(), 2.0);
    EXPECT_NE(g_status, "<idle>");
    EXPECT_TRUE(messages.empty());
    // Completes the same text, so the value becomes 3 and the status text is withdrawn.
    QTest::keyClicks(edit, "1");   // "2+1"
    EXPECT_EQ(w.doc.FindParameter("k")->param(), 3.0);
    EXPECT_EQ(g_status, "<idle>");
}

TEST_F(ParamViewTest, SelectingRowsAndOutsideChangesSetNothing)
{
    ParamWindow w(kDecayModel, IMETH_EULER);
    symbol* k = w.doc.FindParameter("k");
    k->param() = 1.234567891;   // more digits than the edit shows
    for (int i = 0; i < w.view->List()->count(); ++i)
        w.view->SelectRow(i);
    w.view->SelectRow(w.RowOf("k"));
    EXPECT_EQ(w.view->Edit()->text(), "1.23457");
    EXPECT_EQ(k->param(), 1.234567891);
    // A script changes the selected parameter: the edit follows, the value stays, and the edit
    // following marks nothing.
    w.doc.SetParam(k, 7.000000123, true);
    AppQueue().DispatchMessages();
    EXPECT_EQ(w.view->Edit()->text(), "7");
    EXPECT_EQ(k->param(), 7.000000123);
    EXPECT_FALSE(w.doc.IsModified());
    for (const CVelmoraDoc::ParamDefault& p : w.doc.ParameterDefaults())
        if (p.sym != k)
            EXPECT_EQ(p.sym->param(), p.value) << p.sym->name;
}

TEST_F(ParamViewTest, RunningDisablesEditing)
{
    ParamWindow w(kDecayModel);
    w.view->SelectRow(w.RowOf("k"));
    w.doc.SetParam(w.doc.FindParameter("k"), 5, false);
    EXPECT_TRUE(w.view->ResetButton()->isEnabled());
    w.doc.Windows()->EnableRunInput(false);   // entering the running state
    EXPECT_FALSE(w.view->Edit()->isEnabled());
    EXPECT_FALSE(w.view->ResetButton()->isEnabled());
    EXPECT_FALSE(w.view->Methods()->isEnabled());
    w.doc.Windows()->EnableRunInput(true);
    EXPECT_TRUE(w.view->Edit()->isEnabled());
    EXPECT_TRUE(w.view->ResetButton()->isEnabled());
    w.view->ResetButton()->click();
    EXPECT_EQ(w.doc.FindParameter("k")->param(), 2.0);
}

TEST_F(ParamViewTest, CopyAndSaveGiveOneLinePerListedParameter)
{
    ParamWindow w("k = 2\r\nbig = -123456789\r\nx' = -k*x\r\ninit x = 1\r\n", IMETH_EULER);
    w.doc.SetTitle("decay.vlx");
    // 1/3 is listed as 0.333333 and big as -1.23457e+8, with no leading zero in the exponent,
    // where printf would write e+08.
    w.doc.SetParam(w.doc.FindParameter("k"), 1.0 / 3, false);
    // Display names in list order, values with 6 digits; TOLERANCE does not apply to Euler.
    const std::string expected =
        "STARTTIME\t0\nSTOPTIME\t10\nDT\t0.02\nDTOUT\t0\nk\t0.333333\nbig\t-1.23457e+8\nINIT x\t1\n";
    EXPECT_NE(expected.find("DT\t"), std::string::npos);
    EXPECT_EQ(expected.find("TOLERANCE"), std::string::npos);
    ASSERT_TRUE(w.view->OnCommand(ID_EDIT_COPY));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string offered;
    const std::string path = dir.filePath("out.txt").toStdString();
    // The hook is static and the lambda refers to locals of this test, so it is cleared again
    // right after the save.
    CParamView::chooseSaveFile = [&](QWidget*, const std::string& name) {
        offered = name;
        return path;
    };
    EXPECT_TRUE(w.view->OnCommand(ID_SAVE_WINDOW_AS));
    CParamView::chooseSaveFile = nullptr;
    // The offered name is the document title without its extension, followed by "parameters".
    EXPECT_EQ(offered, "decay parameters");
    std::ifstream in(path);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str(), expected);
}

}  // namespace

namespace {

TEST_F(ParamViewTest, RowsNeverPointIntoReplacedRecords)
{
    ParamWindow w(kDecayModel, IMETH_EULER);
    // A recompile replaces the parameter defaults; the list is refilled only afterwards.
    w.windows->view = nullptr;
    w.doc.LoadEquations(PlainText("a = 1\r\nb = 2\r\n" + w.doc.EditorEquations().text));
    ASSERT_TRUE(w.doc.CompileModel(false));
    for (int i = 0; i < w.view->List()->count(); ++i)
        if (const CVelmoraDoc::ParamDefault* p = w.view->List()->Row(i))
            EXPECT_EQ(p, w.doc.FindParameterDefault(p->sym->name));
    w.windows->view = w.view;
    w.view->Refill();
    EXPECT_NE(w.view->ParameterText().find("a\t1\nb\t2\n"), std::string::npos);
}

}  // namespace
