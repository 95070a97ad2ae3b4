/*
 * Tests TTransExecuteFileAction in two ways: its stored text round-trips and corrupt forms are
 * refused, and on execute it starts a program, hands a document to an opener, or passes a project
 * file to the project master. TestProject answers the action's questions about the project file,
 * the file system and the launcher, and records what it was asked to open. ExecuteFixture builds a
 * TTransContext over its globals and collects the log and offline lines that come back.
 * ExecuteProgramTest starts real scripts in a temporary folder whose names contain spaces; the
 * later tests use fakes and inspect what would have been launched.
 */
#include "actions/TTransExecuteFileAction.h"
#include "actions/RegisterProgramActions.h"
#include "engine/TActionRegistry.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TProjectOpener.h"
#include "engine/TTransContext.h"
#include "foundation/VException.h"
#include "platform/FileSystem.h"
#include "platform/ProcessLauncher.h"
#include "platform/fake/FakeFileSystem.h"
#include "platform/fake/FakeProcessLauncher.h"

#include "../engine/VStringPrinter.h"
#include "../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Vorn::VString;

// A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The project master as the action sees it: a project file, files, programs, and the projects
// it was asked to open.
class TestProject final : public Tr::TProjectOpener {
public:
    TestProject(Platform::FileSystem& files, Platform::ProcessLauncher& launcher)
        : files_(files), launcher_(launcher) {}

    // Records the name and reports success without opening anything, so the tests see exactly
    // which names the action judged to be projects.
    bool openProjectFromAction(const VString& fileName) override {
        opened.push_back(fileName);
        return true;
    }
    // Relative file names are resolved against this file's folder, as the paths under /home/u/sets
    // below show.
    VString currentProjectFile() const override { return projectFile; }
    Platform::FileSystem& files() override { return files_; }
    Platform::ProcessLauncher& launcher() override { return launcher_; }

    VString projectFile;
    std::vector<VString> opened;

private:
    Platform::FileSystem& files_;
    Platform::ProcessLauncher& launcher_;
};

