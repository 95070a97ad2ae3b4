/*
 * Exercises the log file writer: its default and backup paths, the modes of the file and folder it
 * creates, its refusal to write through a symbolic link or into a non-regular file, rotation by
 * size, recovery after the file is deleted, and whole lines under concurrent appends. Each test
 * gets its own temporary folder, made in SetUp and removed in TearDown. Every written line starts
 * with a 21-character time stamp, so the tests look past the first 21 characters to reach the
 * text.
 */
#include "project/TLogFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Tr {
namespace {

// "YYYY-MM-DD hh:mm:ss: " + text + a line feed, with digits where the pattern has them.
bool isStampedLine(const std::string& line, const std::string& text) {
    // The pattern is 21 characters long, the same offset the other tests pass to substr(21).
    const std::string pattern = "0000-00-00 00:00:00: ";
    // Together the two checks require exactly a pattern-length prefix, then the text, then a
    // single line feed and nothing more.
    if (line != line.substr(0, pattern.size()) + text + "\n" ||
        line.size() != pattern.size() + text.size() + 1)
        return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        // A '0' in the pattern accepts any digit; every other position must match the pattern's
        // separator exactly, so "12:34" fits "00:00" but "12-34" does not.
        if (pattern[i] == '0' ? !digit : line[i] != pattern[i])
            return false;
    }
    return true;
}

namespace fs = std::filesystem;

// Binary mode keeps the line feeds as written, so line lengths and stamps can be checked byte for
// byte.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class TLogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and separate tests out of each
        // other's folders; remove_all first clears anything left by an earlier run that crashed.
        folder_ = fs::temp_directory_path() /
                  ("corvane-logfile-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(TLogFileTest, DefaultPathIsInTheStateHome) {
    // With the third field set, the path is that folder, then the application name, then the name
    // plus ".log"; with it empty the result is empty, even when the other two fields are set.
    EXPECT_EQ(TLogFile::defaultPath({"", "", "/state"}, "corvane"), "/state/corvane/corvane.log");
    EXPECT_EQ(TLogFile::defaultPath({"/config", "/bin/corvane", ""}, "corvane"), "");
}

TEST_F(TLogFileTest, BackupNameHasOneBeforeTheExtension) {
    // The "1" goes before the last extension of the file name only: a dot in a folder name is
    // ignored, and of two extensions only the last is split off.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/corvane.log", "/a/corvane1.log"},
        {"/a.b/corvane", "/a.b/corvane1"},
        {"corvane.x.log", "corvane.x1.log"},
    };
    for (const auto& [path, backup] : cases)
        EXPECT_EQ(TLogFile::backupPath(path), backup);
}

TEST_F(TLogFileTest, CreatesAPrivateFileWithStampedLines) {
    std::string path = (folder_ / "state" / "corvane" / "corvane.log").string();
    mode_t oldMask = ::umask(0); // the mode must not depend on a permissive umask
    TLogFile log(path);
    // Two folder levels are missing at this point, and createFolder must make them both before the
    // first append can succeed.
    ASSERT_TRUE(log.createFolder());
    EXPECT_TRUE(log.append("first line"));
    EXPECT_TRUE(log.append("second"));
    ::umask(oldMask);

    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder_ / "state" / "corvane").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const std::string text = readFile(path);
    const size_t firstEnd = text.find('\n');
    ASSERT_NE(firstEnd, std::string::npos) << text;
    // The first slice keeps its own line feed so that each slice holds exactly one stamped line.
    EXPECT_TRUE(isStampedLine(text.substr(0, firstEnd + 1), "first line")) << text;
    EXPECT_TRUE(isStampedLine(text.substr(firstEnd + 1), "second")) << text;
}

// Three refusals: a link to an existing file, whose contents must stay as they were; a dangling
// link, whose target must not be created; and a directory.
TEST_F(TLogFileTest, NeverWritesThroughASymbolicLink) {
    fs::path victim = folder_ / "victim";
    std::ofstream(victim) << "keep";
    fs::path path = folder_ / "corvane.log";
    fs::create_symlink(victim, path);
    TLogFile log(path.string());
    EXPECT_FALSE(log.append("line"));
    EXPECT_EQ(readFile(victim), "keep");

    fs::path dangling = folder_ / "other.log";
    fs::create_symlink(folder_ / "missing", dangling);
    TLogFile other(dangling.string());
    EXPECT_FALSE(other.append("line"));
    EXPECT_FALSE(fs::exists(folder_ / "missing"));

    fs::create_directory(folder_ / "dir.log"); // not a regular file either
    TLogFile directory((folder_ / "dir.log").string());
    EXPECT_FALSE(directory.append("line"));
}

TEST_F(TLogFileTest, RotatesPastTheLimitAndReplacesTheOldBackup) {
    fs::path path = folder_ / "corvane.log";
    fs::path backup = folder_ / "corvane1.log";
    std::ofstream(backup) << "old backup";
    TLogFile log(path.string());
    std::string text(999, 'x'); // 1021-byte lines
    int lines = 0;
    // Each line takes 21 + 999 + 1 = 1021 bytes, so the loop stops after n lines with 1021·n just
    // over the limit; a limit of 2048, for example, would give n = 3.
    while (fs::exists(path) ? fs::file_size(path) <= TLogFile::kRotateBytes : true) {
        ASSERT_TRUE(log.append(text));
        ++lines;
    }
    EXPECT_EQ(lines, static_cast<int>(TLogFile::kRotateBytes / 1021) + 1);
    EXPECT_EQ(readFile(backup), "old backup"); // at the limit the file is not yet rotated
    uintmax_t fullSize = fs::file_size(path);
    // This append finds the file over the limit, moves it onto the backup, replacing the old text,
    // and writes "after" into a fresh file of 21 + 5 + 1 bytes.
    ASSERT_TRUE(log.append("after"));
    EXPECT_EQ(fs::file_size(backup), fullSize);
    std::string fresh = readFile(path);
    EXPECT_EQ(fresh.size(), 21u + 5 + 1);
    EXPECT_EQ(fresh.substr(21), "after\n");
}

TEST_F(TLogFileTest, AFileRemovedWhileOpenStartsAgain) {
    fs::path path = folder_ / "corvane.log";
    TLogFile log(path.string());
    ASSERT_TRUE(log.append("one"));
    // The next append must recreate the path rather than keep writing into the removed file.
    fs::remove(path);
    ASSERT_TRUE(log.append("two"));
    EXPECT_EQ(readFile(path).substr(21), "two\n");
}

TEST_F(TLogFileTest, LinesOfFourThreadsStayWhole) {
    fs::path path = folder_ / "corvane.log";
    TLogFile log(path.string());
    std::vector<std::thread> threads;
    // Each thread writes 200 lines of 100 to 149 copies of its own letter; a mixed line would hold
    // two letters, and a count of 4 × 200 = 800 shows that no line was lost or split.
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back([&, thread] {
            for (int line = 0; line < 200; ++line)
                log.append(std::string(100 + line % 50, static_cast<char>('A' + thread)));
        });
    for (std::thread& thread : threads)
        thread.join();
    std::istringstream in(readFile(path));
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        std::string text = line.substr(21);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos) << count;
    }
    EXPECT_EQ(count, 800);
}

} // namespace
} // namespace Tr
