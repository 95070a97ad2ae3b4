/*
 * Shows and hides the frame around the picked window, keeping the rectangle and the visibility
 * under one mutex shared by the capture and host threads.
 */
#include "host/OverlayWindow.h"

#include "actions/DesktopInputChoice.h"
#include "platform/DesktopInput.h"
#include "platform/WindowOverlay.h"

namespace Vorn {

void OverlayWindow::showAt(const Platform::WindowMessenger::WindowGeometry& rectangle) {
    std::lock_guard<std::mutex> hold(lock_);
    const bool moved = rectangle.x != rectangle_.x || rectangle.y != rectangle_.y ||
                       rectangle.width != rectangle_.width || rectangle.height != rectangle_.height;
    // A show at the rectangle already shown does nothing; a different rectangle moves the frame.
    if (visible_ && !moved)
        return;
    rectangle_ = rectangle;
    visible_ = true;
    // Without the frame flag only the state is kept, so hide() stays consistent with it.
    if (!drawFrame_)
        return;
    std::string error;
    if (!Tr::desktopInput().overlay->show(rectangle.x, rectangle.y, rectangle.width,
                                          rectangle.height, error))
        Tr::reportDesktopFailure(error);
}

void OverlayWindow::hide() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!visible_)
        return;
    visible_ = false;
    if (drawFrame_)
        Tr::desktopInput().overlay->hide();
}

} // namespace Vorn