// Runs actions the way the dispatcher does, with the log and offline lines recorded.
class ExecuteFixture : public ::testing::Test,
                       public Tr::TLogListener,
                       public Tr::TOfflineActionListener {
protected:
    ExecuteFixture() {
        // With the messages log switch on, both the "Executed ..." lines and the error lines reach
        // logMessage.
        globals.setLogListener(this);
        globals.setLogSwitch(Tr::TGlobalTranslateParams::kLogMessages, 1);
    }

    // A fresh action on every call keeps nothing from an earlier run; only globals and locals
    // carry over, and a variable such as %pp% is read from locals.
    bool run(const VString& fileName, const VString& params, Tr::TProjectOpener* project) {
        globals.setProjectOpener(project);
        Tr::TTransExecuteFileAction action;
        action.setFileName(fileName);
        action.setParams(params);
        Tr::TTransContext context{&globals, 0, nullptr, 0, nullptr, locals};
        return action.execute(context);
    }
    std::vector<std::string> logLines() {
        // Returns a copy taken under the same lock logMessage uses, so the caller iterates over a
        // snapshot.
        std::lock_guard<std::mutex> hold(lock_);
        return lines_;
    }

    void logMessage(const VString& text) override {
        std::lock_guard<std::mutex> hold(lock_);
        lines_.emplace_back(text.view());
    }
    void logIncoming(const VString&, int, int, int) override {}
    void logOutgoing(const VString&, int, int, int) override {}
    void logRule(const VString&, int, int, int) override {}
    void offlineAction(const VString& description) override {
        offline.emplace_back(description.view());
    }

    Tr::TGlobalTranslateParams globals;
    int32_t locals[10] = {};
    std::vector<std::string> offline;

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

TEST(TTransExecuteFileActionStoredTest, StoredFormsRoundTripAndDescribe) {
    Tr::registerProgramActions();
    // The stored form is ExF, the digit 1, a four-hex-digit length and the file name, then a
    // four-hex-digit length and the parameters. For example, 000D is 13, the length of "notes/a
    // b.txt", and 0010 and 0013 are 16 and 19 in the third case. Variables such as %gg% stay as
    // written.
    const struct {
        const char* stored;
        const char* description;
    } cases[] = {
        {"ExF10000"
         "0000",
         "[no file set]"},
        {"ExF1000Dnotes/a b.txt0000", "Start/show notes/a b.txt"},
        {"ExF10010/usr/bin/%gg%.sh0013-x \"a b\" ;$(id) `w`", "Start/show /usr/bin/%gg%.sh"},
    };
    for (const auto& c : cases) {
        // createAction picks the class by the prefix, which registerProgramActions made known.
        std::unique_ptr<Tr::TTransAction> action = Tr::createAction(c.stored, false);
        ASSERT_TRUE(action) << c.stored;
        // fromString returns how many characters it read, which here is all of them.
        EXPECT_EQ(action->fromString(c.stored), VString(c.stored).length());
        EXPECT_EQ(action->toString(), VString(c.stored));
        EXPECT_EQ(action->getDescription(), VString(c.description));
        EXPECT_EQ(action->clone()->toString(), VString(c.stored));
        EXPECT_EQ(action->getType(), 10);
        EXPECT_EQ(action->getExecutionLevel(), 3);
        EXPECT_EQ(action->getCapabilities(), Tr::kCapabilityOutgoing);
    }
    // These are refused: texts cut off before or inside the first length, a digit other than 1
    // after ExF, a length of 5 with only 2 characters behind it, a name with no parameter length
    // after it, and the prefix in lower case.
    for (const char* corrupt :
         {"ExF1", "ExF10", "ExF20000", "ExF10005ab", "ExF10001a", "exf10000"}) {
        Tr::TTransExecuteFileAction action;
        try {
            action.fromString(corrupt);
            ADD_FAILURE() << corrupt << " was read";
        } catch (const Vorn::VException& error) {
            EXPECT_STREQ(error.what(), "corrupt action") << corrupt;
        }
    }
}

// A real program in a folder with spaces, started the way a translator starts it.
class ExecuteProgramTest : public ExecuteFixture {
protected:
    void SetUp() override {
        // The process id keeps concurrent runs apart, and TearDown removes the parent folder so
        // nothing remains.
        folder = fs::temp_directory_path() / ("corvane exec " + std::to_string(getpid())) /
                 "my project folder";
        fs::create_directories(folder);
        project.projectFile = (folder / "live.crvp").c_str();
    }
    void TearDown() override { fs::remove_all(folder.parent_path()); }

    fs::path folder;
    TestProject project{Platform::systemFileSystem(), Platform::systemProcessLauncher()};
};

TEST_F(ExecuteProgramTest, ScriptGetsLiteralArgumentsTheProjectFolderAndNoInheritedDescriptor) {
    const fs::path marker = folder / "marker";
    const fs::path script = folder / "record args.py";
    // Records what it was given; probing descriptors with fstat opens none of its own.
    std::ofstream(script)
        << "#!/usr/bin/python3\n"
           "import os, sys\n"
           "fds = []\n"
           "for fd in range(1024):\n"
           "    try:\n"
           "        os.fstat(fd)\n"
           "        fds.append(str(fd))\n"
           "    except OSError:\n"
           "        pass\n"
           "lines = sys.argv[1:] + ['cwd=' + os.getcwd(), 'fds=' + ','.join(fds)]\n"
           "with open('" +
               marker.string() +
               ".part', 'w') as out:\n"
               "    out.write('\\n'.join(lines) + '\\n')\n"
               "os.rename('" +
               marker.string() + ".part', '" + marker.string() + "')\n";
    fs::permissions(script, fs::perms::owner_all);
    // A descriptor this process would hand on if nothing closed it.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);

    locals[1] = 42; // pp
    // The parameters are split at spaces, with double quotes grouping words, but nothing else is
    // interpreted: ;, $(...), backticks and $HOME arrive as written, and \" yields a plain quote.
    // The relative name is found in the project's folder.
    ASSERT_TRUE(run("record args.py",
                    "n=%pp% \"two words\" it's;rm -rf x $(touch y) `id` \\\"q\\\" $HOME",
                    &project));
    ::close(leaked);
    // The launch returns before the script runs. The script writes a .part file and renames it, so
    // the marker exists only once it is complete.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fs::exists(marker); }));
    EXPECT_EQ(readFile(marker),
              "n=42\ntwo words\nit's;rm\n-rf\nx\n$(touch\ny)\n`id`\n\"q\"\n$HOME\n"
              "cwd=" +
                  folder.string() + "\nfds=0,1,2\n");
    // The absence of y means no shell ever ran $(touch y).
    EXPECT_FALSE(fs::exists(folder / "y"));
    EXPECT_EQ(logLines(), std::vector<std::string>{
                              "Executed " + script.string() +
                              " n=42 \"two words\" it's;rm -rf x $(touch y) `id` \\\"q\\\" $HOME"});
}

// A project opened by a relative name: the program is found and started from the root, since it
// starts in the project's folder.
TEST_F(ExecuteProgramTest, AProjectNamedRelativelyStartsItsProgramFromTheRoot) {
    const fs::path marker = folder / "where";
    std::ofstream(folder / "where.sh") << "#!/bin/sh\npwd > '" + marker.string() + ".part'\nmv '" +
                                              marker.string() + ".part' '" + marker.string() +
                                              "'\n";
    fs::permissions(folder / "where.sh", fs::perms::owner_all);
    const fs::path before = fs::current_path();
    // The project file is named relative to this folder; the folder is put back before any ASSERT
    // could end the test with it still changed.
    fs::current_path(folder.parent_path());
    project.projectFile = "my project folder/live.crvp";
    const bool started = run("where.sh", "", &project);
    fs::current_path(before);
    ASSERT_TRUE(started) << ::testing::PrintToString(logLines());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fs::exists(marker); }));
    EXPECT_EQ(readFile(marker), folder.string() + "\n");
    // With no parameters, the log line ends in a space after the path.
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"Executed " + (folder / "where.sh").string() + " "});
}

