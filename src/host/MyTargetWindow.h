#pragma once

#include "host/TargetWindow.h"

#include <atomic>
#include <cstdint>

namespace Tr {

class TMBEventQueue;

// The front end's target-window capture: what the user does reaches it as GUI events, each with
// the capture id and the two context values it was started with: 19 the pointer's position
// (value4 = x * 65536 + (y & 0xFFFF), x keeping its sign in the upper half), 20 the window
// chosen (value4 the click relative to it, value5 = width * 65536 + (height & 0xFFFF), the text
// its path), 21 the capture ended without a window. Events are posted while their type is
// enabled and the capture id is not negative; after type 21 and after cancel() it is -1.
class MyTargetWindow final : public Vorn::TargetWindow, private Vorn::TargetWindow::Listener {
public:
    MyTargetWindow(TMBEventQueue& queue, bool pointOnly, bool withText, int32_t id,
                   int32_t context1, int32_t context2);
    ~MyTargetWindow() override;

    // No more events, then stop().
    void cancel();

    // Two 16-bit values in one word, the first in the upper half.
    static int32_t pack(int high, int low);

private:
    void positionChanged(int x, int y) override;
    void windowChosen(const std::string& path, int x, int y, int width, int height) override;
    void captureEnded() override;
    bool posting(int type) const;

    TMBEventQueue& queue_;
    std::atomic<int32_t> id_;
    const int32_t context1_;
    const int32_t context2_;
};

} // namespace Tr
