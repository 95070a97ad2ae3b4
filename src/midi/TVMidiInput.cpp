#include "midi/TVMidiInput.h"

#include "midi/VMIDIFactory.h"

namespace Tr {

TVMidiInput::TVMidiInput(VMIDIFactory* factory, const MidiDeviceDescriptor& descriptor)
    : MidiInputBase(factory, descriptor), kind_(factory) {}

TVMidiInput::~TVMidiInput() {
    close();
}

bool TVMidiInput::openPort(Vorn::VString& error) {
    resetInputState();
    markOpenTime();
    if (!kind_->openSide(descriptor(), this, connection_, error))
        return false;
    setConnected(true);
    return true;
}

void TVMidiInput::closePort() {
    connection_.reset();
}

void TVMidiInput::midiInput(const uint8_t* data, int length, int64_t /*timestampMillis*/) {
    setBlockTimestamp(-1);
    feedBlock(data, length);
}

void TVMidiInput::midiInputLost(bool /*vanished*/, const std::string& /*reason*/) {
    // The next refresh of the manager finds out whether the port is still listed and closes
    // the entry when it is not; nothing arrives until then.
    kind_->markChanged();
}

} // namespace Tr
