#pragma once

#include "foundation/VString.h"

namespace Tr {

// Gives a folder its icon in the file managers that read a ".directory" file in it: the key
// "Icon" of its section "Desktop Entry", set to the icon's path. Surrounding quotes and blanks
// of the icon are dropped; a path that does not start with "/" is taken relative to the folder
// of programPath. The other lines of an existing file stay as they were; the file is replaced
// whole or not at all. False when the folder
// does not exist or the file cannot be written.
bool setFolderIcon(const Vorn::VString& folder, const Vorn::VString& icon,
                   const Vorn::VString& programPath);

} // namespace Tr
