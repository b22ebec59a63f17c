// What the program gives its documents: the preferences and the file chooser of Import Dataset.
#include "doc/apphost.h"

#include <QFileDialog>

#include "app/velmoraapp.h"
#include "frame/mainframe.h"

const AppSettings& CAppDocHost::Settings()
{
    CVelmoraApp* app = CVelmoraApp::Get();
    return app ? app->Settings() : CDocHost::Settings();
}

std::string CAppDocHost::ChooseImportFile()
{
    CVelmoraApp* app = CVelmoraApp::Get();
    if (app && app->chooseFile)
        return app->chooseFile(false, "Import Dataset");
    QFileDialog dialog(app ? app->MainFrame() : nullptr, "Import Dataset");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"Text Files (*.txt *.csv)", "All Files (*)"});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::string();
    return dialog.selectedFiles().front().toStdString();
}

CAppDocHost& AppDocHost()
{
    static CAppDocHost host;
    return host;
}
