// The keyboard's lock states, read from the X server's keyboard indicators.
#include "ui/frame/lockstate.h"

#include <QGuiApplication>

#ifdef VELMORA_HAVE_X11
#include <X11/XKBlib.h>
#endif

LockState ReadLockState()
{
    LockState s;
#ifdef VELMORA_HAVE_X11
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* dpy = x11 ? x11->display() : nullptr;
    unsigned state = 0;
    if (dpy && XkbGetIndicatorState(dpy, XkbUseCoreKbd, &state) == Success) {
        // The core keyboard's first three indicators are Caps Lock, Num Lock and Scroll Lock.
        s.caps = state & 1;
        s.num = state & 2;
        s.scroll = state & 4;
    }
#endif
    return s;
}
