#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

namespace Tr {

// The master's log file: one line per call, "YYYY-MM-DD hh:mm:ss: text\n" in local time. Once
// the file has grown past kRotateBytes it becomes the backup (the name with "1" before the
// extension, replacing an older backup) and a new file is started.
//
// The file is open to the user only and never written through a symbolic link: a link (or
// anything but a regular file) at the name makes the line be dropped.
//
// Threads: append from any thread; lines are written whole, one at a time.
class TLogFile {
public:
    static constexpr int64_t kRotateBytes = 262144;

    explicit TLogFile(std::string path, Platform::FileSystem& files = Platform::systemFileSystem());
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // The default file for a program: <state home>/corvane/<program>.log; empty when the state
    // home is unknown.
    static std::string defaultPath(const Platform::UserFolders& folders,
                                   const std::string& programName);
    // "dir/name.log" -> "dir/name1.log"; a name without extension gets "1" appended.
    static std::string backupPath(const std::string& path);
    // Creates the folder of the log file, open to the user only; false when it cannot.
    bool createFolder();

    const std::string& path() const { return path_; }
    // False when the line was dropped (the file cannot be opened or written).
    bool append(const std::string& text);

private:
    std::mutex lock_;
    Platform::FileSystem& files_;
    const std::string path_;
    std::unique_ptr<Platform::AppendFile> file_;
};

} // namespace Tr
