// What the program gives its documents: the preferences and the file chooser of Import Dataset.
#include "ui/doc/apphost.h"

#include <QFileDialog>

#include "ui/shell/velmoraapp.h"
#include "ui/datasets/datasetdialogs.h"
#include "ui/dialogs/bvpdialog.h"
#include "ui/dialogs/checkdtreport.h"
#include "ui/dialogs/curvefitdialog.h"
#include "ui/dialogs/modelsettings.h"
#include "ui/dialogs/optimizedialog.h"
#include "ui/dialogs/parameterplot.h"
#include "ui/dialogs/sensitivitydialog.h"
#include "ui/dialogs/quorlins.h"
#include "ui/dialogs/mrunsdialog.h"
#include "ui/sliders/sliderdialog.h"
#include "ui/frame/childframe.h"
#include "ui/frame/mainframe.h"
#include "ui/shell/filechoice.h"
#include "javabridge/bridge.h"
#include "javabridge/flowchart.h"

// Answers a document's requests for preferences, a file, a flowchart or a dialog by means of the
// application object and its user interface. The dialog methods build a dialog on the stack over
// the main frame, run it modally and turn its result into a plain return value, so the caller
// needs no dialog classes. Where there is no application object, the settings and the flowchart
// come from the base class and the dialogs open without a parent.
const AppSettings& CAppDocHost::Settings()
{
    CVelmoraApp* app = CVelmoraApp::Get();
    return app ? app->Settings() : CDocHost::Settings();
}

std::string CAppDocHost::ChooseImportFile()
{
    CVelmoraApp* app = CVelmoraApp::Get();
    // A chooseFile hook set on the application takes the place of the file dialog. Its first
    // argument is false here and true where CDocFrames::Save asks for a path to write.
    if (app && app->chooseFile)
        return app->chooseFile(false, "Import Dataset");
    QFileDialog dialog(app ? app->MainFrame() : nullptr, "Import Dataset");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"Text Files (*.txt *.csv)", "All Files (*)"});
    // RunFileDialog gets the document of the active child frame, or null when no frame is active.
    CChildFrame* active = app && app->MainFrame() ? app->MainFrame()->ActiveChild() : nullptr;
    return RunFileDialog(dialog, active ? active->GetDocument() : nullptr).toStdString();
}

// A negative preselect means no particular slider and opens the dialog on 0. The dialog class is
// written with :: because inside this class the bare name means the method.
bool CAppDocHost::SliderDialog(CVelmoraDoc& doc, int preselect)
{
    CVelmoraApp* app = CVelmoraApp::Get();
    ::SliderDialog d(doc, preselect < 0 ? 0 : preselect, app ? app->MainFrame() : nullptr);
    return d.exec() == QDialog::Accepted;
}

bool CAppDocHost::ModelSettingsDialog(CVelmoraDoc& doc)
{
    CVelmoraApp* app = CVelmoraApp::Get();
    ModelSettings d(doc, app ? app->MainFrame() : nullptr);
    return d.exec() == QDialog::Accepted;
}

bool CAppDocHost::BatchRunsDialog(CVelmoraDoc& doc)
{
    CVelmoraApp* app = CVelmoraApp::Get();
    MRunsDialog d(doc, app ? app->MainFrame() : nullptr);
    return d.exec() == QDialog::Accepted;
}

std::unique_ptr<DocFlowchart> CAppDocHost::CreateFlowchart(CVelmoraDoc& doc)
{
    CVelmoraApp* app = CVelmoraApp::Get();
    if (!app)
        return CDocHost::CreateFlowchart(doc);
    return std::make_unique<Java::JavaFlowchart>(app->GetJava(), &doc);
}

// Gives the dataset id from the dialog, or -1 when the user cancels, so the caller must test for
// -1 before using the result as an id.
int CAppDocHost::ImportDatasetDialog(CVelmoraDoc& doc, const matrix<float>& m, const std::string& title, bool with2D)
{
    CVelmoraApp* app = CVelmoraApp::Get();
    ImportDataset d(doc.GetDatasets(), m, title, with2D, app ? app->MainFrame() : nullptr);
    return d.exec() == QDialog::Accepted ? d.DatasetId() : -1;
}

bool CAppDocHost::RenameDatasetDialog(CVelmoraDoc& doc, int id)
{
    CVelmoraApp* app = CVelmoraApp::Get();
    RenameDataset d(doc.GetDatasets(), id, app ? app->MainFrame() : nullptr);
    return d.exec() == QDialog::Accepted;
}

bool CAppDocHost::ChemicalReactionsDialog(CVelmoraDoc&, quorlin::generator& g, int* displayFlags, int reaction)
{
    CVelmoraApp* app = CVelmoraApp::Get();
    Quorlins d(g, displayFlags, reaction, app ? app->MainFrame() : nullptr);
    return d.exec() == QDialog::Accepted;
}

namespace {

QWidget* DialogParent()
{
    CVelmoraApp* app = CVelmoraApp::Get();
    return app ? app->MainFrame() : nullptr;
}

}  // namespace

bool CAppDocHost::BoundaryValueDialog(CVelmoraDoc& doc)
{
    BVPDialog d(doc, DialogParent());
    return d.exec() == QDialog::Accepted;
}

bool CAppDocHost::CurveFitDialog(CVelmoraDoc& doc)
{
    ::CurveFitDialog d(doc, DialogParent());
    return d.exec() == QDialog::Accepted;
}

bool CAppDocHost::OptimizeDialog(CVelmoraDoc& doc)
{
    ::OptimizeDialog d(doc, DialogParent());
    return d.exec() == QDialog::Accepted;
}

bool CAppDocHost::SensitivityDialog(CVelmoraDoc& doc)
{
    ::SensitivityDialog d(doc, DialogParent());
    return d.exec() == QDialog::Accepted;
}

bool CAppDocHost::ParameterPlotDialog(CVelmoraDoc& doc, GraphWindow* from, const ParamDefault*& key)
{
    ParameterPlot d(doc, from, DialogParent());
    // key is written just when the dialog ends with RESULT_RUN. Even then it may be null, which is
    // answered with false like a cancelled dialog.
    if (d.exec() != ParameterPlot::RESULT_RUN)
        return false;
    key = d.ChosenParameter();
    return key != nullptr;
}

bool CAppDocHost::CheckDTReport(CVelmoraDoc&, const CheckDTReportTexts& report)
{
    ::CheckDTReport d(report, DialogParent());
    return d.exec() == QDialog::Accepted;
}

CAppDocHost& AppDocHost()
{
    // Built at the first call, so it does not depend on the order in which static objects of other
    // source files are set up.
    static CAppDocHost host;
    return host;
}
