/*
 * Simulates serial ports in memory with a map from port name to state: the bytes fed in, the bytes
 * written, the open line if any, and the failures a test arranged. All ports and lines share one
 * mutex and one condition variable. The condition variable is notified on feed, wake and hang-up,
 * and a blocked read waits on it. A line refers back to this object and looks its port up by name
 * on each call. Names also serve as paths.
 */
#include "platform/fake/FakeSerialLines.h"

#include <chrono>
#include <utility>

namespace Platform {

class FakeSerialLines::Line final : public SerialLine {
public:
    Line(FakeSerialLines& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
    // The slot is cleared only if it still holds this line. The map entry stays, so counts and
    // queues survive closing.
    ~Line() override {
        std::lock_guard<std::mutex> hold(owner_.lock_);
        auto found = owner_.ports_.find(name_);
        if (found != owner_.ports_.end() && found->second.line == this)
            found->second.line = nullptr;
    }

    int read(uint8_t* buffer, int size, int timeoutMillis) override {
        std::unique_lock<std::mutex> hold(owner_.lock_);
        Port& port = owner_.ports_[name_];
        // Example: with five bytes queued and size 3, read returns three bytes at once and leaves
        // two. With nothing queued and no wake or hang-up, the wait ends after timeoutMillis.
        owner_.changed_.wait_for(hold, std::chrono::milliseconds(timeoutMillis), [&] {
            return !port.incoming.empty() || port.hungUp || port.woken;
        });
        // A wake wins over queued data and is consumed, so the next read returns the data.
        if (std::exchange(port.woken, false))
            return kWoken;
        if (!port.incoming.empty()) {
            int n = 0;
            for (; n < size && !port.incoming.empty(); ++n) {
                buffer[n] = port.incoming.front();
                port.incoming.pop_front();
            }
            return n;
        }
        // Bytes fed before a hang-up are still delivered; kLost comes only once the queue is
        // empty.
        return port.hungUp ? kLost : kTimedOut;
    }

    bool write(const uint8_t* data, int size) override {
        std::lock_guard<std::mutex> hold(owner_.lock_);
        Port& port = owner_.ports_[name_];
        if (port.hungUp)
            return false;
        port.written.insert(port.written.end(), data, data + size);
        return true;
    }

    void wake() override {
        std::lock_guard<std::mutex> hold(owner_.lock_);
        owner_.ports_[name_].woken = true;
        owner_.changed_.notify_all();
    }

    ModemResult setDtr(bool) override { return kNoModemLines; }

private:
    FakeSerialLines& owner_;
    const std::string name_;
};

FakeSerialLines::FakeSerialLines() = default;
FakeSerialLines::~FakeSerialLines() = default;

void FakeSerialLines::addPort(const std::string& name, const std::string& friendlyName) {
    std::lock_guard<std::mutex> hold(lock_);
    // Adding a port again after removal or hang-up keeps its queues and open count, and clears the
    // hang-up so opens can succeed.
    Port& port = ports_[name];
    port.friendlyName = friendlyName;
    port.present = true;
    port.hungUp = false;
}

void FakeSerialLines::removePort(const std::string& name) {
    std::lock_guard<std::mutex> hold(lock_);
    ports_[name].present = false;
}

void FakeSerialLines::failOpens(const std::string& name, OpenError error) {
    std::lock_guard<std::mutex> hold(lock_);
    ports_[name].failure = error;
}

void FakeSerialLines::feed(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    Port& port = ports_[name];
    port.incoming.insert(port.incoming.end(), bytes.begin(), bytes.end());
    changed_.notify_all();
}

std::vector<uint8_t> FakeSerialLines::takeWritten(const std::string& name) {
    std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(ports_[name].written, {});
}

void FakeSerialLines::hangUp(const std::string& name) {
    std::lock_guard<std::mutex> hold(lock_);
    Port& port = ports_[name];
    port.hungUp = true;
    // The port is also marked absent, so it drops out of enumerate and new opens get kNotFound
    // until addPort.
    port.present = false;
    changed_.notify_all();
}

bool FakeSerialLines::isOpen(const std::string& name) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = ports_.find(name);
    return found != ports_.end() && found->second.line != nullptr;
}

int FakeSerialLines::openCount(const std::string& name) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = ports_.find(name);
    return found != ports_.end() ? found->second.opens : 0;
}

SerialLineSettings FakeSerialLines::settings(const std::string& name) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = ports_.find(name);
    return found != ports_.end() ? found->second.settings : SerialLineSettings();
}

std::unique_ptr<SerialLine> FakeSerialLines::open(const std::string& path,
                                                  const SerialLineSettings& settings,
                                                  OpenError& error, int& systemError) {
    std::lock_guard<std::mutex> hold(lock_);
    systemError = 0;
    auto found = ports_.find(path);
    if (found == ports_.end() || !found->second.present) {
        error = kNotFound;
        return nullptr;
    }
    Port& port = found->second;
    // An already open line gives kAccessDenied before any arranged failure. The arranged failure
    // lasts until failOpens is called with kOpened.
    if (port.line || port.failure != kOpened) {
        error = port.line ? kAccessDenied : port.failure;
        return nullptr;
    }
    auto line = std::make_unique<Line>(*this, path);
    port.line = line.get();
    port.settings = settings;
    // Queued incoming bytes are kept, so bytes fed before opening are read by the new line.
    port.hungUp = false;
    port.woken = false;
    ++port.opens;
    error = kOpened;
    return line;
}

// Extra paths are ignored. Each present port is listed with its name in the first two fields and
// its friendly name in the third.
std::vector<SerialPortInfo> FakeSerialLines::enumerate(const std::vector<std::string>&) {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<SerialPortInfo> list;
    for (const auto& [name, port] : ports_)
        if (port.present)
            list.push_back({name, name, port.friendlyName});
    return list;
}

} // namespace Platform
