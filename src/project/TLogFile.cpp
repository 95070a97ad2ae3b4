/*
 * Writes timestamped log lines to one file kept open between calls, reopening it when its name no
 * longer leads to the open file and rotating it to a backup name once it has grown past the size
 * limit. append does all of this under one mutex, so the check, rotation, reopen and write for one
 * line never interleave with another thread's.
 */
#include "project/TLogFile.h"

#include "foundation/VString.h"

#include <ctime>

namespace Tr {

TLogFile::TLogFile(std::string path, Platform::FileSystem& files)
    : files_(files), path_(std::move(path)) {}

std::string TLogFile::defaultPath(const Platform::UserFolders& folders,
                                  const std::string& programName) {
    if (folders.stateHome.empty())
        return {};
    return folders.stateHome + "/corvane/" + programName + ".log";
}

// Inserts "1" before the last dot of the file name, so "dir/app.log" gives "dir/app1.log"; a dot
// only in a folder name, as in "a.d/app", lies before the last slash, so the result is "a.d/app1".
std::string TLogFile::backupPath(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + "1";
    return path.substr(0, dot) + "1" + path.substr(dot);
}

bool TLogFile::createFolder() {
    size_t slash = path_.rfind('/');
    // No slash, or only the root slash, leaves no folder to create.
    if (slash == std::string::npos || slash == 0)
        return true;
    return files_.createPrivateDirectories(path_.substr(0, slash));
}

bool TLogFile::append(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    // A file removed or moved away since it was opened counts as empty: start a new one.
    if (file_ && !file_->isAt(path_))
        file_.reset();
    if (file_ && file_->size() > kRotateBytes) {
        // The handle is dropped before the rename so that the open below starts a new file at the
        // original name.
        file_.reset();
        files_.replace(path_, backupPath(path_));
    }
    if (!file_)
        file_ = files_.openForAppend(path_);
    if (!file_)
        return false;

    const std::string line =
        std::string(Vorn::VString::timeAsText(std::time(nullptr)).c_str()) + ": " + text + "\n";
    return file_->append(line.data(), line.size());
}

} // namespace Tr
