#pragma once

#include "platform/linux/NativeVirtualMidiLibrary.h"

namespace Platform {

class JackMidiSystem;

// Virtual ports as ports of the engine's own JACK client: a port is a pair of JACK ports,
// "<second name> in" (other clients write to it; the engine's MIDI IN) and "<first name> out"
// (other clients read it; the engine's MIDI OUT). They work like the client's other ports:
// input on the process thread, and a send made there lands in the same cycle. When the server
// goes the ports go with the client and none are listed; once the client has reconnected they
// are made again, under the same names, the next time the ports are listed.
class JackVirtualMidiLibrary final : public NativeVirtualMidiLibrary {
public:
    // The system must outlive the library.
    explicit JackVirtualMidiLibrary(JackMidiSystem& system);
    ~JackVirtualMidiLibrary() override;

    // A JACK server answers.
    bool isBusInstalled() override;

protected:
    std::shared_ptr<Port> createPort(const std::string& firstName, const std::string& secondName,
                                     int& code) override;

private:
    JackMidiSystem& system_;
};

} // namespace Platform
