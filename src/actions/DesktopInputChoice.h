#pragma once

#include <string>

namespace Platform {
struct DesktopInput;
} // namespace Platform

namespace Tr {

// The desktop services the keystroke and mouse actions use: the system's, unless a test
// installed others. Any thread.
Platform::DesktopInput& desktopInput();
// Null goes back to the system's services. The caller keeps input alive while it is in use.
void useDesktopInput(Platform::DesktopInput* input);
// Reports why the desktop refused a key or mouse event: each different reason once, so that a
// missing display gives one clear line, not one per keystroke.
void reportDesktopFailure(const std::string& reason);

} // namespace Tr
