#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Platform {

// Starting the program when the user logs on. Runs on the caller's thread.
class Autostart {
public:
    virtual ~Autostart() = default;

    virtual bool isInstalled() = 0;
    // Makes the user's logon run `command` (the program's path, then its arguments).
    virtual bool install(const std::vector<std::string>& command) = 0;
    // True when nothing is installed afterwards.
    virtual bool uninstall() = 0;
};

// The real backend: an XDG autostart entry "<name>.desktop" in the "autostart" folder of the
// user's configuration folder.
std::unique_ptr<Autostart> systemAutostart(const std::string& name);

} // namespace Platform
