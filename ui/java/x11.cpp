// The X connection the program's windows live on.
#include "ui/java/x11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <map>

// Borrows the xcb connection that Qt opened and puts small queries on top of it. Off the X11
// platform the connection is null, and X11Root and X11TextProperty then answer 0 and an empty
// string without calling xcb.
xcb_connection_t* X11Connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t X11Root()
{
    xcb_connection_t* c = X11Connection();
    return c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data->root : 0;
}

xcb_atom_t X11Atom(const char* name)
{
    // Interning waits for a server reply, so an answer is kept here and later calls with the same
    // name skip the round trip.
    static std::map<std::string, xcb_atom_t> atoms;
    auto it = atoms.find(name);
    if (it != atoms.end())
        return it->second;
    xcb_connection_t* c = X11Connection();
    if (!c)
        return XCB_ATOM_NONE;
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::string(name).size()), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : XCB_ATOM_NONE;
    std::free(r);
    atoms[name] = atom;
    return atom;
}

std::string X11TextProperty(xcb_window_t window, const char* name)
{
    xcb_connection_t* c = X11Connection();
    if (!c)
        return std::string();
    // The length is in 32-bit units: 4096 reads at most 16384 bytes, and a longer property is cut
    // there.
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, X11Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    std::string text;
    // A property the window lacks comes back with format 0, so it gives empty text.
    if (r && r->format == 8)
        text.assign(static_cast<const char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return text;
}
