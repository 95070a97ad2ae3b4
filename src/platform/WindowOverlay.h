#pragma once

#include <string>

namespace Platform {

// A thin frame drawn around a rectangle of the screen, above every window, that never takes the
// pointer, the keyboard or the focus: it shows the user which window the pointer is on while a
// target window is being picked.
//
// Threads: any thread, one call at a time per overlay (the backend serialises them).
class WindowOverlay {
public:
    virtual ~WindowOverlay() = default;
    // Shows the frame around the rectangle (screen coordinates), moving it there when it is
    // shown already. False, with the reason in error, when it cannot be shown.
    virtual bool show(int x, int y, int width, int height, std::string& error) = 0;
    // Takes the frame off the screen and frees what showed it.
    virtual void hide() = 0;
};

} // namespace Platform
