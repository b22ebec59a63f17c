// A push button that performs its command and leaves the focus where it was.
#include "ui/controls/nfbutton.h"

#include <QApplication>

NFButton::NFButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    connect(qApp, &QApplication::focusChanged, this, &NFButton::OnFocusChanged);
    // Connected before any owner's slot: the focus is back when the owner runs the command.
    connect(this, &QAbstractButton::clicked, this, &NFButton::GiveFocusBack);
}

void NFButton::OnFocusChanged(QWidget* old, QWidget* now)
{
    if (now == this)
        m_prevFocus = old;
    else if (old == this)
        m_prevFocus = nullptr;
}

void NFButton::GiveFocusBack()
{
    if (QWidget* w = m_prevFocus.data())
        w->setFocus(Qt::OtherFocusReason);
}

void NFButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPushButton::mouseReleaseEvent(event);
    GiveFocusBack();
}
