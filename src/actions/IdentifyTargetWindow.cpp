#include "actions/IdentifyTargetWindow.h"

#include "actions/DesktopInputChoice.h"
#include "platform/DesktopInput.h"
#include "platform/WindowMessenger.h"

#include <cstdint>

namespace Tr {

int identifyTargetWindow(const Vorn::VString& path) {
    if (!path.startsWith("/"))
        return -1;
    Platform::WindowMessenger::WindowGeometry geometry;
    if (!desktopInput().windows->findWindow(path.c_str(), geometry))
        return -1;
    // Computed unsigned: a width of 32768 or more wraps as the host's int does.
    const uint32_t size = (static_cast<uint32_t>(geometry.width) << 16) |
                          (static_cast<uint32_t>(geometry.height) & 0xFFFF);
    return static_cast<int>(size);
}

} // namespace Tr
