/*
 * Logs a hexadecimal preview of each chunk when incoming logging is on, then always hands the
 * bytes to the engine link as a serial-port event.
 */
#include "devices/SerialEngineLink.h"

#include "devices/SerialData.h"
#include "engine/ActionTypes.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransEvent.h"

namespace Tr {

void SerialEngineLink::dataReceived(SerialPort* port, const uint8_t* bytes, int count) {
    if (globals_.isLogging(TGlobalTranslateParams::kLogIncoming)) {
        Vorn::VString line = "Serial Port: " + SerialData::hexText(bytes, count, kLoggedBytes);
        // A 25-byte chunk shows its first 20 bytes, then "...".
        if (count > kLoggedBytes)
            line += "...";
        line += " from " + port->name();
        TTransEvent event;
        event.clear();
        event.type = kTypeSerialPort;
        event.portId = port->portId();
        event.presetIndex = -1;
        event.translatorIndex = -1;
        globals_.logIncoming(line, event);
    }
    link_.deviceData(kTypeSerialPort, port->portId(), bytes, count);
}

} // namespace Tr
