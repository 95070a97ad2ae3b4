#include "platform/ProgramPath.h"
#include "platform/UserFolders.h"

#include <cstdlib>

namespace Platform {

UserFolders systemUserFolders() {
    UserFolders folders;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        folders.configHome = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folders.configHome = std::string(home) + "/.config";
    folders.executablePath = executablePath();
    return folders;
}

} // namespace Platform
