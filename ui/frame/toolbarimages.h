// The toolbar's 16 x 15 button images, drawn in code.
#pragma once

#include <QIcon>
#include <QPixmap>

constexpr int kToolbarImageWidth = 16;
constexpr int kToolbarImageHeight = 15;

// The image of a toolbar command; a blank image for any other identifier.
QPixmap ToolbarImage(int id);
// The program's icon (main window, child frames).
QIcon ProgramIcon();
