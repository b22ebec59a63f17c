// Reporting bad dialog input, and the text of controls as one byte a character.
#include "platform/widgets/inputerror.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

#include "platform/widgets/msgbox.h"
#include "platform/core/text.h"

namespace {

// Moves text between Qt controls and one-byte strings, and reports bad input at the control that
// holds it. GetWindowString and SetWindowString try each control class in turn and fall back to
// the title of a top-level window. InputError::report selects the faulty part through
// SelectWindowText, which cuts the request to the text with Range, and then shows the message.
std::string ToBytes(const QString& s) { return ToWindows1252(s); }
QString FromBytes(const std::string& s) { return FromWindows1252(s); }

// The end is summed in long long because WholeText is the largest int: size 5, start 3 and
// WholeText give from 3, to 5. A negative length counts as 0, leaving only a caret.
void Range(int size, int start, int length, int& from, int& to)
{
    from = std::clamp(start, 0, size);
    const long long end = static_cast<long long>(from) + std::max(length, 0);
    to = static_cast<int>(std::min<long long>(end, size));
}

template <class Edit>
void SelectInDocument(Edit* e, int start, int length)
{
    int from, to;
    // characterCount includes the final paragraph mark, so an empty document counts 1; less one,
    // it is the last valid cursor position.
    Range(e->document()->characterCount() - 1, start, length, from, to);
    // textCursor gives a copy, so the selection shows only after setTextCursor.
    QTextCursor c = e->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
    e->ensureCursorVisible();
}

}

std::string GetWindowString(const QWidget* w)
{
    // qobject_cast gives null for a null widget, so null falls through to the empty string.
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return ToBytes(e->text());
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return ToBytes(c->currentText());
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return ToBytes(p->toPlainText());
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return ToBytes(t->toPlainText());
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return ToBytes(b->text());
    if (auto* l = qobject_cast<const QLabel*>(w))
        return ToBytes(l->text());
    if (w && w->isWindow())
        return ToBytes(w->windowTitle());
    return std::string();
}

void SetWindowString(QWidget* w, const std::string& text)
{
    const QString s = FromBytes(text);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(s);
    else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable())
        c->setEditText(s);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(s);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setPlainText(s);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(s);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(s);
    else if (w && w->isWindow())
        w->setWindowTitle(s);
}

void SelectWindowText(QWidget* w, int start, int length)
{
    QLineEdit* e = qobject_cast<QLineEdit*>(w);
    if (!e)
        if (auto* c = qobject_cast<QComboBox*>(w))
            e = c->lineEdit();
    // A combo box that is not editable has no line edit, so nothing is selected in it.
    if (e) {
        int from, to;
        Range(static_cast<int>(e->text().size()), start, length, from, to);
        e->setSelection(from, to - from);
        return;
    }
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        SelectInDocument(p, start, length);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        SelectInDocument(t, start, length);
}

void InputError::report() const
{
    if (control) {
        // Selected before the box opens, since the box blocks until it is answered. Without a
        // control the message goes over the active window.
        SelectWindowText(control, start, length);
        control->setFocus(Qt::OtherFocusReason);
    }
    AppMessageBox(message, MB_OK, control ? control->window() : nullptr);
}
