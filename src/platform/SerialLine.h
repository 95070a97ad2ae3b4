#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// The line settings of a serial port.
struct SerialLineSettings {
    enum Parity { kNone = 0, kOdd = 1, kEven = 2, kMark = 3, kSpace = 4 };
    enum StopBits { kOne = 0, kOneAndHalf = 1, kTwo = 2 };

    int baudRate = 19200;
    int dataBits = 8;
    int parity = kNone;
    int stopBits = kOne;
};

// One open serial line in raw byte mode, without flow control, owned exclusively by this
// process. read() runs on one reader thread; write() and wake() may be called from any other
// thread meanwhile.
class SerialLine {
public:
    // What read() returns besides a byte count.
    static constexpr int kTimedOut = 0;
    static constexpr int kWoken = -1;
    // The device hung up, reached its end or failed: the line is gone for good.
    static constexpr int kLost = -2;

    enum ModemResult { kModemDone, kNoModemLines, kModemFailed };

    virtual ~SerialLine() = default;
    // Waits up to timeoutMillis for bytes and reads at most size of them.
    virtual int read(uint8_t* buffer, int size, int timeoutMillis) = 0;
    // Writes all bytes; false when the line failed.
    virtual bool write(const uint8_t* data, int size) = 0;
    // Makes a read that is waiting (or the next one) return kWoken.
    virtual void wake() = 0;
    // Drives the DTR line. A line without modem lines (a pseudo-terminal) answers kNoModemLines.
    virtual ModemResult setDtr(bool on) = 0;
};

// A serial port the system offers: its name (what a project and the settings file keep), the
// path that opens it and the friendly name shown beside it (empty when there is none).
struct SerialPortInfo {
    std::string name;
    std::string path;
    std::string friendlyName;
};

// Opens serial lines and lists the system's ports.
//
// Threads: any thread; each call is independent.
class SerialLines {
public:
    enum OpenError {
        kOpened = 0,
        kNotFound,        // no such device
        kAccessDenied,    // permissions, or another program holds the port
        kTimedOut,        // the device did not answer in time
        kSettingsRead,    // the current settings could not be read
        kSettingsRefused, // the device refused the line settings
        kOtherError,
    };

    virtual ~SerialLines() = default;
    // Null on failure, with the reason in error and the system's error number in systemError.
    virtual std::unique_ptr<SerialLine> open(const std::string& path,
                                             const SerialLineSettings& settings, OpenError& error,
                                             int& systemError) = 0;
    // The system's ports, then those of extraPaths (absolute paths) that are serial lines now.
    virtual std::vector<SerialPortInfo> enumerate(const std::vector<std::string>& extraPaths) = 0;
    // The path that opens a port of that name.
    virtual std::string pathOf(const std::string& name) const = 0;
};

// The real backend: termios over /dev/ttyS* (those with a UART), /dev/ttyUSB*, /dev/ttyACM*,
// friendly names from /dev/serial/by-id. Lives as long as the process.
SerialLines& systemSerialLines();

} // namespace Platform
