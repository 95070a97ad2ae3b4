#pragma once

#include "devices/DeviceManager.h"
#include "devices/DeviceTypes.h"
#include "devices/SerialPort.h"

#include <shared_mutex>

namespace Platform {
class SerialLines;
}

namespace Tr {

// The device manager of serial ports (kind "SerP"): one SerialPort per port the system lists.
// Ports named by an absolute path (in the settings or an alias) are looked for too, so any
// terminal device can serve. Whatever a port reads also goes, one chunk at a time, to the data
// sink (the engine link) after the port's own listeners.
//
// Threads: as DeviceManager; portData on the ports' reader threads.
class SerialPortManager : public DeviceManager {
public:
    static constexpr const char* kKindName = "SerP";
    static constexpr const char* kTypeName = "Serial Port";

    explicit SerialPortManager(Platform::SerialLines& lines);
    ~SerialPortManager() override;

    Platform::SerialLines& lines() const { return lines_; }
    // The port of that name (not an alias), made absent when it is not known yet.
    Device* port(const Vorn::VString& name);
    // Null: received data goes to the ports' listeners only. Returns once no reader is inside
    // the previous sink any more.
    void setDataSink(SerialPort::Listener* sink);
    void portData(SerialPort* port, const uint8_t* bytes, int count);

    // The manager of the process's device registry, or null before the kind is registered.
    static SerialPortManager* registered();

protected:
    void enumerate() override;
    std::unique_ptr<Device> createAbsentDevice(const Vorn::VString& name) override;

private:
    Platform::SerialLines& lines_;
    std::shared_mutex sinkLock_;
    SerialPort::Listener* sink_ = nullptr;
};

// Registers the serial port kind with the device registry.
class SerialPortFactory : public DeviceTypes::Factory {
public:
    explicit SerialPortFactory(Platform::SerialLines& lines) : lines_(lines) {}
    std::unique_ptr<DeviceManager> createManager() override;

private:
    Platform::SerialLines& lines_;
};

} // namespace Tr
