// The installed faces that stand in for the program's fonts.
#include "platform/draw/fontfaces.h"

#include <QFont>

void InstallFontSubstitutions()
{
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Courier", "Liberation Mono");
    QFont::insertSubstitution("Courier New", "Liberation Mono");
    QFont::insertSubstitution("Times New Roman", "Liberation Serif");
    QFont::insertSubstitution("MS Sans Serif", "Sans Serif");
}
