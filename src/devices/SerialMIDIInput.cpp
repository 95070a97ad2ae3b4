/*
 * Runs a serial device as a MIDI input. Opening takes an input use of the resolved port and
 * registers as its listener. Each received chunk is fed to the parser one byte at a time. Closing
 * undoes both steps.
 */
#include "devices/SerialMIDIInput.h"

#include "devices/SerialMIDIPortDescriptor.h"
#include "devices/SerialPortUsers.h"

namespace Tr {

SerialMIDIInput::SerialMIDIInput(MidiDeviceFactory* factory,
                                 const SerialMIDIPortDescriptor& descriptor)
    : MidiInputBase(factory, descriptor), device_(descriptor.device) {}

SerialMIDIInput::~SerialMIDIInput() {
    close();
}

bool SerialMIDIInput::openPort(Vorn::VString& error) {
    resetInputState();
    markOpenTime();
    auto* port = dynamic_cast<SerialPort*>(device_->resolve());
    if (!port || !SerialPortUsers::use(device_, true, false)) {
        if (port)
            SerialPortUsers::release(device_, true, false);
        error = static_cast<const SerialMIDIPortDescriptor&>(descriptor())
                    .openFailure("cannot open serial MIDI input '%s'.");
        return false;
    }
    // The resolved port is kept, so closePort removes the listener from this same port even if the
    // device later resolves to another one.
    listenedTo_ = port;
    port->addListener(this);
    return true;
}

void SerialMIDIInput::closePort() {
    // A port that never opened, or that is closed twice, does nothing here, so the input use is
    // released at most once.
    if (!listenedTo_)
        return;
    listenedTo_->removeListener(this);
    listenedTo_ = nullptr;
    SerialPortUsers::release(device_, true, false);
}

void SerialMIDIInput::dataReceived(SerialPort* /*port*/, const uint8_t* bytes, int count) {
    setBlockTimestamp(-1);
    for (int i = 0; i < count; ++i)
        parseByte(bytes[i]);
}

} // namespace Tr
