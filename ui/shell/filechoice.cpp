// The file dialogs that choose a model file, and where the program's file dialogs start.
#include "ui/shell/filechoice.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "app/doc/doctemplate.h"
#include "app/doc/velmoradoc.h"
#include "ui/frame/childframe.h"

namespace {

// Dialogs start in the document's folder if that still exists, then in the folder kept in this
// variable, then in the home folder. ChooseModelFile sets up a dialog and passes it to
// RunFileDialog, which sets the folder, runs it and stores the folder of the accepted file for the
// next dialog. The variable lives only as long as the process.
QString lastFolder;   // the folder of the file chosen last, in any file dialog

}  // namespace

QString StartFolder(const CVelmoraDoc* doc)
{
    if (doc && !doc->GetPathName().empty()) {
        const QFileInfo file(QString::fromStdString(doc->GetPathName()));
        // A folder deleted or unmounted since the document got its path is passed over, and the
        // search falls through to lastFolder.
        if (file.absoluteDir().exists())
            return file.absolutePath();
    }
    if (!lastFolder.isEmpty() && QDir(lastFolder).exists())
        return lastFolder;
    return QDir::homePath();
}

void RememberFolder(const QString& file)
{
    if (!file.isEmpty())
        lastFolder = QFileInfo(file).absolutePath();
}

QString RunFileDialog(QFileDialog& dialog, const CVelmoraDoc* doc, const QString& suggestion)
{
    dialog.setDirectory(StartFolder(doc));
    if (!suggestion.isEmpty())
        dialog.selectFile(suggestion);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().front();
    RememberFolder(chosen);
    return chosen;
}

CVelmoraDoc* DocumentOf(const QWidget* w)
{
    // The walk starts at w itself, so a child frame passed in yields its own document.
    for (; w; w = w->parentWidget())
        if (auto* frame = qobject_cast<const CChildFrame*>(w))
            return frame->GetDocument();
    return nullptr;
}

std::string ChooseModelFile(QWidget* parent, bool save, const std::string& suggestion, const CVelmoraDoc* doc)
{
    // The filter and extension come from the document template's strings.
    const QString filter = QString::fromUtf8(CVelmoraDocTemplate::FilterName());
    QFileDialog dlg(parent, save ? "Save As" : "Open", QString(), save ? filter : filter + ";;All Files (*)");
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // The first character is dropped, so ".vlx" becomes the suffix "vlx".
        dlg.setDefaultSuffix(QString::fromUtf8(CVelmoraDocTemplate::FilterExt()).remove(0, 1));
    } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    return RunFileDialog(dlg, doc, save ? QString::fromStdString(suggestion) : QString()).toStdString();
}
