#pragma once

#include <string>

namespace Platform {

// The absolute path of the running program's executable; empty when it cannot be found.
std::string executablePath();

} // namespace Platform
