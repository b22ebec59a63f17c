// Window placement on widgets: reading a window's normal rectangle and applying a stored one.
#pragma once

#include "platform/core/placement.h"

class QWidget;

// The normal rectangle (in the parent's coordinates for a child, else on the screen) and
// whether the window is maximized.
WindowPlacement GetWindowPlacementRect(const QWidget* w);
// Moves and sizes the window into the clamped rectangle without raising or activating it; with
// show, shows it maximized or normal as the record says. False for an empty rectangle, and
// nothing is done.
bool PlaceWindow(QWidget* w, const WindowPlacement& wp, bool show);
// The bounds PlaceWindow uses: the parent's client rectangle for a child, else the screen.
QRect PlacementBounds(const QWidget* w);
