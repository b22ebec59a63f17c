// The About box's Java line and what its Load Java button does.
#include "ui/java/javaabout.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "app/doc/docutil.h"
#include "javabridge/bridge.h"
#include "platform/core/strings.h"
#include "platform/core/text.h"
#include "platform/widgets/msgbox.h"
#include "ui/shell/aboutdlg.h"
#include "ui/shell/velmoraapp.h"

// Asks the Java bridge for two version strings and shows them in the About box, whose load button
// is then disabled. The display step gets them through the CAboutDlg::javaVersions hook, so it
// makes no environment itself; the button's handler calls GetJava first and then runs that step.
bool JavaVersions(std::string& flowchart, std::string& java)
{
    CVelmoraApp* app = CVelmoraApp::Get();
    Java::Bridge* bridge = app ? app->JavaEnvironment() : nullptr;
    if (!bridge)
        return false;
    // Each version has a try of its own, so a failure of the first still lets the second be read.
    try {
        flowchart = bridge->GetVersion();
    } catch (const std::exception&) {
        flowchart.clear();
    }
    try {
        java = bridge->GetJavaVersion();
    } catch (const std::exception&) {
        java.clear();
    }
    return true;
}

void ShowJavaVersions(QLabel* line, QPushButton* loadJava)
{
    std::string flowchart, java;
    if (!CAboutDlg::javaVersions || !CAboutDlg::javaVersions(flowchart, java))
        return;
    if (line) {
        line->setText(FromWindows1252(FormatText(LoadAppString(IDS_JAVA_VERSIONS), {flowchart, java})));
        // Two lines where there was one: an open box grows to keep every text whole.
        if (QWidget* box = line->window(); box->isVisible())
            box->adjustSize();
    }
    if (loadJava)
        loadJava->setEnabled(false);
}

void OnLoadJava(QLabel* line, QPushButton* loadJava)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (CVelmoraApp* app = CVelmoraApp::Get())
            app->GetJava();
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        // Override cursors stack, so this path needs its own restore, and it comes before the
        // message box, which would otherwise stand under the wait cursor.
        QApplication::restoreOverrideCursor();
        AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION, line ? line->window() : nullptr);
        return;
    }
    ShowJavaVersions(line, loadJava);
}
