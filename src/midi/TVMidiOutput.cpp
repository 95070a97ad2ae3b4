/*
 * Opens a virtual port's MIDI OUT side through the factory's openSide (with no input callback) and
 * passes each send on to that connection.
 */
#include "midi/TVMidiOutput.h"

#include "midi/VMIDIFactory.h"

namespace Tr {

using Platform::VirtualMidiLibrary;

TVMidiOutput::TVMidiOutput(VMIDIFactory* factory, const MidiDeviceDescriptor& descriptor)
    : MidiOutputBase(factory, descriptor), kind_(factory) {}

TVMidiOutput::~TVMidiOutput() {
    close();
}

bool TVMidiOutput::openPort(Vorn::VString& error) {
    if (!kind_->openSide(descriptor(), nullptr, connection_, error))
        return false;
    setConnected(true);
    return true;
}

void TVMidiOutput::closePort() {
    connection_.reset();
}

// Yields 1 when the library accepts the bytes; 0 when the port is closed, there is no data, or the
// length is zero or less.
int TVMidiOutput::send(const uint8_t* data, int length) {
    if (!connection_ || !data || length <= 0)
        return 0;
    return connection_->send(data, length) == VirtualMidiLibrary::kOk ? 1 : 0;
}

} // namespace Tr
