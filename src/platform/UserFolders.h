#pragma once

#include <string>

namespace Platform {

// Where the program and the user's own configuration live. Empty texts mean unknown.
struct UserFolders {
    std::string configHome;     // the user's configuration folder
    std::string executablePath; // the running program
};

// The real folders: $XDG_CONFIG_HOME (when absolute, else $HOME/.config) and the path of the
// running executable.
UserFolders systemUserFolders();

} // namespace Platform
