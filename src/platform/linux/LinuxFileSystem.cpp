/*
 * Maps the FileSystem interface onto POSIX calls. A save is a new file made with O_EXCL and held
 * under flock; rename then moves it over the old name after it takes the old file's mode and
 * owner, and the directory is synced. Written files are fsynced before they close. Failures passed
 * through failed() keep errno in a thread-local that lastError() reads.
 */
#include "platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Platform {
namespace {

// The errno of this thread's latest failure, kept before cleanup calls can overwrite it.
thread_local int lastFailure = 0;

// Always false, so it can end a chain: `call() == 0 || failed()` is true on success and otherwise
// records errno.
bool failed() {
    lastFailure = errno;
    return false;
}

// A rename lasts only once the directory holding the name is synced; a bare name such as
// "song.txt" has an empty parent, so "." is opened.
bool syncDirectoryOf(const std::string& path) {
    const std::string directory = std::filesystem::path(path).parent_path().string();
    int fd =
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    // write may take fewer bytes than asked: for 10 bytes and a first write of 4, the next call
    // sends the other 6 from bytes + 4.
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return failed();
        }
        // A write that takes nothing would loop forever, so it counts as a full device.
        if (written == 0) {
            errno = ENOSPC;
            return failed();
        }
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

class LinuxWritableFile final : public WritableFile {
public:
    // mustSync false: a device or a pipe, where fsync has nothing to do and may say so.
    explicit LinuxWritableFile(int fd, bool mustSync = true) : fd_(fd), mustSync_(mustSync) {}
    ~LinuxWritableFile() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool write(const void* data, size_t size) override { return writeAll(fd_, data, size); }

    bool close() override {
        // Sync comes before close; with mustSync_ off, a failing fsync is passed over without
        // touching lastFailure. fd_ becomes -1 even when close fails, so the destructor never
        // closes it twice.
        const bool synced = ::fsync(fd_) == 0 || !mustSync_ || failed();
        const bool closed = ::close(fd_) == 0 || failed();
        fd_ = -1;
        return synced && closed;
    }

private:
    int fd_;
    const bool mustSync_;
};

// Gives the file at `to` its permissions and owner to `from`, so that replacing a file keeps them.
// An owner that cannot be kept (not permitted) leaves the saving user's.
void takeOverModeAndOwner(const std::string& from, const std::string& to) {
    struct stat old {};
    // Only a regular file at `to` hands anything over: on a first save, or with a link at the
    // name, `from` stays as it was made.
    if (::lstat(to.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
        return;
    int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat now {};
    // The mask 07777 keeps the permission, set-id and sticky bits and drops the type bits; the
    // fsync makes the change durable before the rename.
    if (::fstat(fd, &now) == 0) {
        if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
            // The group alone may still be ours to give; failing both, the file stays ours.
            [[maybe_unused]] const bool kept = ::fchown(fd, old.st_uid, old.st_gid) == 0 ||
                                               ::fchown(fd, uid_t(-1), old.st_gid) == 0;
        }
        // After fchown, which clears the set-id bits.
        if (::fchmod(fd, old.st_mode & 07777) == 0)
            ::fsync(fd);
    }
    ::close(fd);
}

class LinuxAppendFile final : public AppendFile {
public:
    explicit LinuxAppendFile(int fd) : fd_(fd) {}
    ~LinuxAppendFile() override { ::close(fd_); }

    bool append(const void* data, size_t size) override { return writeAll(fd_, data, size); }

    int64_t size() override {
        struct stat info {};
        return ::fstat(fd_, &info) == 0 ? info.st_size : -1;
    }

    bool isAt(const std::string& path) override {
        struct stat byName {
        }, byHandle{};
        // True only while the name still leads to the file held open; once that file is renamed
        // away, replaced or removed, lstat fails or the inode or device differs.
        return ::lstat(path.c_str(), &byName) == 0 && ::fstat(fd_, &byHandle) == 0 &&
               byName.st_ino == byHandle.st_ino && byName.st_dev == byHandle.st_dev;
    }

private:
    const int fd_;
};

class LinuxFileSystem final : public FileSystem {
public:
    bool isFile(const std::string& path) override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }

    bool isExecutableFile(const std::string& path) override {
        return isFile(path) && ::access(path.c_str(), X_OK) == 0;
    }

    bool isDirectory(const std::string& path) override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    bool status(const std::string& path, FileStatus& status) override {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        status.size = info.st_size;
        status.modifiedSeconds = info.st_mtim.tv_sec;
        return true;
    }

    bool createDirectories(const std::string& path) override {
        std::error_code error;
        std::filesystem::create_directories(path, error);
        // The error is ignored; the answer is whether a directory stands there afterwards, so an
        // existing one gives true.
        return isDirectory(path);
    }

    bool createPrivateDirectories(const std::string& path) override {
        // Each missing part is made 0700 (the umask can only take bits away).
        for (size_t next = path.find('/', 1);; next = path.find('/', next + 1)) {
            // The search starts at 1 so an absolute path's leading slash makes no empty part:
            // "/a/b" gives "/a" then "/a/b". Parts that already exist keep their own mode.
            const std::string part = path.substr(0, next);
            if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
            if (next == std::string::npos)
                break;
        }
        return isDirectory(path);
    }

    bool readAll(const std::string& path, std::string& bytes) override {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return failed();
        // Opening a directory as a stream can succeed, so it is refused here with EISDIR.
        if (isDirectory(path)) {
            errno = EISDIR;
            return failed();
        }
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            return failed();
        bytes = std::move(content);
        return true;
    }

    std::unique_ptr<WritableFile> createNew(const std::string& path) override {
        // O_EXCL fails when anything already has the name, links included; the umask narrows 0666.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            failed();
            return nullptr;
        }
        // Held while the file is open: removeUnlessBeingWritten leaves a live save's file alone,
        // and the lock goes with the process when it is killed.
        ::flock(fd, LOCK_EX | LOCK_NB);
        // The file is returned whether or not the lock could be taken.
        return std::make_unique<LinuxWritableFile>(fd);
    }

