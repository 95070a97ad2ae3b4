#include "midi/TVMidiInput.h"

#include "midi/VMIDIFactory.h"

namespace Tr {

TVMidiInput::TVMidiInput(VMIDIFactory* factory, const MidiDeviceDescriptor& descriptor)
    : MidiInputBase(factory, descriptor), kind_(factory) {
    // over JACK the input thread is the process thread, which must never wait for an edit
    useHandoff();
}

TVMidiInput::~TVMidiInput() {
    close();
}

bool TVMidiInput::openPort(Vorn::VString& error) {
    resetInputState();
    markOpenTime();
    startHandoff();
    if (!kind_->openSide(descriptor(), this, connection_, error)) {
        stopHandoff();
        return false;
    }
    setConnected(true);
    return true;
}

void TVMidiInput::closePort() {
    connection_.reset();
    stopHandoff();
}

void TVMidiInput::midiInput(const uint8_t* data, int length, int64_t /*timestampMillis*/) {
    setBlockTimestamp(-1);
    feedBlock(data, length);
}

void TVMidiInput::midiInputCycle(int64_t /*cycleMicros*/) {
    beginInputCycle();
}

void TVMidiInput::midiInputCycleEnd() {
    endInputCycle();
}

void TVMidiInput::midiInputLost(bool /*vanished*/, const std::string& /*reason*/) {
    // The next refresh of the manager finds out whether the port is still listed and closes
    // the entry when it is not; nothing arrives until then.
    kind_->markChanged();
}

} // namespace Tr
