/*
 * Parses major and minor from the kernel release uname reports; minor becomes zero when it does
 * not parse.
 */
#include "platform/OsVersion.h"

#include <sys/utsname.h>

#include <cstdio>

namespace Platform {

OsVersion osVersion() {
    OsVersion version;
    utsname names{};
    if (uname(&names) == 0 &&
        std::sscanf(names.release, "%d.%d", &version.major, &version.minor) < 2)
        version.minor = 0;
    return version;
}

} // namespace Platform
