#include "midi/TVMidiInput.h"

#include "midi/VMIDIFactory.h"

namespace Tr {

using Platform::VirtualMidiLibrary;

Vorn::VString virtualOpenErrorText(const VMIDIFactory* factory, bool isInput,
                                   const Vorn::VString& displayName, int code) {
    if (!factory || !factory->isBusInstalled())
        return "Virtual MIDI library is not installed.";
    const std::string reason = code == VirtualMidiLibrary::kPortInUse
                                   ? "port seems to be in use already."
                                   : factory->errorText(code);
    return Vorn::VString::format("Error opening virtual MIDI %s device '%s':\r\n%s",
                                 isInput ? "IN" : "OUT", displayName.c_str(), reason.c_str());
}

TVMidiInput::TVMidiInput(VMIDIFactory* factory, const MidiDeviceDescriptor& descriptor)
    : MidiInputBase(factory, descriptor), kind_(factory) {}

TVMidiInput::~TVMidiInput() {
    close();
}

bool TVMidiInput::openPort(Vorn::VString& error) {
    if (!kind_ || !kind_->isBusInstalled()) {
        error = virtualOpenErrorText(kind_, true, descriptor().displayName(), 0);
        return false;
    }
    resetInputState();
    markOpenTime();
    const int code =
        kind_->connect(descriptor().index, VirtualMidiLibrary::kSecondSide, this, connection_);
    if (code != VirtualMidiLibrary::kOk) {
        error = virtualOpenErrorText(kind_, true, descriptor().displayName(), code);
        return false;
    }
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
