#pragma once

#include "platform/MidiSystem.h"
#include "platform/linux/SystemMidiChoice.h"

#include <memory>
#include <string>

namespace Platform {

// A MIDI port of this program's own that other programs connect to, as a player or a monitor
// offers one: on JACK the port "<client>:<port>", on the ALSA sequencer a port of the client
// named clientName. Made through RtMidi with the chosen backend (auto: JACK when a server
// answers, else the ALSA sequencer). The port objects behave as the system's open ports do:
// sends from any thread, input delivered on the backend's thread.
MidiResult openVirtualMidiOutput(SystemMidiChoice choice, const std::string& clientName,
                                 const std::string& portName, std::unique_ptr<MidiOutputPort>& port,
                                 std::string& error);
MidiResult openVirtualMidiInput(SystemMidiChoice choice, const std::string& clientName,
                                const std::string& portName, MidiInputCallback& callback,
                                std::unique_ptr<MidiInputPort>& port, std::string& error);

} // namespace Platform
