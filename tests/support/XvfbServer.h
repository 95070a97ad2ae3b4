#pragma once

// A private X server (Xvfb) on a display of its own, for tests that inject and capture input.
// The test's own DISPLAY is never read or changed: clients connect to displayName() explicitly,
// and child processes get it in their own environment.
// Include it after <gtest/gtest.h>: Xlib's macros (None, Bool) break GoogleTest's declarations.

#include "ArgumentVector.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace TestSupport {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
// A client connection; close it before the server stops, or Xlib ends the process when it
// finds the connection gone.
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

class XvfbServer {
public:
    // Display numbers tried, from a start that depends on the process id so that test programs
    // running side by side seldom reach for the same one first.
    static constexpr int kFirstDisplay = 100;
    static constexpr int kDisplaySpread = 400;
    static constexpr int kAttempts = 16;
    static constexpr int kReadyTimeoutMillis = 10000;
    static constexpr int kStopTimeoutMillis = 5000;

    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer() { stop(); }

    // Starts Xvfb on a free display and waits until it accepts clients with XTEST and RECORD;
    // on false, failure() says why. A server this fixture still runs is stopped first.
    bool start() {
        stop();
        failure_.clear();
        int attempts = 0;
        for (int step = 0; step < kDisplaySpread && attempts < kAttempts; ++step) {
            const int number =
                kFirstDisplay + (firstCandidate() - kFirstDisplay + step) % kDisplaySpread;
            if (displayInUse(number))
                continue;
            ++attempts;
            const Outcome outcome = startOn(number);
            if (outcome == Outcome::kDisplayTaken)
                continue; // another server took it between our look and its start
            if (outcome == Outcome::kFailed)
                return false;
            if (checkExtensions()) {
                failure_.clear();
                return true;
            }
            stop();
            return false;
        }
        failure_ =
            "no free display after " + std::to_string(attempts) + " attempts; last: " + failure_;
        return false;
    }

    // SIGTERM, so that Xvfb removes its socket file; SIGKILL when it does not end.
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            if (!reaped(kStopTimeoutMillis)) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
        }
        if (!logPath_.empty())
            std::remove(logPath_.c_str());
        logPath_.clear();
    }

    // The display this process tries first.
    static int firstCandidate() {
        return kFirstDisplay + static_cast<int>(getpid() % kDisplaySpread);
    }

    // ":N", for XOpenDisplay and for a child's DISPLAY.
    const std::string& displayName() const { return displayName_; }
    int displayNumber() const { return number_; }
    pid_t pid() const { return pid_; }
    const std::string& failure() const { return failure_; }

    DisplayConnection connect() const {
        return DisplayConnection(XOpenDisplay(displayName_.c_str()));
    }

    // The environment of this process with DISPLAY naming this server, for posix_spawn.
    std::vector<std::string> childEnvironment() const {
        std::vector<std::string> variables;
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::string(*variable).rfind("DISPLAY=", 0) != 0)
                variables.emplace_back(*variable);
        variables.push_back("DISPLAY=" + displayName_);
        return variables;
    }

private:
    enum class Outcome { kReady, kDisplayTaken, kFailed };

    static bool displayInUse(int number) {
        struct stat info;
        const std::string n = std::to_string(number);
        return stat(("/tmp/.X11-unix/X" + n).c_str(), &info) == 0 ||
               stat(("/tmp/.X" + n + "-lock").c_str(), &info) == 0;
    }

    // Xvfb writes the display number to -displayfd once it accepts connections; its standard
    // output is that pipe, its messages go to a log. With -displayfd it writes no lock file: a
    // second server on the same display fails on the listening socket and ends at once.
    Outcome startOn(int number) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            failure_ = "pipe2 failed";
            return Outcome::kFailed;
        }
        logPath_ =
            "/tmp/corvane-xvfb-" + std::to_string(getpid()) + "-" + std::to_string(number) + ".log";
        const std::string display = ":" + std::to_string(number);
        // -noreset: by default the server resets when its last client leaves (the extension
        // check's connection, or a test's between two steps), and refuses connections meanwhile.
        const std::vector<std::string> args = {"Xvfb",        display,     "-screen", "0",
                                               "1024x768x24", "-nolisten", "tcp",     "-displayfd",
                                               "1",           "-noreset"};
        std::vector<char*> argv = argumentVector(args);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, logPath_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            pid_ = -1;
            failure_ = "cannot start Xvfb: " + std::string(strerror(spawned));
            return Outcome::kFailed;
        }
        std::string written;
        const bool answered = readLine(fds[0], kReadyTimeoutMillis, written);
        close(fds[0]);
        if (answered && written == std::to_string(number)) {
            number_ = number;
            displayName_ = display;
            return Outcome::kReady;
        }
        // a server that closed the pipe without a number is on its way out; a silent one hangs
        const bool ended = answered && reaped(kStopTimeoutMillis);
        failure_ = "Xvfb " + display + (ended ? " ended: " : " did not become ready: ") + log();
        stop();
        return ended ? Outcome::kDisplayTaken : Outcome::kFailed;
    }

    // Reads the first line written to fd, without its newline, into line (empty at end of file);
    // false when nothing came within timeoutMillis.
    static bool readLine(int fd, int timeoutMillis, std::string& line) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
        line.clear();
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready = {fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char c;
            const ssize_t got = read(fd, &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0) {
                line.clear();
                return true;
            }
            if (c == '\n')
                return true;
            line += c;
        }
    }

    // Whether the server has ended (and is reaped), waiting at most timeoutMillis.
    bool reaped(int timeoutMillis) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
        for (;;) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    bool checkExtensions() {
        DisplayConnection display = connect();
        if (!display) {
            failure_ = "cannot connect to the new server " + displayName_;
            return false;
        }
        for (const char* extension : {"XTEST", "RECORD"}) {
            int opcode, event, error;
            if (!XQueryExtension(display.get(), extension, &opcode, &event, &error)) {
                failure_ = displayName_ + " lacks the " + std::string(extension) + " extension";
                return false;
            }
        }
        return true;
    }

    std::string log() const {
        std::ifstream file(logPath_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    pid_t pid_ = -1;
    int number_ = -1;
    std::string displayName_;
    std::string logPath_;
    std::string failure_;
};

} // namespace TestSupport
