#include "platform/linux/VirtualMidiChoice.h"

#include "platform/linux/AlsaSequencerMidiSystem.h"
#include "platform/linux/AlsaVirtualMidiLibrary.h"
#include "platform/linux/JackMidiSystem.h"
#include "platform/linux/JackVirtualMidiLibrary.h"

namespace Platform {

std::unique_ptr<VirtualMidiLibrary> createVirtualMidi(MidiSystem* system,
                                                      const std::string& clientName) {
    if (auto* jack = dynamic_cast<JackMidiSystem*>(system))
        return std::make_unique<JackVirtualMidiLibrary>(*jack);
    if (dynamic_cast<AlsaSequencerMidiSystem*>(system))
        return std::make_unique<AlsaVirtualMidiLibrary>(clientName);
    return nullptr;
}

} // namespace Platform