TEST_F(ExecuteProgramTest, DocumentGoesToTheOpenerWithItsAbsolutePathAndNoParameters) {
    const fs::path record = folder / "opened";
    const fs::path opener = folder / "opener";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record.string() +
                                 ".part\"\nmv \"" + record.string() + ".part\" \"" +
                                 record.string() + "\"\n";
    fs::permissions(opener, fs::perms::owner_all);
    fs::create_directories(folder / "docs");
    std::ofstream(folder / "docs" / "read me.txt") << "hello";

    Platform::ProcessLauncher& launcher = Platform::systemProcessLauncher();
    // The system launcher is shared by the whole process, so the opener is put back before any
    // assertion could return early.
    launcher.setOpener(opener.string());
    const bool started = run("docs/read me.txt", "--ignored", &project);
    launcher.setOpener(Platform::ProcessLauncher::kDefaultOpener);
    ASSERT_TRUE(started);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fs::exists(record); }));
    // The opener gets only the absolute path; "--ignored" is not passed on.
    EXPECT_EQ(readFile(record), (folder / "docs" / "read me.txt").string() + "\n");
}

TEST_F(ExecuteProgramTest, FailuresAreLoggedAndReported) {
    EXPECT_FALSE(run("/nonexistent/corvane-no-such-program", "-a", &project));
    EXPECT_FALSE(run("corvane-no-such-program-on-the-path", "", &project));
    EXPECT_FALSE(run("", "-a", &project));
    EXPECT_FALSE(run("x%ab%y", "", &project)); // no such variable
    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Error: Cannot execute /nonexistent/corvane-no-such-program -a");
    EXPECT_EQ(lines[2], "Error: Cannot execute corvane-no-such-program-on-the-path ");
    EXPECT_NE(lines[3].find("No such file or directory"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4], "Error parsing filename ' and parameters '-a''");
    EXPECT_EQ(lines[5], "Error parsing filename 'x%ab%y'");
}

