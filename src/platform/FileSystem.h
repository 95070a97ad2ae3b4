#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// A file being written. Data reaches stable storage only through close().
class WritableFile {
public:
    virtual ~WritableFile() = default;
    virtual bool write(const void* data, size_t size) = 0;
    // Flushes to stable storage and closes; false when either failed. Called once.
    virtual bool close() = 0;
};

// A file that lines are appended to (a log). Each append is written whole, at the end.
class AppendFile {
public:
    virtual ~AppendFile() = default;
    virtual bool append(const void* data, size_t size) = 0;
    // The file's size now; -1 when it cannot be told.
    virtual int64_t size() = 0;
    // True while path still names this very file (not removed, moved away or replaced).
    virtual bool isAt(const std::string& path) = 0;
};

// What status() tells about a regular file.
struct FileStatus {
    int64_t size = 0;
    int64_t modifiedSeconds = 0; // since the epoch
};

// What stands at a path, symbolic links followed.
enum class EntryKind { Missing, File, Directory, Other };

// The file operations of the durable-save path. Paths are UTF-8 with '/' separators.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual bool isFile(const std::string& path) = 0;
    virtual bool isDirectory(const std::string& path) = 0;
    // Size and modification time of a regular file; false when there is none at path.
    virtual bool status(const std::string& path, FileStatus& status) = 0;
    // Creates the directory and any missing parents; true when it exists afterwards.
    virtual bool createDirectories(const std::string& path) = 0;
    // The same, but the folders it creates are open to the user only.
    virtual bool createPrivateDirectories(const std::string& path) = 0;
    // Reads a whole file; false when it cannot be opened or read.
    virtual bool readAll(const std::string& path, std::string& bytes) = 0;
    // Creates a file that did not exist before (never an existing one); null on failure.
    virtual std::unique_ptr<WritableFile> createNew(const std::string& path) = 0;
    // Opens a regular file to append to, creating it open to the user only. Never through a
    // symbolic link, and never anything but a regular file: null then, and on any failure.
    virtual std::unique_ptr<AppendFile> openForAppend(const std::string& path) = 0;
    // Atomically puts `from` in the place of `to` (replacing it when present) and makes the
    // change durable; on failure `to` is as it was. A regular file at `to` hands its permissions
    // (and its owner, where that is allowed) to the file that replaces it.
    virtual bool replace(const std::string& from, const std::string& to) = 0;
    virtual bool remove(const std::string& path) = 0;

    virtual EntryKind kindOf(const std::string& path) {
        return isDirectory(path) ? EntryKind::Directory
               : isFile(path)    ? EntryKind::File
                                 : EntryKind::Missing;
    }
    // The path that symbolic links at `path` lead to in the end (`path` itself when it is none),
    // whether or not something exists there; false when the links go round in a loop.
    virtual bool resolveLinks(const std::string& path, std::string& resolved) {
        resolved = path;
        return true;
    }
    // Opens something that is not a regular file (a device, a pipe) to write to it in place;
    // null when it cannot be opened without waiting.
    virtual std::unique_ptr<WritableFile> openExisting(const std::string&) { return nullptr; }
    // The names (not paths) of the entries of a directory; false when it cannot be read.
    virtual bool listDirectory(const std::string&, std::vector<std::string>& names) {
        names.clear();
        return false;
    }
    // A regular file this user may execute.
    virtual bool isExecutableFile(const std::string&) { return false; }
    // The path from the root for a path relative to the working folder; others as they are.
    virtual std::string absolutePath(const std::string& path) { return path; }
    // Removes a file that createNew made, unless a live WritableFile of it is still open (another
    // process saving at this moment); true when it was removed.
    virtual bool removeUnlessBeingWritten(const std::string& path) { return remove(path); }
    // Why the latest failed call of this thread failed, in the operating system's words ("No
    // space left on device"); empty when that is not known.
    virtual std::string lastError() { return {}; }
};

// The operating system's files (the real backend; lives as long as the process).
FileSystem& systemFileSystem();

} // namespace Platform
