#pragma once

#include <string>

namespace Platform {

// The reasons a jack_status_t carries, in words: "cannot connect to the server, overall
// failure". Bits this code does not know are shown as a number; no bit at all is "no reason
// given".
std::string jackStatusText(unsigned status);

} // namespace Platform
