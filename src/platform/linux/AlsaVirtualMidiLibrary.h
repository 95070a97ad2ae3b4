#pragma once

#include "platform/linux/NativeVirtualMidiLibrary.h"

#include <string>

namespace Platform {

// Virtual ports of the ALSA sequencer, made through RtMidi: a port is an input port named by
// its second side (other programs write to it; the engine's MIDI IN) and an output port named by
// its first side (other programs read it), each on a sequencer client named after the engine's
// client, so that the engine's own listing of the sequencer's ports leaves them out. Input
// arrives on RtMidi's reader thread, system exclusive, timing clock and active sensing included.
class AlsaVirtualMidiLibrary final : public NativeVirtualMidiLibrary {
public:
    explicit AlsaVirtualMidiLibrary(const std::string& clientName = "Corvane");
    ~AlsaVirtualMidiLibrary() override;

    // The sequencer answered when the library was made.
    bool isBusInstalled() override { return available_; }

protected:
    std::shared_ptr<Port> createPort(const std::string& firstName, const std::string& secondName,
                                     int& code) override;

private:
    const std::string clientName_;
    const bool available_;
};

} // namespace Platform
