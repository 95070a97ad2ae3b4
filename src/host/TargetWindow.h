#pragma once

#include "actions/MsgCaptureManager.h"
#include "host/OverlayWindow.h"

#include <string>

namespace Vorn {

// The user picks a window (window mode) or a point of the screen with the pointer: while the
// capture runs, the window under the pointer is framed and every move is reported; a left click
// chooses, Escape gives up. Either ends the capture.
//
// Threads: start, stop and the destructor on the host thread; the listener is called on the
// capture thread, which also stops the capture itself after a click or Escape. stop may run on
// both at once: it returns on the host thread once no listener call is running any more, so
// the object may be destroyed then.
class TargetWindow : public Tr::MsgCapture_MouseListener, public Tr::MsgCapture_KeyListener {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // The pointer's position: relative to the window under it in window mode (when there is
        // one), else on the screen.
        virtual void positionChanged(int x, int y) = 0;
        // The window clicked in window mode: its path, the click relative to it and its size.
        virtual void windowChosen(const std::string& path, int x, int y, int width, int height) = 0;
        // A click without a window to choose (or in point mode), or Escape.
        virtual void captureEnded() = 0;
    };

    // withText: the chosen window's path holds the window titles below the top level.
    TargetWindow(Listener* listener, bool windowMode, bool withText);
    ~TargetWindow() override;
    TargetWindow(const TargetWindow&) = delete;
    TargetWindow& operator=(const TargetWindow&) = delete;

    // Joins the mouse capture, and the key capture for Escape (without it only Escape is lost).
    // False when the mouse cannot be captured.
    bool start();
    // Leaves both captures and takes the frame away; any number of times.
    void stop();

    // MsgCapture_MouseListener, MsgCapture_KeyListener
    void mouseButton(uint8_t pressed, int button, int clicks, int x, int y) override;
    void mouseMove(int x, int y) override;
    void mouseWheel(int delta, int vertical, int x, int y) override;
    void keyEvent(const Tr::CapturedKeyRecord& record) override;

private:
    Listener* listener_;
    OverlayWindow overlay_;
    const bool withText_;
    const bool windowMode_;
};

} // namespace Vorn
