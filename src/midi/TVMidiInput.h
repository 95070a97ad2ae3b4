#pragma once

#include "midi/MidiInputBase.h"
#include "platform/VirtualMidiLibrary.h"

#include <memory>

namespace Tr {

class VMIDIFactory;

// The MIDI IN side of one of the program's virtual ports: what other programs write to the port
// arrives on the library's input thread (over JACK, the process thread) and goes through the
// block input of MidiInputBase; what cannot be translated at once goes to the hand-off worker.
class TVMidiInput : public MidiInputBase, private Platform::MidiInputCallback {
public:
    TVMidiInput(VMIDIFactory* factory, const MidiDeviceDescriptor& descriptor);
    ~TVMidiInput() override;

protected:
    bool openPort(Vorn::VString& error) override;
    void closePort() override;

private:
    void midiInput(const uint8_t* data, int length, int64_t timestampMillis) override;
    void midiInputLost(bool vanished, const std::string& reason) override;
    void midiInputCycle(int64_t cycleMicros) override;
    void midiInputCycleEnd() override;

    VMIDIFactory* const kind_;
    std::unique_ptr<Platform::VirtualMidiConnection> connection_;
};

} // namespace Tr
