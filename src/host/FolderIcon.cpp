/*
 * Writes an icon path into the "Icon" key of a folder's ".directory" file, after trimming the path
 * and putting the program's folder in front of a path that does not start with "/".
 */
#include "host/FolderIcon.h"

#include "foundation/TIniFile.h"
#include "platform/FileSystem.h"

#include <string>

namespace Tr {

namespace {

// Quotes and every byte up to the space, control bytes included, count as padding.
bool dropped(char c) {
    return c == '"' || static_cast<unsigned char>(c) <= ' ';
}

} // namespace

bool setFolderIcon(const Vorn::VString& folder, const Vorn::VString& icon,
                   const Vorn::VString& programPath) {
    std::string path = icon.c_str();
    while (!path.empty() && dropped(path.front()))
        path.erase(path.begin());
    while (!path.empty() && dropped(path.back()))
        path.pop_back();
    if (path.empty() || !Platform::systemFileSystem().isDirectory(folder.c_str()))
        return false;
    if (path.front() != '/') {
        const std::string program = programPath.c_str();
        // With no "/" in programPath, rfind gives npos, and npos + 1 wraps to 0, so nothing is
        // prefixed; "/opt/x/run" with "a.png" gives "/opt/x/a.png".
        path = program.substr(0, program.rfind('/') + 1) + path;
    }
    TIniFile file(folder + "/.directory");
    file.load(); // a missing file starts empty
    file.setValue("Desktop Entry", "Icon", path.c_str());
    return file.save();
}

} // namespace Tr
