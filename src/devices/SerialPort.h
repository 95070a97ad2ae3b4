#pragma once

#include "devices/Device.h"
#include "devices/SerialPortSettings.h"
#include "foundation/VLock.h"
#include "foundation/VThread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {
class SerialLine;
class SerialLines;
} // namespace Platform

namespace Tr {

class SerialPortManager;

// One serial port of the system: opened exclusively through the SerialLine seam, read by its own
// thread "<name> SerPort Thread", written from any thread. A port whose device hangs up or ends
// is lost at once: it becomes pending in the directions it was wanted in and its manager opens
// it again when the device returns.
//
// Threads: open, close, setSettings from the host's thread, the engine's threads or the
// manager's refresh (serialised by the port); write from any thread; listeners are called on the
// reader thread, one chunk at a time.
class SerialPort : public Device, private Vorn::VThreadRunner {
public:
    class Listener {
    public:
        virtual ~Listener();
        // The bytes are valid during the call only.
        virtual void dataReceived(SerialPort* port, const uint8_t* bytes, int count) = 0;
    };

    // How often open retries a port that is denied or times out, and the pause between tries.
    static constexpr int kOpenAttempts = 5;
    static constexpr int kOpenRetryMillis = 100;
    static constexpr int kReopenDelayMillis = 10;

    SerialPort(SerialPortManager* manager, const Vorn::VString& name, bool present);
    ~SerialPort() override;

    // A process-unique number: serial events carry it as their port identifier.
    int32_t portId() const { return portId_; }
    SerialPortSettings settings() const;
    // Stores the settings (bounded); an open port is closed and opened again in the same
    // directions. True when anything changed.
    bool setSettings(const SerialPortSettings& settings, bool propagate);

    bool open(bool input, bool output) override;
    void close(bool input, bool output) override;
    bool isOpen() const;
    // True when every byte went out; false on a port not open for output or a failed line.
    bool write(const uint8_t* bytes, int count) override;

    bool writeSettings(Vorn::XmlElement& element) const override;
    void copySettings(const Device& other, bool propagate) override;
    void readSettings(const Vorn::XmlElement& element, bool propagate) override;

    // Guarded list; a listener may remove itself from inside dataReceived.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // The manager's enumeration: whether the device is there now. A port that comes back while
    // pending is opened again.
    void setPresent(bool present);
    bool isPresent() const { return hasProperty(kPresent); }

private:
    void run(Vorn::VThread* thread) override;
    bool openLine(bool input, bool output);
    void closeLine();
    void lineLost(const Platform::SerialLine* line);
    void deliver(const uint8_t* bytes, int count);
    std::shared_ptr<Platform::SerialLine> currentLine() const;
    SerialPortManager& serialManager() const;

    const int32_t portId_;
    mutable std::mutex settingsLock_;
    SerialPortSettings settings_;
    // Serialises open, close, reopening and the reader's loss of the line.
    std::recursive_mutex openLock_;
    mutable std::mutex lineLock_;
    std::shared_ptr<Platform::SerialLine> line_;
    std::atomic<bool> inputOpen_{false};
    std::atomic<bool> outputOpen_{false};
    std::atomic<bool> failureReported_{false};
    Vorn::VLock listenersLock_;
    std::vector<Listener*> listeners_; // null: left during a delivery
    int delivering_ = 0;               // guarded by listenersLock_
    Vorn::VThread reader_;
};

} // namespace Tr
