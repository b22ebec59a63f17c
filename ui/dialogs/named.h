// Dialog controls named by their resource id, with a name for screen readers.
#pragma once

#include <QLabel>
#include <QString>

// The control's object name becomes its resource id, its accessible name the given text.
template <class W> W* Named(W* w, int id, const QString& accessible)
{
    w->setObjectName(QString::number(id));
    w->setAccessibleName(accessible);
    return w;
}

// A label whose mnemonic moves the focus to buddy.
inline QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}
