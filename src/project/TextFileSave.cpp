/*
 * Saves lines as a text file. It writes them to a temporary file named path plus ".saving", then
 * renames that over the target, so the target holds either the old text or the complete new text.
 */
#include "project/TextFileSave.h"

#include "platform/FileSystem.h"

#include <string>

namespace Tr {

bool saveTextFile(Platform::FileSystem& files, const Vorn::VString& path,
                  const Vorn::VStringList& lines) {
    if (path.isEmpty() || files.isDirectory(path.c_str()))
        return false;
    std::string text;
    for (int i = 0; i < lines.count(); ++i) {
        text.append(lines.get(i).view());
        text.push_back('\n');
    }
    const std::string temp = std::string(path.c_str()) + ".saving";
    files.removeUnlessBeingWritten(temp); // what an interrupted save left
    std::unique_ptr<Platform::WritableFile> file = files.createNew(temp);
    if (!file)
        return false;
    bool written = file->write(text.data(), text.size());
    // close runs even when write failed, and a failed close also counts as not written.
    written = file->close() && written;
    if (written && files.replace(temp, path.c_str()))
        return true;
    files.remove(temp);
    return false;
}

} // namespace Tr
