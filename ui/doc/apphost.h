// What the program gives its documents: the preferences and the file chooser of Import Dataset.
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
};

// The one instance the application hands to its document template.
CAppDocHost& AppDocHost();
