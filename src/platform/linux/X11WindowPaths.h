#pragma once

#include <X11/Xlib.h>

#include <string>

namespace Platform {

// Window paths: "/" and a segment per window from the top level down. The top level is the
// client window (the one with WM_STATE, under any window-manager frame; without a window manager,
// a viewable child of the root). A segment is the escaped class of WM_CLASS, then "|" and the
// escaped _NET_WM_NAME or WM_NAME (UTF-8) when that is not empty and differs from the class; "\"
// escapes "/", "[", "\", "]" and "|"; a window without a class is written "()". "[n]" follows when
// the window is not the first among its siblings with that segment (n counts from 0, in the
// server's stacking order). A wanted segment without "|" matches the class alone.

// The class of the overlay frame's windows: the point look-up looks through them.
constexpr const char* kOverlayWindowClass = "VornOverlay";

// The window of a path, or None.
Window findWindowByPath(Display* display, const std::string& path);

// The innermost viewable window under the screen point that a path can name: the top level and
// its descendants, never a window-manager frame (a point on a frame gives its client). None on
// the bare root window.
Window windowAtPoint(Display* display, int x, int y);

// The path of a window, the one findWindowByPath finds it by. Titles go into the segments below
// the top level when withText; the top level's segment is its class alone.
std::string pathOfWindow(Display* display, Window window, bool withText);

} // namespace Platform
