/*
 * Resolves the running executable's path through the /proc/self/exe link, empty when the link
 * cannot be read.
 */
#include "platform/ProgramPath.h"

#include <climits>
#include <unistd.h>

namespace Platform {

std::string executablePath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

} // namespace Platform
