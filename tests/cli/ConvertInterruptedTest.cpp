// corvane convert killed at random moments: the destination always holds a complete project, the
// old one or the new one, and the next save takes away the temporaries the killed ones left.
#include "CorvaneProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace CorvaneProgram;

// Twelve presets of 250 translators: about 300 kB, long enough to be caught writing.
std::string bigProject() {
    std::string text = "[Project]\nVersion=2\nAuthor=Ann\n";
    for (int preset = 0; preset < 12; ++preset) {
        text += "[Preset." + std::to_string(preset) + "]\nName=P" + std::to_string(preset) +
                "\nActive=1\nPresetSwitchIgnore=0\n";
        for (int t = 0; t < 250; ++t) {
            const std::string n = std::to_string(t);
            char note[3];
            std::snprintf(note, sizeof note, "%02X", t % 128);
            text += "Name" + n + "=translator " + n + "\nIncoming" + n + "=MID190" + note +
                    "40\nOutgoing" + n + "=MID1B0" + note + "40\nOptions" + n +
                    "=Actv01Stop00OutO00\n";
        }
    }
    return text;
}

pid_t startConvert(const fs::path& from, const fs::path& to) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = CORVANE_PROGRAM, command = "convert", source = from, target = to;
    char* argv[] = {program.data(), command.data(), source.data(), target.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::set<std::string> names(const fs::path& dir) {
    std::set<std::string> found;
    std::error_code error; // a temporary may go while the folder is read
    for (fs::directory_iterator entry(dir, error), end; !error && entry != end;
         entry.increment(error))
        found.insert(entry->path().filename().string());
    return found;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

TEST(ConvertInterrupted, AHundredKillsLeaveTheOldOrTheNewFileAndNoTemporary) {
    const fs::path dir = fs::temp_directory_path() / ("corvane-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    const fs::path source = dir / "big.crvp";
    const fs::path target = dir / "out" / "big.crvp";
    const fs::path oldCopy = dir / "old.crvp";
    std::ofstream(source, std::ios::binary) << bigProject();
    const std::string oldText = readFile(kFixtures / "good.crvp");
    std::ofstream(oldCopy, std::ios::binary) << oldText;

    // One undisturbed run gives the new text and how long a run takes.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run("convert '" + source.string() + "' '" + target.string() + "'").status, 0);
    const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    const std::string newText = readFile(target);
    ASSERT_GT(newText.size(), 250000u);

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Even kills fall anywhere in a whole run; odd ones wait for the save's temporary to appear
    // and strike within the next 3 ms, while it is written, flushed or renamed.
    std::uniform_int_distribution<long> anywhere(0, long(runTime.count() * 11 / 10));
    std::uniform_int_distribution<long> inSave(0, 3000);
    int caughtWriting = 0;
    for (int kill = 0; kill < 100; ++kill) {
        fs::copy_file(oldCopy, dir / "reset.crvp", fs::copy_options::overwrite_existing);
        fs::rename(dir / "reset.crvp", target);
        const std::set<std::string> before = names(dir / "out");
        const pid_t pid = startConvert(source, target);
        ASSERT_GT(pid, 0);
        if (kill % 2 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(anywhere(random)));
        } else {
            // Leftovers are removed first, then the temporary made: watch for any change.
            const auto giveUp = std::chrono::steady_clock::now() + 3 * runTime;
            while (names(dir / "out") == before && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            std::this_thread::sleep_for(std::chrono::microseconds(inSave(random)));
        }
        ::kill(pid, SIGKILL);
        waitFor(pid);
        const std::string text = readFile(target);
        ASSERT_TRUE(text == oldText || text == newText)
            << "kill " << kill << ": " << text.size() << " bytes";
        caughtWriting += names(dir / "out").size() > 1;
    }
    RecordProperty("KillsWithATemporaryLeft", caughtWriting);
    std::printf(
        "kills after which a temporary lay beside the file: %d of 100 (a run takes %lld us)\n",
        caughtWriting, static_cast<long long>(runTime.count()));

    ASSERT_EQ(run("convert '" + source.string() + "' '" + target.string() + "'").status, 0);
    EXPECT_EQ(readFile(target), newText);
    EXPECT_EQ(names(dir / "out"), std::set<std::string>{"big.crvp"})
        << "the next save leaves no temporary";
    fs::remove_all(dir);
}

} // namespace
