// The file dialogs that choose a model file to open or to save as.
#include "ui/shell/filechoice.h"

#include <QFileDialog>

#include "app/doc/doctemplate.h"

std::string ChooseModelFile(QWidget* parent, bool save, const std::string& suggestion)
{
    // The filter and extension come from the document template's strings.
    const QString filter = QString::fromUtf8(CVelmoraDocTemplate::FilterName());
    QFileDialog dlg(parent, save ? "Save As" : "Open", QString(), save ? filter : filter + ";;All Files (*)");
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QString::fromUtf8(CVelmoraDocTemplate::FilterExt()).remove(0, 1));
        dlg.selectFile(QString::fromStdString(suggestion));
    } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::string();
    return dlg.selectedFiles().front().toStdString();
}
