#include "platform/linux/VirtualMidiChoice.h"

#if CORVANE_WITH_JACK
#include "platform/linux/JackMidiSystem.h"
#include "platform/linux/JackVirtualMidiLibrary.h"
#endif
#if CORVANE_WITH_ALSA
#include "platform/linux/AlsaSequencerMidiSystem.h"
#include "platform/linux/AlsaVirtualMidiLibrary.h"
#endif

namespace Platform {

std::unique_ptr<VirtualMidiLibrary>
createVirtualMidi([[maybe_unused]] MidiSystem* system,
                  [[maybe_unused]] const std::string& clientName) {
#if CORVANE_WITH_JACK
    if (auto* jack = dynamic_cast<JackMidiSystem*>(system))
        return std::make_unique<JackVirtualMidiLibrary>(*jack);
#endif
#if CORVANE_WITH_ALSA
    if (dynamic_cast<AlsaSequencerMidiSystem*>(system))
        return std::make_unique<AlsaVirtualMidiLibrary>(clientName);
#endif
    return nullptr;
}

} // namespace Platform
