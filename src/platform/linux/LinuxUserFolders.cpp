#include "platform/ProgramPath.h"
#include "platform/UserFolders.h"

#include <cstdlib>

namespace Platform {

namespace {

// An absolute $variable, else $HOME/homeRelative; empty when neither is set.
std::string xdgFolder(const char* variable, const char* homeRelative) {
    if (const char* value = std::getenv(variable); value && *value == '/')
        return value;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + homeRelative;
    return {};
}

} // namespace

UserFolders systemUserFolders() {
    UserFolders folders;
    folders.configHome = xdgFolder("XDG_CONFIG_HOME", "/.config");
    folders.stateHome = xdgFolder("XDG_STATE_HOME", "/.local/state");
    folders.executablePath = executablePath();
    return folders;
}

} // namespace Platform
