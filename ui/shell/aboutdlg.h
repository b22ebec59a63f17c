// The About box: the program's title, version and notice, and the Java versions, whose
// button starts the Java environment at the user's wish.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // The versions of the flowchart archive and of the Java runtime while the Java
    // environment exists (a failed one empty); false while there is none. The program sets
    // it to the Java environment's (JavaVersions).
    static std::function<bool(std::string& flowchart, std::string& java)> javaVersions;

    QPushButton* LoadJavaButton() const { return loadJava; }
    QLabel* JavaLine() const { return javaLine; }

private:
    QPushButton* loadJava;
    QLabel* version;
    QLabel* title;
    QLabel* javaLine;
};
