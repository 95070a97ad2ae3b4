#pragma once

namespace Platform {

class GlobalInputCapture;
class KeyInjector;
class KeyboardLayout;
class MouseInjector;
class WindowMessenger;
class WindowOverlay;

// The desktop services the keystroke and mouse actions use, chosen together.
struct DesktopInput {
    KeyInjector* keys;
    WindowMessenger* windows;
    KeyboardLayout* layout;
    MouseInjector* mouse;
    GlobalInputCapture* capture;
    WindowOverlay* overlay; // the frame shown while a target window is picked
};

// The real backends (the X server named by DISPLAY, or ones that fail with a clear reason in a
// build without X11); one set per process, living as long as it.
DesktopInput& systemDesktopInput();

} // namespace Platform
