#pragma once

#include <cstdint>

namespace Tr {

class TEventProcessor;

// Hands what a device receives to the translation engine, as the MIDI manager's engine link does
// for MIDI: each block of bytes becomes one event of the device kind's action type (serial ports:
// the serial port action's) carrying the device's port identifier, processed at once on the
// thread that read the bytes.
//
// Threads: deviceData on any reading thread, many at once.
class DeviceEngineLink {
public:
    explicit DeviceEngineLink(TEventProcessor& engine) : engine_(engine) {}

    void deviceData(int actionType, int32_t portId, const uint8_t* data, int length);

private:
    TEventProcessor& engine_;
};

} // namespace Tr
