#pragma once

#include "platform/SerialLine.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace Platform {

// In-process serial ports for tests: a port is there once added; bytes fed to it are read by
// the line open on it, bytes written to the line are collected; hangUp() ends the open line as
// an unplugged adapter does. Thread-safe.
class FakeSerialLines final : public SerialLines {
public:
    FakeSerialLines();
    ~FakeSerialLines() override;

    void addPort(const std::string& name, const std::string& friendlyName = "");
    void removePort(const std::string& name);
    // The next opens of the port fail with that error (kOpened: they succeed again).
    void failOpens(const std::string& name, OpenError error);
    void feed(const std::string& name, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> takeWritten(const std::string& name);
    void hangUp(const std::string& name);
    bool isOpen(const std::string& name) const;
    int openCount(const std::string& name) const;
    SerialLineSettings settings(const std::string& name) const;

    std::unique_ptr<SerialLine> open(const std::string& path, const SerialLineSettings& settings,
                                     OpenError& error, int& systemError) override;
    std::vector<SerialPortInfo> enumerate(const std::vector<std::string>& extraPaths) override;
    std::string pathOf(const std::string& name) const override { return name; }

private:
    class Line;
    struct Port {
        std::string friendlyName;
        bool present = true;
        OpenError failure = kOpened;
        Line* line = nullptr;
        int opens = 0;
        SerialLineSettings settings;
        std::deque<uint8_t> incoming;
        std::vector<uint8_t> written;
        bool hungUp = false;
        bool woken = false;
    };

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, Port> ports_;
};

} // namespace Platform
