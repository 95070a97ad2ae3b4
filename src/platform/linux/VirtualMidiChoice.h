#pragma once

#include "platform/MidiSystem.h"
#include "platform/VirtualMidiLibrary.h"

#include <memory>
#include <string>

namespace Platform {

// The virtual ports that go with the chosen system backend: ports of the JACK client over JACK,
// virtual sequencer ports over the ALSA sequencer; null (no virtual ports) without a backend.
// The system must outlive the library.
std::unique_ptr<VirtualMidiLibrary> createVirtualMidi(MidiSystem* system,
                                                      const std::string& clientName);

} // namespace Platform
