#pragma once

#include "foundation/VString.h"

namespace Tr {

// The size of the window a window path names, as width * 65536 + (height & 0xFFFF); -1 when no
// window has that path, the path does not start with "/", or there is no display. Any thread.
int identifyTargetWindow(const Vorn::VString& path);

} // namespace Tr
