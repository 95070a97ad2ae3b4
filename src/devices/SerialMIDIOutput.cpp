/*
 * Runs a serial device as a MIDI output. Opening takes an output use of the port. send resolves
 * the device again on every call and writes the bytes unchanged to the port it resolves to.
 * Closing gives the use back.
 */
#include "devices/SerialMIDIOutput.h"

#include "devices/SerialMIDIPortDescriptor.h"
#include "devices/SerialPort.h"
#include "devices/SerialPortUsers.h"

namespace Tr {

SerialMIDIOutput::SerialMIDIOutput(MidiDeviceFactory* factory,
                                   const SerialMIDIPortDescriptor& descriptor)
    : MidiOutputBase(factory, descriptor), device_(descriptor.device) {}

SerialMIDIOutput::~SerialMIDIOutput() {
    close();
}

bool SerialMIDIOutput::openPort(Vorn::VString& error) {
    if (dynamic_cast<SerialPort*>(device_->resolve()) &&
        SerialPortUsers::use(device_, false, true)) {
        open_ = true;
        return true;
    }
    if (device_->resolve())
        SerialPortUsers::release(device_, false, true);
    error = static_cast<const SerialMIDIPortDescriptor&>(descriptor())
                .openFailure("cannot open serial MIDI output '%s'.");
    return false;
}

void SerialMIDIOutput::closePort() {
    // The exchange makes the release happen once only, even when close runs again, for example
    // from the destructor after an explicit close.
    if (open_.exchange(false))
        SerialPortUsers::release(device_, false, true);
}

int SerialMIDIOutput::send(const uint8_t* data, int length) {
    auto* port = dynamic_cast<SerialPort*>(device_->resolve());
    // Returns 1 when the port took every byte. Returns 0 when the device resolves to no port or
    // the write fails.
    return port && port->write(data, length) ? 1 : 0;
}

} // namespace Tr
