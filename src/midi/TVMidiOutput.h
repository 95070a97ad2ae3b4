#pragma once

#include "midi/MidiOutputBase.h"
#include "platform/VirtualMidiLibrary.h"

#include <memory>

namespace Tr {

class VMIDIFactory;

// The MIDI OUT side of one of the program's virtual ports: sends reach the programs that read
// the port. The MIDI manager keeps close from running during a send (the entry's device lock).
class TVMidiOutput : public MidiOutputBase {
public:
    TVMidiOutput(VMIDIFactory* factory, const MidiDeviceDescriptor& descriptor);
    ~TVMidiOutput() override;

    int send(const uint8_t* data, int length) override;

protected:
    bool openPort(Vorn::VString& error) override;
    void closePort() override;

private:
    VMIDIFactory* const kind_;
    std::unique_ptr<Platform::VirtualMidiConnection> connection_;
};

} // namespace Tr
