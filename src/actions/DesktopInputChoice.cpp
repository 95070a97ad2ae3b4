#include "actions/DesktopInputChoice.h"

#include "foundation/ErrorMessages.h"
#include "platform/DesktopInput.h"

#include <atomic>
#include <mutex>
#include <set>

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

void reportDesktopFailure(const std::string& reason) {
    static std::mutex lock;
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!reported.insert(reason).second)
            return;
    }
    Vorn::reportError("Keys and mouse: %s", reason.c_str());
}

} // namespace Tr
