#pragma once

#include "platform/MidiSystem.h"

#include <memory>
#include <string>

namespace Platform {

// A MIDI port of this program's own on the ALSA sequencer that other programs connect to, as a
// player or a monitor offers one: a port of the client named clientName, made through RtMidi.
// (Over JACK the commands make theirs as ports of their own JACK client, which follows the
// server.) The port objects behave as the system's open ports do: sends from any thread, input
// delivered on the sequencer's thread.
MidiResult openVirtualMidiOutput(const std::string& clientName, const std::string& portName,
                                 std::unique_ptr<MidiOutputPort>& port, std::string& error);
MidiResult openVirtualMidiInput(const std::string& clientName, const std::string& portName,
                                MidiInputCallback& callback, std::unique_ptr<MidiInputPort>& port,
                                std::string& error);

} // namespace Platform
