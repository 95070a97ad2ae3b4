/*
 * Tests reading, saving with backup rotation, backup naming and the settings location of
 * TSettingsFile against an in-memory fake file system, so each file state and each failing step
 * can be set up exactly. Records captures what the error callbacks receive, so tests compare the
 * exact messages a read or an import produces. Most tests are tables of cases, each with its own
 * fresh fake disk, checked on the result, the messages and the files left behind.
 * VanishingFileSystem forwards to a fake disk but deletes a file when its status is asked for.
 */
#include "project/TSettingsFile.h"
#include "foundation/ErrorMessageCollector.h"
#include "platform/fake/FakeFileSystem.h"
#include "project/SettingsLocation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

using Tr::TIniFile;
using Tr::TSettingsFile;
using Vorn::VString;

// Every test uses this settings path; backup paths are derived from it through backupName, so both
// change together.
const std::string kFile = "/home/u/.config/corvane/corvane.crvs";
// Must equal the last-modified text of the 1800000000 modification seconds set on each fake disk,
// formatted in UTC as SetUp forces.
const std::string kStamp = "2027-01-15 08:00:00";

// Returned as std::string so it compares directly with the fake disk's file names and lookups.
std::string backup(int number) {
    return TSettingsFile::backupName(kFile.c_str(), number).c_str();
}

// Saved files are compared with this byte for byte, so it must match exactly how a TIniFile
// holding FirstTime=0 and Marker is written, trailing blank line included.
std::string settingsText(const std::string& marker) {
    return "[Current]\nFirstTime=0\nMarker=" + marker + "\n\n";
}

// Records what the error callbacks receive, with the collector's level prefixes.
class Records {
public:
    // Registering here and removing in the destructor limits capture to this object's life;
    // ImportsTheFileOfEarlierVersionsOnce relies on that, ending one Records in an inner block
    // before the next starts.
    Records() { Vorn::addErrorCallback(&collector_); }
    ~Records() { Vorn::removeErrorCallback(&collector_); }
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        for (const VString& line : collector_.messages())
            result.emplace_back(line.view());
        return result;
    }

private:
    Vorn::ErrorMessageCollector collector_;
};

class SettingsFileTest : public testing::Test {
protected:
    void SetUp() override {
        // Setting TZ before tzset makes the formatted modification time match kStamp whatever the
        // machine's zone is; the table test's own disks depend on this too.
        setenv("TZ", "UTC", 1);
        tzset();
        files.setModifiedSeconds(1800000000);
    }

    Platform::FakeFileSystem files;
};

