#pragma once

#include "platform/WindowOverlay.h"

#include <X11/Xlib.h>

#include <mutex>

namespace Platform {

// The frame as four thin override-redirect windows, one per side, of the class
// kOverlayWindowClass, that the pointer goes through (an empty input shape) and the window
// manager never sees. It keeps a connection of its own, opened on the first show, so that it can
// be driven from any thread; the windows go with hide().
class X11WindowOverlay final : public WindowOverlay {
public:
    X11WindowOverlay() = default;
    ~X11WindowOverlay() override;
    X11WindowOverlay(const X11WindowOverlay&) = delete;
    X11WindowOverlay& operator=(const X11WindowOverlay&) = delete;

    bool show(int x, int y, int width, int height, std::string& error) override;
    void hide() override;

private:
    bool connect(std::string& error);
    void createSides();
    void destroySides();

    std::mutex lock_;
    Display* display_ = nullptr;
    bool dead_ = false;
    Window sides_[4] = {None, None, None, None};
};

} // namespace Platform
