// Every control of the analysis dialogs has a name for screen readers, and the controls the
// dialogs are driven by carry their resource ids as object names.
#include <QAccessible>
#include <QApplication>
#include <functional>
#include <memory>

#include "analysis_fixture.h"
#include "app/run/analysisruns.h"
#include "dialog_fixture.h"
#include "doc_fixture.h"
#include "ui/dialogs/bvpdialog.h"
#include "ui/dialogs/checkdtreport.h"
#include "ui/dialogs/curvefitdialog.h"
#include "ui/dialogs/optimizedialog.h"
#include "ui/dialogs/parameterplot.h"
#include "ui/dialogs/sensitivitydialog.h"

namespace {

// Builds each analysis dialog over a small document and checks what assistive software and the
// other tests rely on. Each dialog is made by its own factory, shown, and handed to two searches
// of its child widgets: one collects visible controls whose accessible name is blank, the other
// collects expected ids that no widget has as its object name. Both return lists that are compared
// with an empty one, so a failure prints the offending controls or ids. The role test decides
// which widgets count as controls; labels, frames and the like are passed over.
bool IsControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Table:
        return true;
    default:
        return false;
    }
}

// The shown controls without a name, by class and object name.
std::vector<std::string> Unnamed(QWidget* d)
{
    std::vector<std::string> out;
    for (QWidget* w : d->findChildren<QWidget*>()) {
        // Asks whether the widget would show if the dialog did, so controls the dialog hides on
        // purpose are not reported.
        if (!w->isVisibleTo(d))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        // The interface may be null, and a name made only of spaces counts as missing.
        if (a && IsControl(a->role()) && a->text(QAccessible::Name).trimmed().isEmpty())
            out.push_back(std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() + "'");
    }
    return out;
}

// The ids without a control of that object name.
std::vector<int> Missing(QWidget* d, std::initializer_list<std::pair<int, int>> ranges)
{
    std::vector<int> out;
    // Both ends of a range are included: {1138, 1144} stands for seven ids and {1, 1} for one.
    for (const auto& r : ranges)
        for (int id = r.first; id <= r.second; ++id)
            if (!d->findChild<QWidget*>(QString::number(id)))
                out.push_back(id);
    return out;
}

class AnalysisNamesTest : public DialogFixture {};

}  // namespace

TEST_F(AnalysisNamesTest, EveryControlHasANameAndItsId)
{
    TestDoc t("METHOD RK4\r\nk = 0.5\r\nx' = -k*x\r\nINIT x = 1\r\nSTOPTIME = 1\r\n");
    const CheckDTReportTexts report = MakeCheckDTReport(nullptr, nullptr, false);
    const struct {
        const char* name;
        std::function<QDialog*()> make;
        std::initializer_list<std::pair<int, int>> ids;
    } dialogs[] = {
        {"Check DT", [&] { return new CheckDTReport(report); }, {{1138, 1144}, {1, 1}}},
        {"Boundary Value ODE", [&] { return new BVPDialog(t.doc); },
         {{1112, 1117}, {1061, 1061}, {1119, 1120}, {1027, 1027}, {1029, 1030}, {1024, 1025}, {1060, 1060}, {1, 2}}},
        {"Curve Fit", [&] { return new CurveFitDialog(t.doc); },
         {{1178, 1189}, {1058, 1060}, {1131, 1131}, {1149, 1154}, {1, 2}}},
        {"Optimize", [&] { return new OptimizeDialog(t.doc); }, {{1178, 1189}, {1166, 1166}, {1060, 1060}, {1, 2}}},
        {"Parameter Plot", [&] { return new ParameterPlot(t.doc, nullptr); },
         {{1032, 1033}, {1036, 1038}, {1065, 1066}, {1190, 1207}, {1209, 1211}}},
        {"Sensitivity", [&] { return new SensitivityDialog(t.doc); }, {{1027, 1027}, {1109, 1109}, {1002, 1003}, {1, 2}}},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        // Destroyed at the end of each pass, before the document that the factories refer to.
        std::unique_ptr<QDialog> dialog(d.make());
        dialog->show();
        QApplication::processEvents();
        EXPECT_EQ(Unnamed(dialog.get()), std::vector<std::string>{});
        EXPECT_EQ(Missing(dialog.get(), d.ids), std::vector<int>{});
    }
}
