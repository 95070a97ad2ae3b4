/*
 * Turns target-window capture callbacks into GUI events that carry the capture id and two context
 * values. cancel() and the end of a capture set the id to -1, and no event is posted after that.
 */
#include "host/MyTargetWindow.h"

#include "host/TMBEventQueue.h"

namespace Tr {

namespace {

constexpr int kPosition = 19;
constexpr int kChosen = 20;
constexpr int kEnded = 21;

} // namespace

MyTargetWindow::MyTargetWindow(TMBEventQueue& queue, bool pointOnly, bool withText, int32_t id,
                               int32_t context1, int32_t context2)
    : TargetWindow(this, !pointOnly, withText), queue_(queue), id_(id), context1_(context1),
      context2_(context2) {}

MyTargetWindow::~MyTargetWindow() {
    cancel();
}

void MyTargetWindow::cancel() {
    // The id is cleared first, so callbacks that arrive while stop() runs post nothing.
    id_.store(-1);
    stop();
}

int32_t MyTargetWindow::pack(int high, int low) {
    // pack(-2, 5) gives 0xFFFE0005; the low value is masked, so pack(3, -1) gives 0x0003FFFF
    // rather than -1.
    return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) |
                                (static_cast<uint32_t>(low) & 0xFFFF));
}

bool MyTargetWindow::posting(int type) const {
    return id_.load() >= 0 && queue_.isEventTypeEnabled(type);
}

void MyTargetWindow::positionChanged(int x, int y) {
    if (posting(kPosition))
        queue_.post(kPosition, id_.load(), context1_, context2_, pack(x, y));
}

void MyTargetWindow::windowChosen(const std::string& path, int x, int y, int width, int height) {
    if (posting(kChosen))
        queue_.postText(kChosen, id_.load(), context1_, context2_, pack(x, y), pack(width, height),
                        path.c_str(), static_cast<int>(path.size()));
}

void MyTargetWindow::captureEnded() {
    if (posting(kEnded))
        queue_.post(kEnded, id_.load(), context1_, context2_, 0);
    id_.store(-1);
}

} // namespace Tr
