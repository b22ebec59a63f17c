// The X connection the program's windows live on (null without the X11 platform).
#pragma once

#include <xcb/xcb.h>

#include <string>

xcb_connection_t* X11Connection();
xcb_window_t X11Root();
xcb_atom_t X11Atom(const char* name);
// A window's text property (UTF-8 for _NET_WM_NAME, Latin-1 otherwise), or empty.
std::string X11TextProperty(xcb_window_t window, const char* name);
