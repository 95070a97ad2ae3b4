// Two `corvane run` processes of one program over a private JACK server: the second hands its
// project and parameters to the first, which opens the project.
#include "../JackPeers.h"

#include "../../support/SocketAsOtherUser.h"
#include "../../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TestSupport::waitUntil;

bool contains(const fs::path& file, const std::string& text) {
    return JackPeers::readFile(file.string()).find(text) != std::string::npos;
}

// The engine's command line as one message: the arguments, each ended by a zero byte, then one
// more zero byte.
std::string message(const std::vector<std::string>& arguments) {
    std::string bytes;
    for (const std::string& argument : arguments)
        bytes += argument + '\0';
    return bytes + '\0';
}

// A JACK server, and a folder of the test's own for the settings, the projects and the
// sockets of the runs (never the user's).
class CorvaneInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << "cannot start a private JACK server";
        fs::create_directories(folder / "runtime");
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
        for (const char* name : {"a", "b", "c", "half", "foreign"})
            std::ofstream(folder / (std::string(name) + ".crvp"))
                << "[Project]\nVersion=2\n[Preset.0]\nName=" << name
                << "\nActive=1\nPresetSwitchIgnore=0\n";
    }
    void TearDown() override {
        first.stop();
        server.stop();
        ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(folder);
    }

    bool startRun(JackPeers::Process& run, const std::string& project, const fs::path& log,
                  const std::vector<std::string>& options = {}) {
        std::vector<std::string> args{program, "run", project, "--midi", "jack"};
        args.insert(args.end(), options.begin(), options.end());
        return run.start(args, log.string());
    }
    // Starts the first run with a.crvp and waits until it serves later runs.
    void startFirst() {
        ASSERT_TRUE(startRun(first, (folder / "a.crvp").string(), firstLog));
        ASSERT_TRUE(waitUntil([&] { return contains(firstLog, "Loaded Project file: a.crvp"); }))
            << JackPeers::readFile(firstLog.string());
    }
    // A second run to its end: whether it said that it handed its command line over.
    bool secondRunHandsOver(const std::string& project,
                            const std::vector<std::string>& options = {}) {
        JackPeers::Process run;
        return startRun(run, project, secondLog, options) && run.finish(10000) &&
               contains(secondLog, "Handed over");
    }
    // The socket the first run serves (the only file in the runtime folder).
    fs::path socket() {
        for (const auto& entry : fs::directory_iterator(folder / "runtime" / "corvane"))
            return entry.path();
        return {};
    }

    JackPeers::Server server;
    const fs::path folder = "/tmp/corvane-instance-e2e-" + std::to_string(getpid());
    const fs::path firstLog = folder / "first.log";
    const fs::path secondLog = folder / "second.log";
    std::string program = CORVANE_PROGRAM;
    JackPeers::Process first;
};

// The second run's project and parameters reach the first, which opens the project; a client
// that left halfway through its message before that leaves nothing behind. With
// --multiinstance a run goes its own way.
TEST_F(CorvaneInstanceTest, ASecondRunHandsItsProjectToTheFirstWhichOpensIt) {
    startFirst();
    const int half = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket().string().copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(connect(half, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const std::string cut = std::string("-project", 9) + (folder / "half.crvp").string();
    ASSERT_EQ(send(half, cut.data(), cut.size(), 0), ssize_t(cut.size()));
    close(half);

    // Given relative to the second run's folder, the project is handed over by its full path.
    const std::string relative = fs::relative(folder / "b.crvp").string();
    ASSERT_TRUE(secondRunHandsOver(relative, {"--verbose"}))
        << JackPeers::readFile(secondLog.string());
    EXPECT_TRUE(waitUntil([&] { return contains(firstLog, "Loaded Project file: b.crvp"); }))
        << JackPeers::readFile(firstLog.string());
    EXPECT_TRUE(contains(firstLog, "Another run handed over: -project " +
                                       (folder / "b.crvp").string() + " --verbose\n"))
        << JackPeers::readFile(firstLog.string());

    JackPeers::Process own;
    ASSERT_TRUE(startRun(own, (folder / "c.crvp").string(), secondLog, {"--multiinstance"}));
    EXPECT_TRUE(waitUntil([&] { return contains(secondLog, "Loaded Project file: c.crvp"); }))
        << JackPeers::readFile(secondLog.string());
    EXPECT_EQ(own.signalAndWait(SIGINT), 0);
    EXPECT_EQ(first.signalAndWait(SIGINT), 0);
    const std::string log = JackPeers::readFile(firstLog.string());
    for (const char* never : {"half.crvp", "c.crvp"})
        EXPECT_EQ(log.find(never), std::string::npos) << never << " in:\n" << log;
}

// A program deep in a build tree: its instance's socket name would not fit into a socket
// address, so it is shortened, and the runs still meet.
TEST_F(CorvaneInstanceTest, ALongProgramPathStillMeetsItsFirstRun) {
    const fs::path deep = folder / "a-build-tree-of-a-long-name" / "with-folders-in-folders" /
                          "deeper-than-a-socket-address-holds" / "src" / "cli";
    fs::create_directories(deep);
    fs::copy_file(CORVANE_PROGRAM, deep / "corvane");
    program = (deep / "corvane").string();
    startFirst();
    EXPECT_GT(program.size() + (folder / "runtime" / "corvane").string().size(),
              sizeof(sockaddr_un::sun_path));
    EXPECT_LT(socket().string().size(), sizeof(sockaddr_un::sun_path)) << socket();

    ASSERT_TRUE(secondRunHandsOver((folder / "b.crvp").string()))
        << JackPeers::readFile(secondLog.string());
    EXPECT_TRUE(waitUntil([&] { return contains(firstLog, "Loaded Project file: b.crvp"); }))
        << JackPeers::readFile(firstLog.string());
    EXPECT_EQ(first.signalAndWait(SIGINT), 0);
}

// A process of another user cannot hand a command line over, even one that may ignore the
// socket folder's mode.
TEST_F(CorvaneInstanceTest, AProcessOfAnotherUserCannotHandOver) {
    if (!TestSupport::canStartOtherUser())
        GTEST_SKIP() << "only root can start a child as another user here";
    startFirst();
    const std::string foreign = message({"-project", (folder / "foreign.crvp").string()});
    EXPECT_EQ(TestSupport::sendAsOtherUser(socket().string(), foreign, false), 0);
    // Sent or turned away at once, as the first run's thread happens to be quick.
    EXPECT_LE(TestSupport::sendAsOtherUser(socket().string(), foreign, true), 1);

    ASSERT_TRUE(secondRunHandsOver((folder / "b.crvp").string()))
        << JackPeers::readFile(secondLog.string());
    EXPECT_TRUE(waitUntil([&] { return contains(firstLog, "Loaded Project file: b.crvp"); }))
        << JackPeers::readFile(firstLog.string());
    EXPECT_EQ(first.signalAndWait(SIGINT), 0);
    EXPECT_FALSE(contains(firstLog, "foreign.crvp")) << JackPeers::readFile(firstLog.string());
}

} // namespace
