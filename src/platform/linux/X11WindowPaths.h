#pragma once

#include <X11/Xlib.h>

#include <string>

namespace Platform {

// Window paths: "/" and a segment per window from the top level down. The top level is the
// client window (the one with WM_STATE, under any window-manager frame; without a window manager,
// a viewable child of the root). A segment is the escaped class of WM_CLASS, then "|" and the
// escaped _NET_WM_NAME or WM_NAME (UTF-8) when that is not empty and differs from the class; "\"
// escapes "/", "[", "\", "]" and "|". "[n]" follows when the window is not the first among its
// siblings with that segment (n counts from 0, in the server's stacking order). A wanted segment
// without "|" matches the class alone.

// The window of a path, or None.
Window findWindowByPath(Display* display, const std::string& path);

} // namespace Platform
