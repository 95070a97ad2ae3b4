#include "platform/UserFolders.h"

#include <cstdlib>
#include <filesystem>

namespace Platform {

UserFolders systemUserFolders() {
    UserFolders folders;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        folders.configHome = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folders.configHome = std::string(home) + "/.config";
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        folders.executablePath = executable.string();
    return folders;
}

} // namespace Platform
