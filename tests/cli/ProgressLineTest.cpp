// A load or a save that keeps a person waiting longer than a second shows a progress line on
// standard error when that is a terminal, and only then: redirected, it stays silent.
#include "../support/ArgumentVector.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ProgressLine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fs::create_directories(dir());
        ::setenv("XDG_CONFIG_HOME", dir().c_str(), 1);
        std::ostringstream big;
        big << "[Project]\nVersion=2\n[Preset.0]\nName=Main\nActive=1\n";
        for (int t = 0; t < 10000; ++t)
            big << "Name" << t << "=t" << t << "\nIncoming" << t << "=MID190" << std::hex
                << (0x10 + t % 0x60) << "pp\nOutgoing" << std::dec << t << "=MID1B0" << std::hex
                << (0x10 + t % 0x60) << "pp\n"
                << std::dec << "Options" << t << "=Actv01Stop00OutO00\n";
        bigText() = big.str();
        std::ofstream(bigProject()) << bigText();
        std::ofstream(smallProject()) << "[Project]\nVersion=2\n[Preset.0]\nName=Main\n";
    }
    static void TearDownTestSuite() { fs::remove_all(dir()); }

    static fs::path dir() {
        return fs::temp_directory_path() / ("corvane-progress-" + std::to_string(::getpid()));
    }
    static std::string& bigText() {
        static std::string text;
        return text;
    }
    static std::string bigProject() { return (dir() / "big.crvp").string(); }
    static std::string smallProject() { return (dir() / "small.crvp").string(); }

    // A pipe the program reads its project from: the text arrives only after a second and a
    // half, so that the load takes that long on any machine.
    static std::string slowProject() {
        const std::string pipe = (dir() / "slow.crvp").string();
        fs::remove(pipe);
        EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        return pipe;
    }
    static void feedSlowly(const std::string& pipe) {
        std::this_thread::sleep_for(kSlow);
        std::ofstream(pipe) << bigText();
    }
    static constexpr auto kSlow = std::chrono::milliseconds(1500);

    // Reads the terminal into text until it holds wanted; false after timeoutMillis without it.
    static bool readUntil(int master, std::string& text, const std::string& wanted,
                          int timeoutMillis) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
        while (text.find(wanted) == std::string::npos) {
            pollfd ready{master, POLLIN, 0};
            if (std::chrono::steady_clock::now() > end || ::poll(&ready, 1, 100) < 0)
                return false;
            char buffer[4096];
            const ssize_t n = ready.revents != 0 ? ::read(master, buffer, sizeof buffer) : 0;
            if (n < 0)
                return false;
            text.append(buffer, size_t(n));
        }
        return true;
    }

    // Runs the program with standard output to a file and standard error on a pseudo-terminal
    // (or, terminal false, to a file as well); what reached standard error. whileRunning runs
    // in this process as the program does, with the terminal (-1 without one) and the text
    // read from it so far.
    using WhileRunning = std::function<void(int master, std::string& text)>;
    static std::string run(const std::vector<std::string>& args, bool terminal,
                           const WhileRunning& whileRunning = {}) {
        std::vector<std::string> all = {CORVANE_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        const std::vector<char*> argv = TestSupport::argumentVector(all);
        const std::string out = (dir() / "out").string();
        const std::string err = (dir() / "err").string();
        int master = -1;
        const pid_t pid = terminal ? ::forkpty(&master, nullptr, nullptr, nullptr) : ::fork();
        if (pid == 0) {
            ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
            if (!terminal)
                ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        std::string text;
        if (whileRunning)
            whileRunning(master, text);
        if (terminal) {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    text.append(buffer, size_t(n));
                else if (n == 0 || errno != EINTR)
                    break; // EIO: the program closed the terminal
            }
            ::close(master);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        if (!terminal) {
            std::ifstream in(err, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return text;
    }
};

TEST_F(ProgressLine, ALongLoadShowsProgressOnATerminalOnly) {
    const struct {
        const char* name;
        bool slow;
        bool terminal;
        bool shown;
    } cases[] = {
        {"long load, terminal", true, true, true},
        {"long load, redirected", true, false, false},
        {"short load, terminal", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string project = c.slow ? slowProject() : smallProject();
        const std::string err = run({"export", project}, c.terminal, [&](int, std::string&) {
            if (c.slow)
                feedSlowly(project);
        });
        const std::string line = "\rcorvane: loading " + project + "... 1 s\033[K";
        EXPECT_EQ(err.find(line) != std::string::npos, c.shown) << err;
        EXPECT_EQ(err.find("loading") != std::string::npos, c.shown) << err;
        if (c.shown) { // cleared once the load is done
            EXPECT_NE(err.find("\r\033[K", err.find(line) + line.size()), std::string::npos) << err;
        }
    }
}

// A save of a large project into a pipe that is read only once the progress line shows.
TEST_F(ProgressLine, ASlowSaveShowsProgressOnATerminal) {
    const std::string pipe = (dir() / "pipe.crvp").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string saved;
    const std::string line = "\rcorvane: saving " + pipe + "... 1 s\033[K";
    const std::string err =
        run({"convert", bigProject(), pipe}, true, [&](int master, std::string& text) {
            EXPECT_TRUE(readUntil(master, text, line, 20000)) << text;
            ::fcntl(reader, F_SETFL, 0);
            char buffer[65536];
            ssize_t n = 0;
            while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
                saved.append(buffer, size_t(n));
        });
    ::close(reader);
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_NE(saved.find("Outgoing9999=MID1B0"), std::string::npos);
}

} // namespace
