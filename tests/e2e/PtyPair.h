#pragma once

// A pseudo-terminal pair for serial tests: the engine opens the terminal (through a symbolic
// link the test may re-point), the test plays the device at the other end.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace PtyPair {

// The kernel's termios2, declared here: its header clashes with <termios.h>, which the C
// library's terminal headers pull in.
struct Termios2 {
    unsigned int c_iflag, c_oflag, c_cflag, c_lflag;
    unsigned char c_line;
    unsigned char c_cc[19];
    unsigned int c_ispeed, c_ospeed;
};
inline const unsigned long kGetTermios2 = _IOR('T', 0x2A, Termios2);
inline const unsigned long kSetTermios2 = _IOW('T', 0x2B, Termios2);

class Pair {
public:
    Pair() {
        const int device = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (device < 0 || grantpt(device) != 0 || unlockpt(device) != 0) {
            if (device >= 0)
                ::close(device);
            return;
        }
        device_ = device;
        terminalPath_ = ptsname(device_);
        // The engine's open keeps the terminal alive; until then, the test's own end does.
        terminal_ = ::open(terminalPath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        // Raw at the device's end too: the test sees the bytes as they were written.
        Termios2 line{};
        if (ioctl(device_, kGetTermios2, &line) == 0) {
            line.c_iflag = 0;
            line.c_oflag = 0;
            line.c_lflag = 0;
            ioctl(device_, kSetTermios2, &line);
        }
    }
    ~Pair() { close(); }
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;

    bool ok() const { return device_ >= 0 && terminal_ >= 0; }
    const std::string& terminalPath() const { return terminalPath_; }
    // Lets go of the test's hold on the terminal end (the engine holds its own).
    void releaseTerminal() {
        if (terminal_ >= 0)
            ::close(terminal_);
        terminal_ = -1;
    }
    // The device goes away: the terminal end hangs up.
    void close() {
        releaseTerminal();
        if (device_ >= 0)
            ::close(device_);
        device_ = -1;
    }
    bool write(const std::vector<uint8_t>& bytes) {
        return ::write(device_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }
    // Reads until count bytes arrived or timeoutMillis passed.
    std::vector<uint8_t> read(size_t count, int timeoutMillis = 5000) {
        std::vector<uint8_t> bytes;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
        while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd in{device_, POLLIN, 0};
            if (::poll(&in, 1, 50) <= 0 || !(in.revents & POLLIN))
                continue;
            uint8_t chunk[256];
            const ssize_t n = ::read(device_, chunk, sizeof chunk);
            if (n > 0)
                bytes.insert(bytes.end(), chunk, chunk + n);
        }
        return bytes;
    }

private:
    int device_ = -1;
    int terminal_ = -1;
    std::string terminalPath_;
};

// The terminal's output rate, read back the way the engine set it.
inline int baudRate(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    Termios2 line{};
    const int rate = ioctl(fd, kGetTermios2, &line) == 0 ? int(line.c_ospeed) : -1;
    ::close(fd);
    return rate;
}

// Points link at target, replacing what it pointed at.
inline bool pointLink(const std::string& link, const std::string& target) {
    ::unlink(link.c_str());
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

} // namespace PtyPair
