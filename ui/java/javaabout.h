// The About box's Java line and what its Load Java button does.
#pragma once

#include <QString>

class QLabel;
class QPushButton;
namespace Java {
class Bridge;
}

// "Java not loaded" without an environment; else string 304 with the flowchart archive's and
// the runtime's versions (a version that cannot be had is left empty).
QString JavaVersionLine(Java::Bridge* java);
// The line shows the versions; once Java exists the button is disabled.
void ShowJavaVersions(QLabel* line, QPushButton* loadJava);
// Load Java: the wait cursor, the Java environment made if needed, then the versions; a failure
// is shown in a message box and the dialog stays as it was.
void OnLoadJava(QLabel* line, QPushButton* loadJava);
