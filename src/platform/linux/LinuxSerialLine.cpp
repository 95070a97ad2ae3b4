// Serial lines over termios: raw mode, poll with an eventfd to wake the reader, an exclusive
// flock (TIOCEXCL does not keep root out) and close-on-exec descriptors, so a program the engine
// starts neither inherits the port nor its lock.
#include "platform/SerialLine.h"

#include "platform/linux/LinuxSerialSpeed.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace Platform {
namespace {

// How long a write may wait for the line to take its bytes.
constexpr int kWriteTimeoutMillis = 2000;

// Owns one file descriptor and closes it on destruction unless release has handed it on; copying
// is deleted so two owners cannot close the same descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Holds the open port and an eventfd; wake, called from another thread, makes a read blocked in
// poll return kWoken.
class LinuxSerialLine : public SerialLine {
public:
    LinuxSerialLine(int fd, int wakeFd) : fd_(fd), wakeFd_(wakeFd) {}

    int read(uint8_t* buffer, int size, int timeoutMillis) override {
        pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wakeFd_.get(), POLLIN, 0}};
        // Waits on both descriptors at once; timeoutMillis follows poll, so a negative value waits
        // without limit and zero only checks.
        const int ready = ::poll(fds, 2, timeoutMillis);
        if (ready < 0)
            return errno == EINTR ? kTimedOut : kLost;
        // A wake comes before data: when both are ready, the wake is reported and the bytes stay
        // for the next read.
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            // Reading the eventfd resets its counter, so several wake calls before this read give
            // a single kWoken.
            [[maybe_unused]] const ssize_t drained = ::read(wakeFd_.get(), &count, sizeof count);
            return kWoken;
        }
        if (ready == 0)
            return kTimedOut;
        // The descriptor is nonblocking and VMIN and VTIME are zero, so this read takes only what
        // is buffered; zero bytes means end of file.
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(fd_.get(), buffer, size_t(size));
            if (n > 0)
                return int(n);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return kTimedOut;
            return kLost; // end of file, or EIO after a hang-up
        }
        // A hang-up, an error or a descriptor that went invalid, with nothing left to read.
        return kLost;
    }

    // Writes everything or fails: partial writes advance through the buffer, and a full line waits
    // for POLLOUT, all within one two-second deadline counted from the call, not per chunk.
    bool write(const uint8_t* data, int size) override {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMillis);
        while (size > 0) {
            const ssize_t n = ::write(fd_.get(), data, size_t(size));
            if (n > 0) {
                data += n;
                size -= int(n);
                continue;
            }
            // EAGAIN, EINTR or a zero-byte write fall through to wait for room; any other error
            // ends the write.
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd out{fd_.get(), POLLOUT, 0};
            if (::poll(&out, 1, int(left.count())) < 0 && errno != EINTR)
                return false;
            if (out.revents & (POLLHUP | POLLERR | POLLNVAL))
                return false;
        }
        return true;
    }

    void wake() override {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_.get(), &one, sizeof one);
    }

    // A device that rejects the modem ioctls with ENOTTY or EINVAL reports that it has no modem
    // lines, not a failure.
    ModemResult setDtr(bool on) override {
        int bits = TIOCM_DTR;
        if (::ioctl(fd_.get(), on ? TIOCMBIS : TIOCMBIC, &bits) == 0)
            return kModemDone;
        return errno == ENOTTY || errno == EINVAL ? kNoModemLines : kModemFailed;
    }

private:
    Descriptor fd_;
    Descriptor wakeFd_;
};

// Maps an errno from open or flock; EWOULDBLOCK is what flock with LOCK_NB gives while someone
// else holds the lock, so it counts as access denied.
SerialLines::OpenError openErrorOf(int error) {
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return SerialLines::kNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
        return SerialLines::kAccessDenied;
    case ETIMEDOUT:
        return SerialLines::kTimedOut;
    default:
        return SerialLines::kOtherError;
    }
}

