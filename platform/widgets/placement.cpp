// Window placement: reading a window's normal rectangle and applying a stored one.
#include "platform/widgets/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect PlacementBounds(const QWidget* w)
{
    // A child widget is placed in its parent's coordinates, so its limits are the parent's
    // contents and not the screen.
    if (w && !w->isWindow() && w->parentWidget())
        return w->parentWidget()->contentsRect();
    QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    // The null rectangle reaches ClampPlacement as the bounds when there is neither a widget
    // screen nor a primary one.
    if (!s)
        return QRect();
    const QSize size = s->geometry().size();
    return QRect(0, 0, size.width(), size.height());
}

WindowPlacement GetWindowPlacementRect(const QWidget* w)
{
    if (!w)
        return WindowPlacement();
    const bool maximized = w->isMaximized();
    QRect r = w->geometry();
    // Qt keeps a normal geometry for top-level widgets only, and it may still be invalid; then the
    // current geometry stands.
    if (w->isWindow() && (maximized || w->isMinimized() || w->isFullScreen()) && w->normalGeometry().isValid())
        r = w->normalGeometry();
    return WindowPlacement::FromRect(r, maximized);
}

bool PlaceWindow(QWidget* w, const WindowPlacement& wp, bool show)
{
    WindowPlacement placed;
    if (!w || !ClampPlacement(wp, PlacementBounds(w), placed))
        return false;
    // Set before showMaximized, so that this rectangle is the one a later restore returns to.
    w->setGeometry(placed.Rect());
    if (show) {
        if (placed.maximized)
            w->showMaximized();
        else
            w->showNormal();
    }
    return true;
}
