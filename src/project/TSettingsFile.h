#pragma once

#include "foundation/TIniFile.h"
#include "foundation/VString.h"
#include "platform/FileSystem.h"

namespace Tr {

// The settings file on disk: reading with the one-time fallback to the newest backup, saving
// with five numbered backups, and copying files whole.
//
// Every step that writes replaces its target in one atomic rename of a completed temporary, and
// the backups move up by copies, newest last, so a save stopped at any point (a failure or a
// killed process) leaves the settings file and every backup complete: only the oldest backup,
// which rotation retires, is ever given up. Runs on one thread at a time.
class TSettingsFile {
public:
    using VString = Vorn::VString;
    static constexpr int kBackups = 5;

    explicit TSettingsFile(Platform::FileSystem& files = Platform::systemFileSystem());

    // Backup n (1-5): "_Backup" after the base name, then n when n > 1, then the extension.
    static VString backupName(const VString& fileName, int number);

    // Loads the settings file into ini (whose file name it is), replacing it once from backup 1
    // when it is missing, empty or corrupt; each step is recorded through the error callbacks.
    // False, with ini empty, when no valid file could be read.
    bool read(TIniFile& ini);

    // Saves ini over its file; with rotate, then moves backups 1-4 up one number (backup 5 is
    // retired) and copies the saved file to backup 1. False when the settings file could not be
    // written (nothing is touched then) or a backup step failed (what is on disk stays complete).
    enum SaveResult { kSaved, kNotWritten, kBackupFailed };
    SaveResult save(TIniFile& ini, bool rotate);

    // Replaces `to` by a complete copy of `from`; on failure `to` is as it was.
    bool copyFile(const VString& from, const VString& to);

private:
    enum Examined { kValid, kAbsent, kMissing, kFailed }; // kAbsent: there is no file at all
    Examined examine(TIniFile& ini);
    bool rotateBackups(const VString& fileName);

    Platform::FileSystem& files_;
};

} // namespace Tr