// Backup 1 carries no digit, higher numbers follow _Backup, the extension stays, a dot in a folder
// name is not taken as an extension, and spaces are kept.
TEST(SettingsBackupNameTest, NumbersFollowTheBaseNameAndKeepTheExtension) {
    const struct {
        const char* file;
        int number;
        const char* backup;
    } cases[] = {
        {"/c/X.crvs", 1, "/c/X_Backup.crvs"},           {"/c/X.crvs", 2, "/c/X_Backup2.crvs"},
        {"/c/X.crvs", 5, "/c/X_Backup5.crvs"},          {"/c.d/X", 3, "/c.d/X_Backup3"},
        {"/c/my set.crvs", 1, "/c/my set_Backup.crvs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TSettingsFile::backupName(c.file, c.number), VString(c.backup)) << c.file;
}

// Each case: what lies on disk, the records reading gives, the result and the file afterwards.
TEST_F(SettingsFileTest, ReadingFallsBackToBackupOneOnceWithTheExactRecords) {
    const std::string valid = settingsText("file");
    const std::string fromBackup = settingsText("backup");
    const std::string xml = "<?xml version=\"1.0\"?>\n<settings/>\n";
    const std::string empty;
    const std::string noFirstTime = "[Current]\nCurrentProject=/p.crvp\n";
    // Note the three spaces before filename in OK messages against two in the corrupt one; records
    // compare as exact strings.
    const std::string okFile = "INFO: load native settings OK: last modified=" + kStamp +
                               "  filesize=" + std::to_string(valid.size()) +
                               "   filename:" + kFile;
    const std::string okBackup = "INFO: load native settings OK: last modified=" + kStamp +
                                 "  filesize=" + std::to_string(fromBackup.size()) +
                                 "   filename:" + kFile;
    const std::string withNul = settingsText("file") + std::string("[MIDI]\nIn=Keys\0x\n", 17);
    const std::string overriding = "INFO: overriding settings file with backup (native).";
    const std::string corrupt = "ERROR: load native settings ERROR: exists, but corrupt. last "
                                "modified=" +
                                kStamp + "  filesize=" + std::to_string(noFirstTime.size()) +
                                "  filename:" + kFile;
    // failCopies of 5 makes every createNew fail, so backup 1 cannot be copied in the last case
    // and reading fails with the backup still on disk.
    const struct {
        const char* name;
        const std::string* file;   // null: no settings file
        const std::string* backup; // null: no backup 1
        int failCopies;            // createNew calls that fail
        std::vector<std::string> records;
        bool valid;
        std::string marker; // the marker read, when valid
    } cases[] = {
        {"valid", &valid, &fromBackup, 0, {okFile}, true, "file"},
        {"a line holding a NUL byte",
         &withNul,
         &fromBackup,
         0,
         {"INFO: load native settings OK: last modified=" + kStamp +
              "  filesize=" + std::to_string(withNul.size()) + "   filename:" + kFile,
          "WARNING: load native settings: line 6 holds a NUL byte and was not loaded. "
          "filename:" +
              kFile},
         true,
         "file"},
        {"missing, no backup: a first run",
         nullptr,
         nullptr,
         0,
         {"INFO: load native settings: no settings file yet; starting with the defaults. "
          "filename:" +
          kFile},
         false,
         ""},
        {"missing, backup",
         nullptr,
         &fromBackup,
         0,
         {"ERROR: load native settings: file does not exist. filename:" + kFile, overriding,
          okBackup},
         true,
         "backup"},
        {"empty, backup",
         &empty,
         &fromBackup,
         0,
         {"ERROR: load native settings ERROR: exists, but empty. last modified=" + kStamp +
              "  filename:" + kFile,
          overriding, okBackup},
         true,
         "backup"},
        {"corrupt, corrupt backup",
         &noFirstTime,
         &noFirstTime,
         0,
         {corrupt, overriding, corrupt, "ERROR: --> cannot use backup: / already tried backup"},
         false,
         ""},
        {"unreadable, no backup",
         &xml,
         nullptr,
         0,
         {"ERROR: load native settings ERROR: last modified=" + kStamp +
              "  filesize=" + std::to_string(xml.size()) + "   filename:" + kFile,
          "ERROR: --> cannot use backup: / backup file does not exist"},
         false,
         ""},
        {"corrupt, backup cannot be copied",
         &noFirstTime,
         &fromBackup,
         5,
         {corrupt, "ERROR: backup settings file exists, but failed to copy (native)."},
         false,
         ""},
    };
    // A fresh disk and Records per case keep files and messages from leaking into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::FakeFileSystem disk;
        disk.setModifiedSeconds(1800000000);
        if (c.file)
            disk.setFile(kFile, *c.file);
        if (c.backup)
            disk.setFile(backup(1), *c.backup);
        disk.failures().createNew = c.failCopies;
        Records records;
        TIniFile ini(kFile.c_str(), disk);
        // The corrupt-backup case shows the fallback happens once: the backup is read, found
        // corrupt, and reported as already tried instead of being retried.
        EXPECT_EQ(TSettingsFile(disk).read(ini), c.valid);
        EXPECT_EQ(records.lines(), c.records);
        EXPECT_EQ(std::string(ini.getValue("Current", "Marker").view()), c.marker);
        // A failed read leaves the ini with no sections, so nothing half-loaded survives.
        if (!c.valid) {
            EXPECT_TRUE(ini.sectionNames().isEmpty());
        }
    }
}

// A file that exists when looked for but is gone when examined.
class VanishingFileSystem final : public Platform::FileSystem {
public:
    explicit VanishingFileSystem(Platform::FakeFileSystem& disk) : disk_(disk) {}
    bool isFile(const std::string& path) override { return disk_.isFile(path); }
    bool isDirectory(const std::string& path) override { return disk_.isDirectory(path); }
    // Removing before asking lets isFile see the file but makes status find it gone, the window
    // between looking for a file and examining it.
    bool status(const std::string& path, Platform::FileStatus& status) override {
        disk_.remove(path);
        return disk_.status(path, status);
    }
    bool createDirectories(const std::string& path) override {
        return disk_.createDirectories(path);
    }
    bool createPrivateDirectories(const std::string& path) override {
        return disk_.createPrivateDirectories(path);
    }
    bool readAll(const std::string& path, std::string& bytes) override {
        return disk_.readAll(path, bytes);
    }
    std::unique_ptr<Platform::WritableFile> createNew(const std::string& path) override {
        return disk_.createNew(path);
    }
    std::unique_ptr<Platform::AppendFile> openForAppend(const std::string& path) override {
        return disk_.openForAppend(path);
    }
    bool replace(const std::string& from, const std::string& to) override {
        return disk_.replace(from, to);
    }
    bool remove(const std::string& path) override { return disk_.remove(path); }

private:
    Platform::FakeFileSystem& disk_;
};

// The vanished file is an error, and reading then looks for backup 1, which this disk lacks, so it
// returns false.
TEST_F(SettingsFileTest, AFileThatVanishesWhileExaminedIsReported) {
    files.setFile(kFile, settingsText("file"));
    VanishingFileSystem vanishing(files);
    Records records;
    TIniFile ini(kFile.c_str(), vanishing);
    EXPECT_FALSE(TSettingsFile(vanishing).read(ini));
    EXPECT_EQ(records.lines(),
              (std::vector<std::string>{
                  "ERROR: load native settings: settings file vanished. filename:" + kFile,
                  "ERROR: --> cannot use backup: / backup file does not exist"}));
}

// Backup n holds save 6-n after the fifth save: backup 1 is save 5, the same content as the file,
// and backup 5 is save 1.
TEST_F(SettingsFileTest, ForcedSavesKeepFiveBackupsNewestFirst) {
    TSettingsFile settings(files);
    for (int save = 1; save <= 6; ++save) {
        TIniFile ini(kFile.c_str(), files);
        ini.setValue("Current", "FirstTime", "0");
        ini.setValue("Current", "Marker", VString::fromInt(save));
        ASSERT_EQ(settings.save(ini, true), TSettingsFile::kSaved);
        if (save == 5) {
            for (int number = 1; number <= 5; ++number)
                EXPECT_EQ(files.file(backup(number)), settingsText(std::to_string(6 - number)));
        }
    }
    // The sixth save retires the oldest.
    for (int number = 1; number <= 5; ++number)
        EXPECT_EQ(files.file(backup(number)), settingsText(std::to_string(7 - number)));
    // Six names: the settings file and five backups, with no temporary left behind.
    EXPECT_EQ(files.fileNames().size(), 6u);

    // Backup 1 still holds save 6 afterwards, so this unforced save did not rotate the backups.
    TIniFile unforced(kFile.c_str(), files);
    unforced.setValue("Current", "FirstTime", "0");
    ASSERT_EQ(settings.save(unforced, false), TSettingsFile::kSaved);
    EXPECT_EQ(files.file(backup(1)), settingsText("6"));
}

// Each existing backup n moves to n+1 and backup 5 is dropped, so gaps at 2 and 4 become gaps at 3
// and 5; backup 1 receives the new settings, not the old file's text.
TEST_F(SettingsFileTest, MissingBackupsLeaveTheSameGapsAfterMovingUp) {
    files.setFile(kFile, settingsText("old"));
    files.setFile(backup(1), settingsText("b1"));
    files.setFile(backup(3), settingsText("b3"));
    files.setFile(backup(5), settingsText("b5"));
    TIniFile ini(kFile.c_str(), files);
    ini.setValue("Current", "FirstTime", "0");
    ini.setValue("Current", "Marker", "new");
    ASSERT_EQ(TSettingsFile(files).save(ini, true), TSettingsFile::kSaved);
    EXPECT_EQ(files.fileNames(), (std::set<std::string>{kFile, backup(1), backup(2), backup(4)}));
    EXPECT_EQ(files.file(backup(1)), settingsText("new"));
    EXPECT_EQ(files.file(backup(2)), settingsText("b1"));
    EXPECT_EQ(files.file(backup(4)), settingsText("b3"));
}

// Every step of a save that can fail, failing: the settings file stays complete (old or new)
// and no backup content is lost but the oldest, which rotation retires.
TEST_F(SettingsFileTest, ASaveFailingAtAnyStepLosesNoCompleteCopy) {
    // replaceAfter counts renames that succeed before failures start, so the case order shows the
    // save order: the settings file is replaced first, rotation then runs from 4-to-5 down to
    // 1-to-2, and the new backup 1 comes last.
    const struct {
        const char* step;
        int createNewFailures;
        int replaceAfter; // -1: no replace fails
        bool writeFails;
        TSettingsFile::SaveResult result;
    } cases[] = {
        {"settings temporary not created", 5, -1, false, TSettingsFile::kNotWritten},
        {"nothing can be written", 0, -1, true, TSettingsFile::kNotWritten},
        {"settings rename", 0, 0, false, TSettingsFile::kNotWritten},
        {"backup 4 to 5", 0, 1, false, TSettingsFile::kBackupFailed},
        {"backup 3 to 4", 0, 2, false, TSettingsFile::kBackupFailed},
        {"backup 2 to 3", 0, 3, false, TSettingsFile::kBackupFailed},
        {"backup 1 to 2", 0, 4, false, TSettingsFile::kBackupFailed},
        {"settings to backup 1", 0, 5, false, TSettingsFile::kBackupFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Platform::FakeFileSystem disk;
        disk.setFile(kFile, settingsText("old"));
        for (int number = 1; number <= 5; ++number)
            disk.setFile(backup(number), settingsText("b" + std::to_string(number)));
        disk.failures().createNew = c.createNewFailures;
        disk.failures().write = c.writeFails;
        if (c.replaceAfter >= 0) {
            disk.failures().replace = 5; // TIniFile retries a failed rename
            disk.failures().replaceAfter = c.replaceAfter;
        }
        TIniFile ini(kFile.c_str(), disk);
        ini.setValue("Current", "FirstTime", "0");
        ini.setValue("Current", "Marker", "new");
        EXPECT_EQ(TSettingsFile(disk).save(ini, true), c.result);

        const std::string now = disk.file(kFile);
        // Any failure after the settings rename still leaves the new text in the file, because the
        // file is written before rotation begins.
        EXPECT_EQ(now, settingsText(c.result == TSettingsFile::kNotWritten ? "old" : "new"));
        std::map<std::string, int> contents;
        for (const std::string& name : disk.fileNames()) {
            // Only the settings file and backups may remain, so a failing step must not leave a
            // temporary file on disk.
            EXPECT_TRUE(name == kFile || name.find("_Backup") != std::string::npos) << name;
            ++contents[disk.file(name)];
        }
        // After a partial rotation a backup's content may sit under another number or twice; each
        // of b1 to b4 must exist at least once. b5 is not checked because 4-to-5 overwrites it.
        for (int number = 1; number <= 4; ++number)
            EXPECT_GE(contents[settingsText("b" + std::to_string(number))], 1) << number;
        // When the file was not written, rotation never started, so even the oldest backup is
        // untouched.
        if (c.result == TSettingsFile::kNotWritten) {
            EXPECT_EQ(disk.file(backup(5)), settingsText("b5"));
        }
    }
}

// The folder is always lowercase corvane under the configuration home, a trailing slash is
// tolerated, and the executable's extension is dropped. The suffix is appended directly, after a
// space when the name holds one, and not at all when the name already ends with it ignoring case,
// as corvane-BETA shows. An empty configuration home puts the file beside the executable.
TEST(SettingsLocationTest, NamedAfterTheProgramInTheUserConfigurationFolder) {
    const struct {
        const char* configHome;
        const char* executable;
        const char* suffix;
        const char* path;
    } cases[] = {
        {"/home/u/.config", "/usr/bin/corvane", "", "/home/u/.config/corvane/corvane.crvs"},
        {"/cfg/", "/opt/Corvane Pro.bin", "", "/cfg/corvane/Corvane Pro.crvs"},
        {"/cfg", "/usr/bin/corvane", "beta", "/cfg/corvane/corvanebeta.crvs"},
        {"/cfg", "/opt/My Corvane", "beta", "/cfg/corvane/My Corvane beta.crvs"},
        {"/cfg", "/opt/corvane-BETA", "beta", "/cfg/corvane/corvane-BETA.crvs"},
        {"", "/opt/bin/corvane", "", "/opt/bin/corvane.crvs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tr::settingsFilePath({c.configHome, c.executable, ""}, c.suffix), VString(c.path))
            << c.executable;
    // The legacy path sits beside the executable, with .bin dropped as well.
    EXPECT_EQ(Tr::legacySettingsFilePath({"/cfg", "/opt/bin/corvane.bin", ""}),
              VString("/opt/bin/corvane.crvs"));
}

// Only the legacy file exists, so it is copied to the current path, one info message is logged and
// the current path is returned.
TEST(SettingsLocationTest, ImportsTheFileOfEarlierVersionsOnce) {
    const Platform::UserFolders folders{"/cfg", "/opt/bin/corvane", ""};
    const std::string current = "/cfg/corvane/corvane.crvs";
    const std::string legacy = "/opt/bin/corvane.crvs";
    Platform::FakeFileSystem disk;
    disk.setFile(legacy, settingsText("legacy"));
    {
        Records records;
        EXPECT_EQ(Tr::locateSettingsFile(disk, folders, "", "Corvane"), VString(current.c_str()));
        EXPECT_EQ(records.lines(), std::vector<std::string>{
                                       "INFO: importing settings from older version of Corvane"});
        EXPECT_EQ(disk.file(current), settingsText("legacy"));
    }
    // Once the current file exists no import happens: no message, and the newer content is not
    // overwritten by the legacy file.
    disk.setFile(current, settingsText("newer"));
    Records again;
    EXPECT_EQ(Tr::locateSettingsFile(disk, folders, "", "Corvane"), VString(current.c_str()));
    EXPECT_TRUE(again.lines().empty());
    EXPECT_EQ(disk.file(current), settingsText("newer"));

    // A failed copy logs an error and returns the legacy path, so the old settings are still used.
    Platform::FakeFileSystem failing;
    failing.setFile(legacy, settingsText("legacy"));
    failing.failures().createNew = 1;
    Records failed;
    EXPECT_EQ(Tr::locateSettingsFile(failing, folders, "", "Corvane"), VString(legacy.c_str()));
    EXPECT_EQ(failed.lines(),
              std::vector<std::string>{"ERROR: cannot import legacy settings file."});
}

} // namespace
