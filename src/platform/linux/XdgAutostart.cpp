/*
 * Writes and removes an XDG autostart desktop entry that runs a command. The constructor fixes the
 * entry path from the folder and name. An empty folder leaves the path empty, and then isInstalled
 * and install report false while uninstall reports true. install builds the Exec value by quoting
 * each argument, joining them, and then applying the string-value escapes to the joined line. It
 * writes the entry to a temporary file, which replaces the entry only after both the write and the
 * close succeed.
 */
#include "platform/linux/XdgAutostart.h"

#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

#include <cstring>

namespace Platform {
namespace {

// Characters that make an Exec argument need quotes.
const char* const kReserved = " \t\n\"'\\><~|&;$*?#()`";

// Quotes only when the argument is empty or holds a reserved character, but '%' is doubled either
// way, so 50% gives 50%%.
std::string quoted(const std::string& argument) {
    std::string result;
    const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
    if (quote)
        result += '"';
    for (char c : argument) {
        if (c == '%') {
            result += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            result += '\\';
        result += c;
    }
    if (quote)
        result += '"';
    return result;
}

// Escapes of the desktop entry string type.
std::string stringValue(const std::string& text) {
    std::string result;
    for (char c : text) {
        switch (c) {
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\r':
            result += "\\r";
            break;
        default:
            result += c;
        }
    }
    return result;
}

} // namespace

XdgAutostart::XdgAutostart(std::string folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)),
      path_(folder_.empty() ? std::string() : folder_ + "/" + name_ + ".desktop") {}

std::string XdgAutostart::execValue(const std::vector<std::string>& command) {
    std::string line;
    for (const std::string& argument : command) {
        if (!line.empty())
            line += ' ';
        line += quoted(argument);
    }
    // The second escaping pass: the argument a"b is quoted to "a\"b", and this pass then doubles
    // the backslash, giving "a\\"b".
    return stringValue(line);
}

bool XdgAutostart::isInstalled() {
    return !path_.empty() && systemFileSystem().isFile(path_);
}

bool XdgAutostart::install(const std::vector<std::string>& command) {
    FileSystem& files = systemFileSystem();
    if (path_.empty() || command.empty() || !files.createDirectories(folder_))
        return false;
    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + stringValue(name_) +
                              "\nExec=" + execValue(command) +
                              "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    const std::string temp = path_ + ".new";
    // A temporary file left by an earlier failed install is removed first, so createNew starts
    // with nothing at that name.
    files.remove(temp);
    std::unique_ptr<WritableFile> file = files.createNew(temp);
    if (!file)
        return false;
    bool written = file->write(entry.data(), entry.size());
    // close is evaluated before written, so the file is closed even when the write failed.
    written = file->close() && written;
    if (written && files.replace(temp, path_))
        return true;
    files.remove(temp);
    return false;
}

bool XdgAutostart::uninstall() {
    if (path_.empty())
        return true;
    systemFileSystem().remove(path_);
    // The result comes from checking for the file again, not from what remove returned.
    return !isInstalled();
}

std::unique_ptr<Autostart> systemAutostart(const std::string& name) {
    const std::string home = systemUserFolders().configHome;
    // Without a config home the folder is empty, which gives an entry that installs nothing.
    return std::make_unique<XdgAutostart>(home.empty() ? std::string() : home + "/autostart", name);
}

} // namespace Platform
