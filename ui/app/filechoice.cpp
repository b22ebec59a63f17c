// The file dialogs that choose a model file to open or to save as.
#include "app/filechoice.h"

#include <QFileDialog>

std::string ChooseModelFile(QWidget* parent, bool save, const std::string& suggestion)
{
    QFileDialog dlg(parent, save ? "Save As" : "Open", QString(),
                    save ? "Velmora Files (*.vlx)" : "Velmora Files (*.vlx);;All Files (*)");
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix("vlx");
        dlg.selectFile(QString::fromStdString(suggestion));
    } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::string();
    return dlg.selectedFiles().front().toStdString();
}
