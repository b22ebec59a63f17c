// Window placement records: a window's normal rectangle and maximized flag, and their clamping
// into the parent's client area or the screen.
#pragma once

#include <QRect>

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
