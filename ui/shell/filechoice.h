// The file dialogs that choose a model file to open or to save as, and the folder every file
// dialog of the program starts in.
#pragma once

#include <QString>
#include <string>

class CVelmoraDoc;
class QFileDialog;
class QWidget;

// Empty when the user cancels. A name typed without an extension gets ".vlx" when saving. The
// dialog starts in doc's folder (see StartFolder).
std::string ChooseModelFile(QWidget* parent, bool save, const std::string& suggestion, const CVelmoraDoc* doc = nullptr);

// The folder of the document's file; else the folder chosen last in a file dialog; else the
// user's home folder (never the working folder, which a desktop start leaves anywhere).
QString StartFolder(const CVelmoraDoc* doc);
// The chosen file's folder becomes the one chosen last.
void RememberFolder(const QString& file);
// Points the dialog at StartFolder(doc), keeping a suggested name, runs it, and remembers the
// folder of what was chosen; the chosen path, or empty.
QString RunFileDialog(QFileDialog& dialog, const CVelmoraDoc* doc, const QString& suggestion = QString());
// The document of the child frame that holds w, or none.
CVelmoraDoc* DocumentOf(const QWidget* w);
