/*
 * Finds the user's configuration and state folders by the XDG rules, falling back to folders under
 * $HOME, and the documents folder from its variable, then the user-dirs.dirs file in the
 * configuration folder, then $HOME/Documents. A result is empty when neither the variable nor HOME
 * yields a path.
 */
#include "platform/ProgramPath.h"
#include "platform/UserFolders.h"

#include <cstdlib>
#include <fstream>

namespace Platform {

namespace {

// An absolute $variable, else $HOME/homeRelative; empty when neither is set.
std::string xdgFolder(const char* variable, const char* homeRelative) {
    // A relative value is ignored as if unset.
    if (const char* value = std::getenv(variable); value && *value == '/')
        return value;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + homeRelative;
    return {};
}

std::string home() {
    const char* value = std::getenv("HOME");
    return value ? value : "";
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" as user-dirs.dirs writes it: a quoted path, absolute or
// starting with $HOME/.
std::string documentsFolder(const std::string& configHome) {
    if (const char* value = std::getenv("XDG_DOCUMENTS_DIR"); value && *value == '/')
        return value;
    // A file that cannot be opened fails the first getline and leads straight to the default.
    std::ifstream dirs(configHome + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(dirs, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string path = line.substr(key.size());
        const size_t quote = path.find('"');
        if (quote == std::string::npos)
            break;
        path.resize(quote);
        // substr(5) keeps the slash: with HOME=/home/a, "$HOME/Docs" gives /home/a/Docs.
        if (path.compare(0, 6, "$HOME/") == 0 && !home().empty())
            return home() + path.substr(5);
        if (!path.empty() && path[0] == '/')
            return path;
        // Only the first matching line counts; a relative or other form falls to the default.
        break;
    }
    return home().empty() ? std::string() : home() + "/Documents";
}

} // namespace

UserFolders systemUserFolders() {
    UserFolders folders;
    folders.configHome = xdgFolder("XDG_CONFIG_HOME", "/.config");
    folders.stateHome = xdgFolder("XDG_STATE_HOME", "/.local/state");
    folders.executablePath = executablePath();
    return folders;
}

std::string userDocumentsFolder() {
    return documentsFolder(xdgFolder("XDG_CONFIG_HOME", "/.config"));
}

} // namespace Platform
