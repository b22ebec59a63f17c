// Small widget helpers.
#include "platform/widgets.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

int GetFontHeight(const QWidget* w)
{
    if (!w)
        return 0;
    return QFontMetrics(w->font(), const_cast<QWidget*>(w)).height();
}

void InstallFontSubstitutions()
{
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Courier", "Liberation Mono");
    QFont::insertSubstitution("Courier New", "Liberation Mono");
    QFont::insertSubstitution("Times New Roman", "Liberation Serif");
    QFont::insertSubstitution("MS Sans Serif", "Sans Serif");
}
