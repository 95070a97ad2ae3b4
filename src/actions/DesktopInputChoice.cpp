#include "actions/DesktopInputChoice.h"

#include "platform/DesktopInput.h"

#include <atomic>

namespace Tr {

namespace {

std::atomic<Platform::DesktopInput*> installed{nullptr};

} // namespace

Platform::DesktopInput& desktopInput() {
    Platform::DesktopInput* input = installed.load(std::memory_order_acquire);
    return input ? *input : Platform::systemDesktopInput();
}

void useDesktopInput(Platform::DesktopInput* input) {
    installed.store(input, std::memory_order_release);
}

} // namespace Tr