TEST_F(ExecuteFixture, AProjectFileIsOpenedByTheMasterAndAFolderOfThatNameIsNot) {
    Platform::FakeFileSystem files;
    Platform::FakeProcessLauncher launcher;
    TestProject project(files, launcher);
    project.projectFile = "/home/u/sets/live.crvp";
    // This file holds project text and its extension is in capitals; the run below names it
    // relative to the project's folder.
    files.setFile("/home/u/sets/next.CRVP", "[Project]\n");
    files.setFile("/home/u/other/third.crvp", "[Project]\n");
    files.createDirectories("/home/u/sets/x.crvp");

    EXPECT_TRUE(run("next.CRVP", "-ignored", &project));
    EXPECT_TRUE(run("/home/u/other/third.crvp", "", &project));
    EXPECT_EQ(project.opened,
              (std::vector<VString>{"/home/u/sets/next.CRVP", "/home/u/other/third.crvp"}));
    EXPECT_TRUE(launcher.launches().empty());

    // Not a project: a folder of that name goes to the opener, a file that is not there is
    // tried as a program.
    EXPECT_TRUE(run("x.crvp", "", &project));
    // A project-like name that does not exist is launched as a program, from the project's folder,
    // as the last two checks show.
    EXPECT_TRUE(run("later/gone.crvp", "", &project));
    EXPECT_EQ(project.opened.size(), 2u);
    ASSERT_EQ(launcher.launches().size(), 2u);
    // The folder named x.crvp goes to the default opener, with its absolute path as the only
    // argument.
    EXPECT_EQ(launcher.launches()[0].arguments, std::vector<std::string>{"/home/u/sets/x.crvp"});
    EXPECT_EQ(launcher.launches()[0].program, Platform::ProcessLauncher::kDefaultOpener);
    EXPECT_EQ(launcher.launches()[1].program, "/home/u/sets/later/gone.crvp");
    EXPECT_EQ(launcher.launches()[1].workingDirectory, "/home/u/sets");
}

// Started at once by the front end: a folder given in place of the project's.
TEST_F(ExecuteFixture, AGivenFolderFindsRelativeNamesAndIsTheWorkingFolder) {
    Platform::FakeFileSystem files;
    Platform::FakeProcessLauncher launcher;
    TestProject project(files, launcher);
    project.projectFile = "/p/live.crvp";
    files.setFile("/home/u/my set/next.crvp", "");
    globals.setProjectOpener(&project);

    EXPECT_TRUE(
        Tr::TTransExecuteFileAction::startFile("next.crvp", "-x", "/home/u/my set", &globals));
    // The given folder takes the place of the project's: relative names are joined to it, and the
    // working directory is the folder exactly as given, trailing slash included.
    EXPECT_TRUE(Tr::TTransExecuteFileAction::startFile("bin/tool", "-a \"b c\"", "/home/u/my set/",
                                                       &globals));
    // An empty name fails and logs the same parse line that run logs.
    EXPECT_FALSE(Tr::TTransExecuteFileAction::startFile("", "-a", "/home/u", &globals));
    EXPECT_EQ(project.opened, std::vector<VString>{"/home/u/my set/next.crvp"});
    ASSERT_EQ(launcher.launches().size(), 1u);
    EXPECT_EQ(launcher.launches()[0].program, "/home/u/my set/bin/tool");
    EXPECT_EQ(launcher.launches()[0].arguments, (std::vector<std::string>{"-a", "b c"}));
    EXPECT_EQ(launcher.launches()[0].workingDirectory, "/home/u/my set/");
    EXPECT_EQ(logLines().back(), "Error parsing filename ' and parameters '-a''");
}

TEST_F(ExecuteFixture, OfflineItIsReportedAndNothingStartsOrOpens) {
    Platform::FakeFileSystem files;
    Platform::FakeProcessLauncher launcher;
    TestProject project(files, launcher);
    project.projectFile = "/p/live.crvp";
    files.setFile("/p/next.crvp", "");
    globals.setOfflineActionListener(this);
    // With an offline listener set, the action still returns true but only describes itself:
    // nothing opens, launches or logs.
    EXPECT_TRUE(run("next.crvp", "", &project));
    EXPECT_TRUE(run("/usr/bin/env", "true", &project));
    EXPECT_EQ(offline,
              (std::vector<std::string>{"Start/show next.crvp", "Start/show /usr/bin/env"}));
    EXPECT_TRUE(project.opened.empty());
    EXPECT_TRUE(launcher.launches().empty());
    EXPECT_TRUE(logLines().empty());
}

} // namespace
