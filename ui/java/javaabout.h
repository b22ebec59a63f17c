// The About box's Java line and what its Load Java button does.
#pragma once

#include <string>

class QLabel;
class QPushButton;

// The flowchart archive's and the runtime's versions while the program's Java environment
// exists (a version that cannot be had is left empty); false while there is none. The program
// hands it to the About box.
bool JavaVersions(std::string& flowchart, std::string& java);
// With versions from the About box's hook, the line shows string 304 with them and the button
// is disabled; without, both stay as they are ("Java not loaded").
void ShowJavaVersions(QLabel* line, QPushButton* loadJava);
// Load Java: the wait cursor, the Java environment made if needed, then the versions; a failure
// is shown in a message box and the dialog stays as it was.
void OnLoadJava(QLabel* line, QPushButton* loadJava);
