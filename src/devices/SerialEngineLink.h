#pragma once

#include "devices/DeviceEngineLink.h"
#include "devices/SerialPort.h"

namespace Tr {

class TGlobalTranslateParams;

// Turns each chunk a serial port reads into one serial event (the serial port action's type,
// the port's identifier), processed at once on the reader thread, and logs what arrived when
// incoming events are logged.
//
// Threads: dataReceived on the ports' reader threads, several at once.
class SerialEngineLink : public SerialPort::Listener {
public:
    // A long chunk is logged with this many bytes and "...".
    static constexpr int kLoggedBytes = 20;

    SerialEngineLink(TEventProcessor& engine, TGlobalTranslateParams& globals)
        : link_(engine), globals_(globals) {}

    void dataReceived(SerialPort* port, const uint8_t* bytes, int count) override;

private:
    DeviceEngineLink link_;
    TGlobalTranslateParams& globals_;
};

} // namespace Tr
