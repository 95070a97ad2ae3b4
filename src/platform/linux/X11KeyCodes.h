#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace Platform {

// The engine names keys by Windows virtual key and set-1 scan code; the X server by keycode.
// Servers with evdev keycodes (the usual case: keycode = Linux input code + 8) are reached
// through the scan code; other servers through the keysym of the virtual key.
//
// Threads: any thread, each with its own display.

// The X keycode of a key, 0 when the server has none.
KeyCode keycodeForKey(Display* display, uint16_t virtualKey, uint16_t scanCode, bool extended);

// The set-1 scan code and extended flag of an X keycode; false when it has none.
bool scanCodeForKeycode(Display* display, KeyCode keycode, uint16_t& scanCode, bool& extended);

} // namespace Platform
