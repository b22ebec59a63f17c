// Window placement records: a window's normal rectangle and maximized flag, read from a window
// and applied to one, clamped into the parent's client area or the screen.
#pragma once

#include <QRect>

class QWidget;

struct WindowPlacement {
    int left = 0, top = 0, right = 0, bottom = 0;   // normal rectangle, right and bottom exclusive
    bool maximized = false;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    QRect Rect() const { return QRect(left, top, right - left, bottom - top); }
    static WindowPlacement FromRect(const QRect& r, bool maximized = false);
    bool operator==(const WindowPlacement& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom && maximized == o.maximized;
    }
};

// The rectangle cut to the size of bounds and shifted inside them; false for an empty one.
bool ClampPlacement(const WindowPlacement& wp, const QRect& bounds, WindowPlacement& out);

// The normal rectangle (in the parent's coordinates for a child, else on the screen) and
// whether the window is maximized.
WindowPlacement GetWindowPlacementRect(const QWidget* w);
// Moves and sizes the window into the clamped rectangle without raising or activating it; with
// show, shows it maximized or normal as the record says. False for an empty rectangle, and
// nothing is done.
bool PlaceWindow(QWidget* w, const WindowPlacement& wp, bool show);
// The bounds PlaceWindow uses: the parent's client rectangle for a child, else the screen.
QRect PlacementBounds(const QWidget* w);
