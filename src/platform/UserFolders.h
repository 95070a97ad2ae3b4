#pragma once

#include <string>

namespace Platform {

// Where the program and the user's own configuration live. Empty texts mean unknown.
struct UserFolders {
    std::string configHome;     // the user's configuration folder
    std::string executablePath; // the running program
    std::string stateHome;      // where the user's programs keep logs and other state
};

// The real folders: $XDG_CONFIG_HOME (when absolute, else $HOME/.config), $XDG_STATE_HOME (when
// absolute, else $HOME/.local/state) and the path of the running executable.
UserFolders systemUserFolders();

// The user's documents folder: what XDG_DOCUMENTS_DIR names in the environment or in
// user-dirs.dirs of the configuration folder, else $HOME/Documents; empty without a home.
std::string userDocumentsFolder();

} // namespace Platform
