// The key-filtering edit: a key press is a key-down and, with a character, a character
// message; either one refused drops the key.
#include "ui/dialogs/editfilter.h"

#include <QKeyEvent>

#include "platform/core/text.h"

EditFilter::EditFilter(int id, QWidget* parent) : QLineEdit(parent), id(id)
{
    setObjectName(QString::number(id));
}

int EditFilter::Ask(unsigned message, unsigned wParam, long lParam)
{
    auto* owner = dynamic_cast<EditFilterOwner*>(parentWidget());
    if (!owner)
        return 0;
    const EditFilterNotify n{this, id, EditFilterNotify::kCode, message, wParam, lParam};
    return owner->OnEditFilterNotify(n);
}

void EditFilter::keyPressEvent(QKeyEvent* e)
{
    const long repeat = e->count() > 0 ? e->count() : 1;
    if (!Ask(EditFilterNotify::WM_KEYDOWN, static_cast<unsigned>(e->key()), repeat)) {
        e->accept();
        return;
    }
    const QString text = e->text();
    if (!text.isEmpty()) {
        const std::string bytes = ToWindows1252(text.left(1));
        const unsigned c = bytes.empty() ? 0u : static_cast<unsigned char>(bytes[0]);
        if (!Ask(EditFilterNotify::WM_CHAR, c, repeat)) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}
