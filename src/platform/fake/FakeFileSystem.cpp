/*
 * Keeps an in-memory file system. files_ maps full paths to contents and directories_ holds
 * created directory paths; both are guarded by mutex_, which the file objects also take. Files
 * from createNew buffer their bytes and reach files_ only on close, through finishWrite. Append
 * files write into files_ directly. failures() lets a test make writes, closes, directory
 * creation, createNew and replace fail; the createNew and replace failures are counts used up call
 * by call.
 */
#include "platform/fake/FakeFileSystem.h"

namespace Platform {

class FakeWritableFile final : public WritableFile {
public:
    FakeWritableFile(FakeFileSystem& owner, std::string path)
        : owner_(owner), path_(std::move(path)) {}

    bool write(const void* data, size_t size) override {
        if (owner_.failures().write)
            return false;
        bytes_.append(static_cast<const char*>(data), size);
        return true;
    }

    // The buffered bytes are stored even when the close failure is set, so the file then holds its
    // content while close returns false.
    bool close() override {
        owner_.finishWrite(path_, bytes_);
        return !owner_.failures().close;
    }

private:
    FakeFileSystem& owner_;
    std::string path_;
    std::string bytes_;
};

// Appends straight into the fake's file of that name; a file that is no longer there (removed or
// replaced away) is no longer at its path.
class FakeAppendFile final : public AppendFile {
public:
    FakeAppendFile(FakeFileSystem& owner, std::string path)
        : owner_(owner), path_(std::move(path)) {}

    bool append(const void* data, size_t size) override {
        if (owner_.failures().write)
            return false;
        std::lock_guard lock(owner_.mutex_);
        owner_.files_[path_].append(static_cast<const char*>(data), size);
        return true;
    }

    int64_t size() override {
        std::lock_guard lock(owner_.mutex_);
        auto found = owner_.files_.find(path_);
        return found == owner_.files_.end() ? -1 : int64_t(found->second.size());
    }

    // False once the file has been removed or replaced away, or when a different path is asked
    // for.
    bool isAt(const std::string& path) override {
        std::lock_guard lock(owner_.mutex_);
        return path == path_ && owner_.files_.count(path) != 0;
    }

private:
    FakeFileSystem& owner_;
    const std::string path_;
};

bool FakeFileSystem::isFile(const std::string& path) {
    std::lock_guard lock(mutex_);
    return files_.count(path) != 0;
}

bool FakeFileSystem::isDirectory(const std::string& path) {
    std::lock_guard lock(mutex_);
    // An empty path, "." and "/" count as directories without ever being created.
    return path.empty() || path == "." || path == "/" || directories_.count(path) != 0;
}

bool FakeFileSystem::status(const std::string& path, FileStatus& status) {
    std::lock_guard lock(mutex_);
    auto found = files_.find(path);
    if (found == files_.end())
        return false;
    status.size = int64_t(found->second.size());
    // Every file reports the same modification time, the one setModifiedSeconds last set.
    status.modifiedSeconds = modifiedSeconds_;
    return true;
}

bool FakeFileSystem::createDirectories(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (failures_.createDirectories)
        return false;
    // The search starts at index 1 so that a leading slash adds no empty path. "/a/b/c" inserts
    // "/a", "/a/b" and then "/a/b/c".
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        directories_.insert(path.substr(0, slash));
    directories_.insert(path);
    return true;
}

bool FakeFileSystem::createPrivateDirectories(const std::string& path) {
    return createDirectories(path);
}

bool FakeFileSystem::readAll(const std::string& path, std::string& bytes) {
    std::lock_guard lock(mutex_);
    auto found = files_.find(path);
    if (found == files_.end())
        return false;
    bytes = found->second;
    return true;
}

// Every call counts, including failing ones. A pending createNew failure is used up before the
// existence check. An existing path gives null. Otherwise an empty entry is made at once, so the
// path exists before close.
std::unique_ptr<WritableFile> FakeFileSystem::createNew(const std::string& path) {
    std::lock_guard lock(mutex_);
    ++createNewCalls_;
    if (failures_.createNew > 0) {
        --failures_.createNew;
        return nullptr;
    }
    if (files_.count(path) != 0)
        return nullptr;
    files_[path];
    return std::make_unique<FakeWritableFile>(*this, path);
}

std::unique_ptr<AppendFile> FakeFileSystem::openForAppend(const std::string& path) {
    std::lock_guard lock(mutex_);
    // Only a directory path is refused. An existing file keeps its contents, and a missing one is
    // created empty.
    if (directories_.count(path) != 0)
        return nullptr;
    files_[path];
    return std::make_unique<FakeAppendFile>(*this, path);
}

bool FakeFileSystem::replace(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex_);
    // replaceAfter lets that many calls succeed before the replace count of failures starts. With
    // replace 1 and replaceAfter 2, the first two calls succeed, the third fails and later ones
    // succeed. Calls whose source is missing still use up these counts.
    if (failures_.replace > 0) {
        if (failures_.replaceAfter > 0) {
            --failures_.replaceAfter;
        } else {
            --failures_.replace;
            return false;
        }
    }
    auto found = files_.find(from);
    if (found == files_.end())
        return false;
    files_[to] = found->second;
    files_.erase(from);
    return true;
}

bool FakeFileSystem::remove(const std::string& path) {
    std::lock_guard lock(mutex_);
    return files_.erase(path) != 0;
}

// Lists only files directly under the path, not directories or deeper files: for "d" with files
// "d/a" and "d/e/f", only "a". It returns true even when no such directory exists.
bool FakeFileSystem::listDirectory(const std::string& path, std::vector<std::string>& names) {
    std::lock_guard lock(mutex_);
    names.clear();
    const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    for (const auto& entry : files_) {
        const std::string& name = entry.first;
        if (name.compare(0, prefix.size(), prefix) == 0 &&
            name.find('/', prefix.size()) == std::string::npos)
            names.push_back(name.substr(prefix.size()));
    }
    return true;
}

void FakeFileSystem::setFile(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    files_[path] = bytes;
}

void FakeFileSystem::setModifiedSeconds(int64_t seconds) {
    std::lock_guard lock(mutex_);
    modifiedSeconds_ = seconds;
}

// A missing file and an empty file both give an empty string.
std::string FakeFileSystem::file(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto found = files_.find(path);
    return found == files_.end() ? std::string() : found->second;
}

std::set<std::string> FakeFileSystem::fileNames() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> names;
    for (const auto& entry : files_)
        names.insert(entry.first);
    return names;
}

int FakeFileSystem::createNewCalls() const {
    std::lock_guard lock(mutex_);
    return createNewCalls_;
}

// Overwrites whatever the path holds by then, including bytes appended or set after createNew.
void FakeFileSystem::finishWrite(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    files_[path] = bytes;
}

} // namespace Platform
