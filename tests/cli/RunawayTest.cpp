// A project whose timer restarts itself without delay never lets the engine rest: corvane run
// says so once, naming the translator, and still stops at once on Ctrl-C.
#include "../support/ArgumentVector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

TEST(CorvaneRunaway, ASelfRestartingTimerIsReportedOnceAndCtrlCStillEndsTheProgramAtOnce) {
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("corvane-runaway-" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The runs' sockets too: a run of another test never takes this one's command line.
    ::setenv("XDG_RUNTIME_DIR", config.c_str(), 1);
    const std::vector<std::string> args = {
        CORVANE_PROGRAM, "run", std::string(CORVANE_FIXTURES) + "/run/self-restarting-timer.crvp",
        "--midi", "alsa"};
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = TestSupport::argumentVector(args);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    // Everything it printed until the report, or until 10 s passed.
    const std::string report = "ERROR: Runaway: translator \"again\" of preset \"Main\" keeps the "
                               "engine busy without a pause; it is slowed down until it stops.\n";
    std::string printed;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (printed.find(report) == std::string::npos && Clock::now() < deadline) {
        pollfd ready{out[0], POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        printed.append(buffer, size_t(n));
    }
    EXPECT_NE(printed.find(report), std::string::npos) << printed;

    const auto interrupted = Clock::now();
    kill(pid, SIGINT);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (Clock::now() - interrupted > std::chrono::seconds(5)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(1000);
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - interrupted);
    EXPECT_LT(took.count(), 100);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Once: the rest of what it printed holds no second report.
    char buffer[65536];
    ssize_t n = 0;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        printed.append(buffer, size_t(n));
    close(out[0]);
    EXPECT_EQ(printed.find(report), printed.rfind(report)) << printed;
    std::filesystem::remove_all(config);
}

} // namespace
