// A settings save in a child process, stopped at random moments by SIGKILL and by a file-size
// limit: afterwards the settings file and every backup must still be complete.
#include "project/TSettingsFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Tr::TIniFile;
using Tr::TSettingsFile;

// Generation g of the settings, large enough that writing it takes a while; later generations
// are longer.
TIniFile settingsOf(int generation, const std::string& path) {
    TIniFile ini(path.c_str());
    ini.setValue("Current", "FirstTime", "0");
    ini.setValue("Current", "Generation", Vorn::VString::fromInt(generation));
    for (int line = 0; line < 400 + generation; ++line)
        ini.setValue("Padding", Vorn::VString::format("Line%d", line),
                     Vorn::VString::format("%0100d", generation));
    return ini;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class SettingsFileCrashTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "corvane-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        file = (folder / "corvane.crvs").string();
        for (int generation = -5; generation <= 0; ++generation)
            texts[settingsOf(generation, file).toText()] = generation;
        // The file is generation 0, backup n generation -n.
        settingsOf(0, file).save();
        for (int number = 1; number <= 5; ++number) {
            TIniFile backup =
                settingsOf(-number, TSettingsFile::backupName(file.c_str(), number).c_str());
            backup.save();
        }
    }
    void TearDown() override { fs::remove_all(folder); }

    // The settings file and the backups: name -> generation; -100 for a file that is no
    // complete generation.
    std::map<std::string, int> copies() {
        std::map<std::string, int> found;
        for (int number = 0; number <= 5; ++number) {
            const std::string name =
                number == 0 ? file : TSettingsFile::backupName(file.c_str(), number).c_str();
            if (!fs::exists(name))
                continue;
            auto known = texts.find(read(name));
            found[name] = known == texts.end() ? -100 : known->second;
        }
        return found;
    }

    // Forks a child that saves generation and exits 0 when the save succeeded.
    pid_t startSave(int generation, rlim_t fileSizeLimit = RLIM_INFINITY) {
        pid_t child = fork();
        if (child == 0) {
            if (fileSizeLimit != RLIM_INFINITY) {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{fileSizeLimit, fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            TIniFile ini = settingsOf(generation, file);
            _exit(TSettingsFile().save(ini, true) == TSettingsFile::kSaved ? 0 : 1);
        }
        return child;
    }

    fs::path folder;
    std::string file;
    std::map<std::string, int> texts; // complete text -> generation
};

TEST_F(SettingsFileCrashTest, AKilledSaveLeavesEveryCopyComplete) {
    auto started = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(startSave(1), &status, 0);
    ASSERT_EQ(status, 0);
    const auto saveMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - started)
                                .count();
    texts[settingsOf(1, file).toText()] = 1;

    long killWithinMicros = saveMicros * 3 / 2;
    std::mt19937 random(12345);
    int killedMidway = 0;
    for (int generation = 2; generation <= 201; ++generation) {
        texts[settingsOf(generation, file).toText()] = generation;
        const std::map<std::string, int> before = copies();
        // The save replaces the file itself and retires backup 5; backups 1-4 must survive.
        std::multiset<int> kept;
        for (int number = 1; number <= 4; ++number)
            kept.insert(before.at(TSettingsFile::backupName(file.c_str(), number).c_str()));

        pid_t child = startSave(generation);
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<long>(0, killWithinMicros)(random)));
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        // The kills follow the time a save takes on this machine at the moment.
        if (WIFSIGNALED(status)) {
            ++killedMidway;
            killWithinMicros = killWithinMicros * 21 / 20 + 1;
        } else {
            killWithinMicros = killWithinMicros * 4 / 5;
        }

        const std::map<std::string, int> after = copies();
        SCOPED_TRACE("generation " + std::to_string(generation));
        ASSERT_TRUE(after.count(file));
        ASSERT_TRUE(after.at(file) == generation || after.at(file) == before.at(file));
        std::multiset<int> present;
        for (const auto& [name, found] : after) {
            ASSERT_NE(found, -100) << name << " is incomplete";
            present.insert(found);
        }
        for (int found : kept)
            ASSERT_GE(present.count(found), 1u) << "generation " << found << " lost";
        ASSERT_EQ(after.size(), before.size());
    }
    // The kills have to land inside saves for the test to mean anything.
    EXPECT_GE(killedMidway, 50);
}

TEST_F(SettingsFileCrashTest, ASaveStoppedByTheFileSizeLimitKeepsTheOldFiles) {
    const std::map<std::string, int> before = copies();
    const size_t oldSize = settingsOf(0, file).toText().size();
    int status = 0;
    waitpid(startSave(50, oldSize + 100), &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(copies(), before);
}

// A settings file kept elsewhere behind a link (a dotfiles folder): saves and the backup
// rotation write the file the link leads to, and the link stays.
TEST_F(SettingsFileCrashTest, ALinkedSettingsFileStaysALink) {
    const fs::path real = folder / "dotfiles" / "corvane.crvs";
    fs::create_directories(real.parent_path());
    fs::rename(file, real);
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, file);
    int status = 0;
    waitpid(startSave(1), &status, 0);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(read(real), settingsOf(1, file).toText());
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read(TSettingsFile::backupName(file.c_str(), 1).c_str()),
              settingsOf(1, file).toText());
    EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), {}), 1);
}

} // namespace