    std::unique_ptr<WritableFile> openExisting(const std::string& path) override {
        // O_NONBLOCK: a pipe nobody reads fails at once instead of holding the caller.
        int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            failed();
            return nullptr;
        }
        struct stat info {};
        // Only targets that are neither regular files nor directories, such as devices and FIFOs,
        // are taken; blocking is restored after the open so later writes wait for a slow reader.
        if (::fstat(fd, &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) ||
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<LinuxWritableFile>(fd, false);
    }

    EntryKind kindOf(const std::string& path) override {
        struct stat info {};
        // stat follows links: a link to a file is File, and a dangling one is Missing.
        if (::stat(path.c_str(), &info) != 0)
            return EntryKind::Missing;
        return S_ISREG(info.st_mode)   ? EntryKind::File
               : S_ISDIR(info.st_mode) ? EntryKind::Directory
                                       : EntryKind::Other;
    }

    bool resolveLinks(const std::string& path, std::string& resolved) override {
        std::string current = path;
        // A relative target is joined to the link's folder, so /a/x pointing to ../b becomes
        // /a/../b. A name that is no link, or does not exist, is the answer; after 40 links the
        // result is false.
        for (int hop = 0; hop < 40; ++hop) {
            struct stat info {};
            if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
                resolved = current;
                return true;
            }
            std::error_code error;
            std::filesystem::path target = std::filesystem::read_symlink(current, error);
            if (error)
                return false;
            current = target.is_absolute()
                          ? target.string()
                          : (std::filesystem::path(current).parent_path() / target).string();
        }
        return false;
    }

    std::string absolutePath(const std::string& path) override {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        // On error, or for an empty path, the input comes back unchanged.
        return error || path.empty() ? path : absolute.string();
    }

    bool listDirectory(const std::string& path, std::vector<std::string>& names) override {
        names.clear();
        std::error_code error;
        // An error partway ends with false, keeping the names read until then.
        std::filesystem::directory_iterator entries(path, error);
        for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
            names.push_back(entries->path().filename().string());
        return !error;
    }

    bool removeUnlessBeingWritten(const std::string& path) override {
        // O_NONBLOCK keeps a FIFO from holding the open. A file made by createNew is still under
        // its writer's exclusive flock, so the non-blocking lock fails and the file stays.
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat info {};
        bool removed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0;
        ::close(fd);
        return removed;
    }

    std::unique_ptr<AppendFile> openForAppend(const std::string& path) override {
        int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        0600); // O_NONBLOCK: a FIFO at the name must not hold the caller
        if (fd < 0)
            return nullptr;
        // 0600 applies only to a file created here; anything other than a regular file at the name
        // is refused.
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<LinuxAppendFile>(fd);
    }

    bool replace(const std::string& from, const std::string& to) override {
        // The old file's mode and owner go to the new one first; a failed directory sync does not
        // fail the call.
        takeOverModeAndOwner(from, to);
        if (::rename(from.c_str(), to.c_str()) != 0)
            return failed();
        syncDirectoryOf(to);
        return true;
    }

    bool remove(const std::string& path) override {
        return ::unlink(path.c_str()) == 0 || failed();
    }

    std::string lastError() override {
        return lastFailure ? std::generic_category().message(lastFailure) : "";
    }
};

} // namespace

FileSystem& systemFileSystem() {
    static LinuxFileSystem fileSystem;
    return fileSystem;
}

} // namespace Platform
