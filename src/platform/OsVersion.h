#pragma once

namespace Platform {

// The operating system's version: on Linux the kernel release's first two numbers. 0 for what
// cannot be read.
struct OsVersion {
    int major = 0;
    int minor = 0;
};

OsVersion osVersion();

} // namespace Platform
