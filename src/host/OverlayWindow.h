#pragma once

#include "platform/WindowMessenger.h"

#include <mutex>

namespace Vorn {

// The frame around the window under the pointer while a target window is picked. Without the
// draw-frame flag (a point is picked, not a window) nothing is drawn.
//
// Threads: any thread (the capture thread moves it, the host thread hides it).
class OverlayWindow {
public:
    explicit OverlayWindow(bool drawFrame) : drawFrame_(drawFrame) {}
    ~OverlayWindow() { hide(); }
    OverlayWindow(const OverlayWindow&) = delete;
    OverlayWindow& operator=(const OverlayWindow&) = delete;

    // Shows the frame around the rectangle, moving it there when it was elsewhere.
    void showAt(const Platform::WindowMessenger::WindowGeometry& rectangle);
    // Takes the frame off the screen.
    void hide();

private:
    std::mutex lock_;
    Platform::WindowMessenger::WindowGeometry rectangle_{-1, -1, 1, 1};
    bool visible_ = false;
    const bool drawFrame_;
};

} // namespace Vorn
