#pragma once

namespace Platform {
struct DesktopInput;
} // namespace Platform

namespace Tr {

// The desktop services the keystroke and mouse actions use: the system's, unless a test
// installed others. Any thread.
Platform::DesktopInput& desktopInput();
// Null goes back to the system's services. The caller keeps input alive while it is in use.
void useDesktopInput(Platform::DesktopInput* input);

} // namespace Tr
