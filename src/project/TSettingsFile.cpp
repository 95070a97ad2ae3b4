/*
 * Loads and saves the settings INI file with numbered backup copies. read examines the file, and
 * when it is absent, empty, unreadable or lacks the Current/FirstTime key, it copies backup 1 over
 * the file once and examines it again. save writes the file and then, when asked, shifts the
 * backups so that backup 1 holds a copy of what was just written. Copies go through a temporary
 * file and a replace, so an interrupted copy never leaves a partial target.
 */
#include "project/TSettingsFile.h"

#include "foundation/ErrorMessages.h"
#include "foundation/SystemClock.h"

namespace Tr {
namespace {

using Vorn::VString;

const char* const kCurrent = "Current";
const char* const kFirstTime = "FirstTime";

} // namespace

TSettingsFile::TSettingsFile(Platform::FileSystem& files) : files_(files) {}

// backupName("dir/Settings.ini", 1) gives "dir/Settings_Backup.ini" and number 3 gives
// "dir/Settings_Backup3.ini"; the extension is taken from the end of the original name.
VString TSettingsFile::backupName(const VString& fileName, int number) {
    VString base = fileName.stripExtension();
    VString name = base + "_Backup";
    if (number > 1)
        name += VString::fromInt(number);
    return name + fileName.substring(base.length());
}

TSettingsFile::Examined TSettingsFile::examine(TIniFile& ini) {
    const VString& name = ini.fileName();
    // Cleared first so that no failed outcome leaves earlier content in ini.
    ini.clear();
    if (!files_.isFile(name.c_str()))
        return kAbsent; // read() tells a first run from a lost file
    Platform::FileStatus status;
    if (!files_.status(name.c_str(), status)) {
        Vorn::reportError("load native settings: settings file vanished. filename:%s",
                          name.c_str());
        return kMissing;
    }
    VString modified = VString::timeAsText(std::time_t(status.modifiedSeconds));
    if (status.size == 0) {
        Vorn::reportError("load native settings ERROR: exists, but empty. last modified=%s  "
                          "filename:%s",
                          modified.c_str(), name.c_str());
        return kFailed;
    }
    const long long size = status.size;
    // A failed load is checked for the file again, so a file removed in the meantime is reported
    // as missing, not corrupt.
    if (!ini.load()) {
        if (!files_.isFile(name.c_str())) {
            Vorn::reportError("load native settings: settings file vanished. filename:%s",
                              name.c_str());
            return kMissing;
        }
        Vorn::reportError("load native settings ERROR: last modified=%s  filesize=%lld   "
                          "filename:%s",
                          modified.c_str(), size, name.c_str());
        return kFailed;
    }
    // The FirstTime key of the Current section serves as the mark of a complete settings file;
    // without it the loaded content is dropped.
    if (!ini.hasKey(kCurrent, kFirstTime)) {
        ini.clear();
        Vorn::reportError("load native settings ERROR: exists, but corrupt. last modified=%s  "
                          "filesize=%lld  filename:%s",
                          modified.c_str(), size, name.c_str());
        return kFailed;
    }
    Vorn::reportInfo("load native settings OK: last modified=%s  filesize=%lld   filename:%s",
                     modified.c_str(), size, name.c_str());
    for (const VString& problem : ini.loadProblems())
        Vorn::reportWarning("load native settings: %s. filename:%s", problem.c_str(), name.c_str());
    return kValid;
}

bool TSettingsFile::read(TIniFile& ini) {
    const VString backup = backupName(ini.fileName(), 1);
    bool triedBackup = false;
    Examined examined;
    // Restores from the backup at most once: after one copy, triedBackup ends the loop at the next
    // failure.
    while ((examined = examine(ini)) != kValid) {
        const bool backupExists = files_.isFile(backup.c_str());
        if (examined == kAbsent) {
            // Absent with no backup is a first run, and read returns false without an error;
            // absent with a backup goes on to restore it.
            if (!triedBackup && !backupExists) {
                // nothing was ever saved here: a first run, not a fault
                Vorn::reportInfo("load native settings: no settings file yet; starting with the "
                                 "defaults. filename:%s",
                                 ini.fileName().c_str());
                break;
            }
            Vorn::reportError("load native settings: file does not exist. filename:%s",
                              ini.fileName().c_str());
        }
        if (triedBackup || !backupExists) {
            Vorn::reportError("--> cannot use backup:%s", triedBackup
                                                              ? " / already tried backup"
                                                              : " / backup file does not exist");
            break;
        }
        triedBackup = true;
        Vorn::sleepMillis(10);
        if (!copyFile(backup, ini.fileName())) {
            Vorn::reportError("backup settings file exists, but failed to copy (native).");
            break;
        }
        Vorn::reportInfo("overriding settings file with backup (native).");
    }
    return examined == kValid;
}

bool TSettingsFile::copyFile(const VString& from, const VString& to) {
    std::string bytes;
    if (!files_.readAll(from.c_str(), bytes))
        return false;
    // A symbolic link stays and the file it leads to gets the copy.
    std::string target;
    // The copy goes to the link's final target, so the link itself stays; a directory there cannot
    // be replaced by a file.
    if (!files_.resolveLinks(to.c_str(), target) ||
        files_.kindOf(target) == Platform::EntryKind::Directory)
        return false;
    // A temporary left by a copy that was stopped half-way is only ever an incomplete copy.
    const std::string temp = target + ".copying";
    files_.remove(temp);
    std::unique_ptr<Platform::WritableFile> file = files_.createNew(temp);
    if (!file)
        return false;
    bool written = file->write(bytes.data(), bytes.size());
    // close runs even when the write failed, and both must succeed before the temporary replaces
    // the target.
    written = file->close() && written;
    if (written && files_.replace(temp, target))
        return true;
    files_.remove(temp);
    return false;
}

bool TSettingsFile::rotateBackups(const VString& fileName) {
    // From the oldest down: backup n takes a copy of n-1 before n-1 itself is replaced, so each
    // backup's content exists under some name at every moment.
    for (int number = kBackups; number >= 2; --number) {
        const VString older = backupName(fileName, number);
        const VString newer = backupName(fileName, number - 1);
        if (files_.isFile(newer.c_str())) {
            if (!copyFile(newer, older))
                return false;
        } else if (files_.isFile(older.c_str()) && !files_.remove(older.c_str())) {
            return false;
        }
    }
    // A device or a pipe written in place holds no text to keep (and may never end).
    return !files_.isFile(fileName.c_str()) || copyFile(fileName, backupName(fileName, 1));
}

// Rotation runs after the write, so backup 1 becomes a copy of the file just saved; a failed write
// leaves the backups untouched.
TSettingsFile::SaveResult TSettingsFile::save(TIniFile& ini, bool rotate) {
    if (!ini.save())
        return kNotWritten;
    if (rotate && !rotateBackups(ini.fileName()))
        return kBackupFailed;
    return kSaved;
}

} // namespace Tr
