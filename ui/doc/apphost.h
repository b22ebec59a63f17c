// What the program gives its documents: the preferences, the file chooser of Import Dataset and
// the dialogs the document asks.
#pragma once

#include "app/doc/velmoradoc.h"

class CAppDocHost : public CDocHost {
public:
    const AppSettings& Settings() override;
    std::string ChooseImportFile() override;
    bool SliderDialog(CVelmoraDoc& doc, int preselect) override;
    bool ModelSettingsDialog(CVelmoraDoc& doc) override;
    bool BatchRunsDialog(CVelmoraDoc& doc) override;
    std::unique_ptr<DocFlowchart> CreateFlowchart(CVelmoraDoc& doc) override;
    int ImportDatasetDialog(CVelmoraDoc& doc, const matrix<float>& m, const std::string& title, bool with2D) override;
    bool RenameDatasetDialog(CVelmoraDoc& doc, int id) override;
    bool ChemicalReactionsDialog(CVelmoraDoc& doc, quorlin::generator& g, int* displayFlags, int reaction) override;
    bool BoundaryValueDialog(CVelmoraDoc& doc) override;
    bool CurveFitDialog(CVelmoraDoc& doc) override;
    bool OptimizeDialog(CVelmoraDoc& doc) override;
    bool SensitivityDialog(CVelmoraDoc& doc) override;
    bool ParameterPlotDialog(CVelmoraDoc& doc, GraphWindow* from, const ParamDefault*& key) override;
    bool CheckDTReport(CVelmoraDoc& doc, const CheckDTReportTexts& report) override;
};

// The one instance the application hands to its document template.
CAppDocHost& AppDocHost();
