// The About box's Java line and what its Load Java button does.
#include "ui/java/javaabout.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "javabridge/bridge.h"
#include "platform/core/strings.h"
#include "platform/widgets/msgbox.h"
#include "ui/shell/velmoraapp.h"

QString JavaVersionLine(Java::Bridge* java)
{
    if (!java)
        return "Java not loaded";
    std::string flowchart, runtime;
    try {
        flowchart = java->GetVersion();
    } catch (const std::exception&) {
    }
    try {
        runtime = java->GetJavaVersion();
    } catch (const std::exception&) {
    }
    QString text = QString::fromLatin1(LoadAppString(304));
    const int first = text.indexOf("%s");
    text.replace(first, 2, QString::fromStdString(flowchart));
    const int second = text.indexOf("%s", first + int(flowchart.size()));
    if (second >= 0)
        text.replace(second, 2, QString::fromStdString(runtime));
    return text;
}

void ShowJavaVersions(QLabel* line, QPushButton* loadJava)
{
    CVelmoraApp* app = CVelmoraApp::Get();
    Java::Bridge* java = app ? app->JavaEnvironment() : nullptr;
    if (!java)
        return;   // the line keeps "Java not loaded"
    if (line)
        line->setText(JavaVersionLine(java));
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
        QApplication::restoreOverrideCursor();
        AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ShowJavaVersions(line, loadJava);
}
