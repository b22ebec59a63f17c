// The Check DT report over two runs, and opened by the Check DT/TOLERANCE command.
#include <QLabel>

#include "analysis_fixture.h"
#include "app/run/analysisruns.h"
#include "dialog_fixture.h"
#include "doc_fixture.h"
#include "modal.h"
#include "ui/dialogs/checkdtreport.h"

namespace {

// Checks the figures shown for two runs of one model, first by building the report directly from
// runs made here, then by sending the command in a running program and reading the dialog it
// opens. Both ways select a variable in the box and collect six labels in order of control id, so
// the expected lists depend on that order. A question mark stands for a figure that cannot be had,
// a zero for two runs that agree.
QStringList Texts(QWidget* d)
{
    QStringList l;
    for (int id = 1139; id <= 1144; ++id)
        l << Find<QLabel>(d, id)->text();
    return l;
}

// The model run once with TIME and the named symbols recorded.
RCPtr<::Run> RunWith(CVelmoraDoc& doc, std::initializer_list<const char*> names)
{
    model* m = doc.GetModel();
    m->clear_results();
    m->symbols[model::SS_TIME].kind |= SK_OUTPUT;
    // Flags are only added here, so a second call with fewer names relies on the earlier flags
    // being gone by then. The result of find is used as an index unchecked, so each name must
    // exist in the model.
    for (const char* n : names)
        m->symbols[static_cast<size_t>(m->find(n))].kind |= SK_OUTPUT;
    RCPtr<::Run> run(new ::Run);
    EXPECT_TRUE(run->execute(m, nullptr, &doc));
    return run;
}

class CheckDTReportTest : public DialogFixture {};

}  // namespace

TEST_F(CheckDTReportTest, AVariableOfOneRunOnlyHasNoFigures)
{
    TestDoc t("x' = -x\r\nINIT x = 1\r\ny = 2*x\r\nSTOPTIME = 1\r\nDT = 0.1\r\n");
    RCPtr<::Run> fine = RunWith(t.doc, {"x", "y"});
    RCPtr<::Run> coarse = RunWith(t.doc, {"x"});
    const CheckDTReportTexts report = MakeCheckDTReport(fine.get(), coarse.get(), false);
    CheckDTReport d(report);
    EXPECT_EQ(d.windowTitle(), "Check DT Report");
    auto* combo = Find<ODComboBox>(&d, 1138);
    EXPECT_EQ(Entries(combo), (QStringList{"x", "y"}));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(Texts(&d), QStringList(6, "0"));   // the same run twice
    // The box lists y although just one run recorded it; with nothing to compare, all six figures
    // are unknown.
    Choose(combo, "y");
    EXPECT_EQ(Texts(&d), QStringList(6, "?"));
    Choose(combo, "x");
    EXPECT_EQ(Texts(&d), QStringList(6, "0"));
}

TEST_F(CheckDTReportTest, AReportWithoutVariablesShowsQuestionMarks)
{
    CheckDTReportTexts report = MakeCheckDTReport(nullptr, nullptr, true);
    CheckDTReport d(report);
    EXPECT_EQ(d.windowTitle(), "Check TOLERANCE Report");
    EXPECT_EQ(Find<ODComboBox>(&d, 1138)->GetCount(), 0);
    EXPECT_EQ(Texts(&d), QStringList(6, "?"));
}

namespace {

class CheckDTCommandTest : public ProgramFixture {
protected:
    // The caption and each variable's texts of the report the command opens.
    std::vector<std::pair<QString, QStringList>> Report(CVelmoraDoc* doc, QString& caption)
    {
        std::vector<std::pair<QString, QStringList>> out;
        int seen = 0;
        // Set up before the command is sent, because a modal dialog holds up its caller until it
        // is closed, here by accept. The callback writes to locals by reference, so it must run
        // before this method returns; the count of one confirms that it did.
        WhenModalOpens<CheckDTReport>(
            [&](CheckDTReport* d) {
                caption = d->windowTitle();
                auto* combo = d->findChild<ODComboBox*>("1138");
                for (const QString& name : Entries(combo)) {
                    Choose(combo, name);
                    out.emplace_back(name, Texts(d));
                }
                d->accept();
            },
            &seen);
        Command(ID_CHECK_DT);
        Finish(doc);
        EXPECT_EQ(seen, 1);
        return out;
    }
};

}  // namespace

TEST_F(CheckDTCommandTest, TheReportOfAnEulerStep)
{
    CVelmoraDoc* doc = OpenModel("x' = -x\r\nINIT x = 1\r\nSTOPTIME = 1\r\nDT = 0.1\r\nMETHOD euler\r\n");
    ASSERT_TRUE(doc);
    QString caption;
    const auto report = Report(doc, caption);
    EXPECT_EQ(caption, "Check DT Report");
    QStringList x;
    for (const auto& item : report)
        if (item.first == "x")
            x = item.second;
    // The first two figures fit steps of 0.1 and 0.01: at time 1 Euler gives 0.9^10 = 0.34868 and
    // 0.99^100 = 0.36603, which differ by 0.01735, or 0.04856 of their mean.
    EXPECT_EQ(x, (QStringList{"0.01735", "0.04856", "1", "1", "0.01308", "0.02733"}));
    EXPECT_EQ(Runs(doc).size(), 2u);
    // The check runs the model with another step, so the document's own DT must be back
    // afterwards.
    EXPECT_EQ(doc->GetModel()->symbols[model::SS_DT].param(), 0.1);
    EXPECT_EQ(messages, std::vector<std::string>{});
    QuitWithoutSaving();
}

TEST_F(CheckDTCommandTest, AVariableStepChecksTheTolerance)
{
    // With x' = 0 the solution is constant at any tolerance, so every figure must be exactly zero.
    CVelmoraDoc* doc = OpenModel("x' = 0\r\nINIT x = 1\r\nSTOPTIME = 1\r\nMETHOD auto\r\n");
    ASSERT_TRUE(doc);
    QString caption;
    const auto report = Report(doc, caption);
    EXPECT_EQ(caption, "Check TOLERANCE Report");
    ASSERT_FALSE(report.empty());
    for (const auto& item : report)
        EXPECT_EQ(item.second, QStringList(6, "0")) << item.first.toStdString();
    QuitWithoutSaving();
}
