#pragma once

#include "foundation/VStringList.h"

namespace Platform {
class FileSystem;
}

namespace Tr {

// Writes the lines to path, each ended by a line feed, replacing the file in one step: a reader
// sees the old text or the new, never half of it. False, with the file as it was, when it could
// not be written.
bool saveTextFile(Platform::FileSystem& files, const Vorn::VString& path,
                  const Vorn::VStringList& lines);

} // namespace Tr
