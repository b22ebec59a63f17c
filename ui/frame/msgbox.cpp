// Message boxes of the program.
#include "frame/msgbox.h"

#include <QApplication>
#include <QMessageBox>

namespace {
// Shows a modal message box and returns the answer as an id, unless an installed handler answers
// in its place.
MessageBoxHandler g_hook;
}

// Returns the previous handler so that a caller can put it back later; an empty one restores the
// real boxes.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler hook)
{
    MessageBoxHandler old = std::move(g_hook);
    g_hook = std::move(hook);
    return old;
}

int AppMessageBox(const std::string& text, unsigned type, QWidget* parent)
{
    if (g_hook)
        return g_hook(text, type);
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle("Corvalen Velmora");
    box.setText(QString::fromStdString(text));
    // The type packs two fields: 0x33 splits into icon 0x30, a warning, and buttons 0x03, Yes, No
    // and Cancel.
    switch (type & 0xF0) {
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (type & 0x0F) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    // Ok ends up here, as does closing a box that has only the Ok button.
    default: return IDOK;
    }
}