// Any value other than 5, 6 or 7, such as 9 or 0, gives eight data bits.
tcflag_t characterSize(int dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

// Starts from the port's current settings, makes them raw, ignores modem control lines, enables
// the receiver and clears software and RTS/CTS flow control and hang-up on close.
bool applySettings(int fd, const termios& current, const SerialLineSettings& settings) {
    termios line = current;
    cfmakeraw(&line);
    line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    line.c_cflag |= CLOCAL | CREAD | characterSize(settings.dataBits);
    line.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    switch (settings.parity) {
    case SerialLineSettings::kOdd:
        line.c_cflag |= PARENB | PARODD;
        break;
    case SerialLineSettings::kEven:
        line.c_cflag |= PARENB;
        break;
    case SerialLineSettings::kMark:
        line.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case SerialLineSettings::kSpace:
        line.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // Termios knows one or two stop bits; one and a half is two, as UARTs do with 5 data bits.
    if (settings.stopBits != SerialLineSettings::kOne)
        line.c_cflag |= CSTOPB;
    // Reads return at once with whatever is buffered; poll does all the waiting.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &line) == 0 && setSerialSpeed(fd, settings.baudRate);
}

// Returns at most the first 64 bytes of the file, empty when it cannot be opened or read.
std::string readSmallFile(const std::string& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return {};
    char text[64];
    const ssize_t n = ::read(fd.get(), text, sizeof text);
    return n > 0 ? std::string(text, size_t(n)) : std::string();
}

// Names starting with a dot are skipped and the rest sorted, so ports list in a stable order; a
// folder that cannot be opened gives an empty list.
std::vector<std::string> directoryEntries(const char* folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder)) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A ttyS port is listed only when a UART stands behind it; the kernel creates many without.
bool hasUart(const std::string& name) {
    const std::string type = readSmallFile("/sys/class/tty/" + name + "/type");
    // A missing type file, or one whose text starts with '0', counts as no UART.
    return !type.empty() && type[0] != '0';
}

bool isCharacterDevice(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

// The device each /dev/serial/by-id link points at, with the link's name.
std::map<std::string, std::string> friendlyNames() {
    std::map<std::string, std::string> names;
    const std::string folder = "/dev/serial/by-id/";
    for (const std::string& link : directoryEntries(folder.c_str())) {
        char target[PATH_MAX];
        // realpath turns the link into the device path that enumerate looks up; when two links
        // reach one device, the alphabetically first is kept, since entries are sorted and emplace
        // does not overwrite.
        if (::realpath((folder + link).c_str(), target))
            names.emplace(target, link);
    }
    return names;
}

class LinuxSerialLines : public SerialLines {
public:
    // Every failing step returns through fail, which takes errno at that moment; the Descriptor
    // locals then close whatever was opened so far.
    std::unique_ptr<SerialLine> open(const std::string& path, const SerialLineSettings& settings,
                                     OpenError& error, int& systemError) override {
        auto fail = [&](OpenError kind) -> std::unique_ptr<SerialLine> {
            systemError = errno;
            error = kind;
            return nullptr;
        };
        // O_NONBLOCK keeps open from waiting for a carrier and reads and writes from blocking;
        // O_NOCTTY keeps the port from becoming the controlling terminal.
        Descriptor fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0)
            return fail(openErrorOf(errno));
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            return fail(openErrorOf(errno));
        termios current{};
        if (::tcgetattr(fd.get(), &current) != 0)
            return fail(kSettingsRead);
        if (!applySettings(fd.get(), current, settings))
            return fail(kSettingsRefused);
        Descriptor wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (wakeFd.get() < 0)
            return fail(kOtherError);
        error = kOpened;
        systemError = 0;
        return std::make_unique<LinuxSerialLine>(fd.release(), wakeFd.release());
    }

    // Lists ttyUSB, ttyACM and UART-backed ttyS devices under /dev, then extra paths that are
    // absolute character devices, each named by its full path with no friendly name.
    std::vector<SerialPortInfo> enumerate(const std::vector<std::string>& extraPaths) override {
        const std::map<std::string, std::string> friendly = friendlyNames();
        std::vector<SerialPortInfo> ports;
        for (const std::string& name : directoryEntries("/dev")) {
            const bool candidate = (startsWith(name, "ttyS") && hasUart(name)) ||
                                   startsWith(name, "ttyUSB") || startsWith(name, "ttyACM");
            if (!candidate)
                continue;
            const std::string path = "/dev/" + name;
            const auto found = friendly.find(path);
            ports.push_back({name, path, found != friendly.end() ? found->second : ""});
        }
        for (const std::string& path : extraPaths)
            if (startsWith(path, "/") && isCharacterDevice(path))
                ports.push_back({path, path, ""});
        return ports;
    }

    std::string pathOf(const std::string& name) const override {
        // A bare name such as ttyUSB0 becomes /dev/ttyUSB0; an absolute path is kept as given.
        return startsWith(name, "/") ? name : "/dev/" + name;
    }
};

} // namespace

SerialLines& systemSerialLines() {
    static LinuxSerialLines lines;
    return lines;
}

} // namespace Platform
