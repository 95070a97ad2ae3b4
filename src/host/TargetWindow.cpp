/*
 * Lets the user pick a window or a point on the screen by joining the process-wide mouse and key
 * captures of MsgCaptureManager as a listener. start registers the object and starts a watch only
 * when it is the first listener of that kind; stop unregisters it and stops a watch once the last
 * listener has left. Each pointer move looks up the window under the pointer, frames it with the
 * overlay and reports the position. A press of button 0 or a plain Escape key-down reports the
 * outcome and then calls stop, so one choice ends the capture.
 */
#include "host/TargetWindow.h"

#include "actions/DesktopInputChoice.h"
#include "platform/DesktopInput.h"
#include "platform/GlobalInputCapture.h"

namespace Vorn {

namespace {

using Platform::GlobalInputCapture;
using Geometry = Platform::WindowMessenger::WindowGeometry;

constexpr uint16_t kVirtualKeyEscape = 27;

bool windowAt(int x, int y, bool withText, std::string* path, Geometry& geometry) {
    return Tr::desktopInput().windows->windowAt(x, y, withText, path, geometry);
}

} // namespace

TargetWindow::TargetWindow(Listener* listener, bool windowMode, bool withText)
    : listener_(listener), overlay_(windowMode), withText_(withText), windowMode_(windowMode) {}

TargetWindow::~TargetWindow() {
    stop();
}

bool TargetWindow::start() {
    Tr::MsgCaptureManager& capture = Tr::MsgCaptureManager::instance();
    bool first = !capture.hasMouseListeners();
    capture.addMouseListener(this);
    // Only the first mouse listener starts the watch; if that fails, this listener is taken back
    // out and start returns false.
    if (first && !capture.startWatching(GlobalInputCapture::kMouse)) {
        capture.removeMouseListener(this);
        return false;
    }
    first = !capture.hasKeyListeners();
    capture.addKeyListener(this);
    // A failed key watch costs only Escape: start still returns true with the mouse capture
    // running.
    if (first && !capture.startWatching(GlobalInputCapture::kKeys))
        capture.removeKeyListener(this);
    return true;
}

void TargetWindow::stop() {
    Tr::MsgCaptureManager& capture = Tr::MsgCaptureManager::instance();
    if (capture.removeMouseListener(this) && !capture.hasMouseListeners())
        capture.stopWatching(GlobalInputCapture::kMouse);
    if (capture.removeKeyListener(this) && !capture.hasKeyListeners())
        capture.stopWatching(GlobalInputCapture::kKeys);
    overlay_.hide();
}

void TargetWindow::mouseMove(int x, int y) {
    Geometry window;
    const bool found = windowAt(x, y, false, nullptr, window);
    if (found)
        overlay_.showAt(window);
    else
        overlay_.hide();
    // Example in window mode: a pointer at (500, 300) over a window at (400, 200) reports (100,
    // 100).
    if (windowMode_ && found)
        listener_->positionChanged(x - window.x, y - window.y);
    else
        listener_->positionChanged(x, y);
}

void TargetWindow::mouseButton(uint8_t pressed, int button, int, int x, int y) {
    if (!pressed || button != 0)
        return;
    std::string path;
    Geometry window;
    if (windowMode_ && windowAt(x, y, withText_, &path, window)) {
        listener_->positionChanged(x - window.x, y - window.y);
        listener_->windowChosen(path, x - window.x, y - window.y, window.width, window.height);
    } else {
        // In window mode with no window under the pointer, the click reports no position, only
        // captureEnded.
        if (!windowMode_)
            listener_->positionChanged(x, y);
        listener_->captureEnded();
    }
    stop();
}

void TargetWindow::mouseWheel(int, int, int, int) {}

void TargetWindow::keyEvent(const Tr::CapturedKeyRecord& record) {
    if (record.virtualKey != kVirtualKeyEscape || record.extended || !record.down)
        return;
    listener_->captureEnded();
    stop();
}

} // namespace Vorn
