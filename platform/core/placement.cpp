// Window placement records and their clamping.
#include "platform/core/placement.h"


// Converts window geometry to stored edges and back, fitting it into the available area before it
// is applied. Right and bottom are exclusive here, left + width, unlike QRect::right, which is one
// less. PlaceWindow takes its limits from PlacementBounds and passes them through ClampPlacement.
WindowPlacement WindowPlacement::FromRect(const QRect& r, bool maximized)
{
    WindowPlacement wp;
    wp.left = r.left();
    wp.top = r.top();
    wp.right = r.left() + r.width();
    wp.bottom = r.top() + r.height();
    wp.maximized = maximized;
    return wp;
}

// Shrinks first, then shifts, so the shifted rectangle fits on both sides. With bounds 0..1920, a
// window at 1800..2600 gets dx = -680 and lands at 1120..1920. An empty placement returns false
// and leaves out untouched.
bool ClampPlacement(const WindowPlacement& wp, const QRect& bounds, WindowPlacement& out)
{
    if (wp.IsEmpty())
        return false;
    const int bl = bounds.left(), bt = bounds.top();
    const int br = bl + bounds.width(), bb = bt + bounds.height();
    int l = wp.left, t = wp.top, r = wp.right, b = wp.bottom;
    if (r - l > br - bl)
        r = l + (br - bl);
    if (b - t > bb - bt)
        b = t + (bb - bt);
    int dx = 0, dy = 0;
    if (l < bl)
        dx = bl - l;
    else if (r > br)
        dx = br - r;
    if (t < bt)
        dy = bt - t;
    else if (b > bb)
        dy = bb - b;
    out = wp;
    out.left = l + dx;
    out.right = r + dx;
    out.top = t + dy;
    out.bottom = b + dy;
    return true;
}
