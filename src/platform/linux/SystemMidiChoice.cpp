#include "platform/linux/SystemMidiChoice.h"

#include "platform/linux/AlsaSequencerMidiSystem.h"
#include "platform/linux/JackMidiSystem.h"

namespace Platform {

bool parseSystemMidiChoice(const std::string& text, SystemMidiChoice& choice) {
    if (text == "auto")
        choice = SystemMidiChoice::kAuto;
    else if (text == "jack")
        choice = SystemMidiChoice::kJack;
    else if (text == "alsa")
        choice = SystemMidiChoice::kAlsa;
    else
        return false;
    return true;
}

std::unique_ptr<MidiSystem> createSystemMidi(SystemMidiChoice choice, const std::string& clientName,
                                             std::string& logLine, bool listOnly) {
    if (choice != SystemMidiChoice::kAlsa) {
        // The engine's own client answers whether a server runs: a probe client of its own
        // would only add a client coming and going under every other one.
        JackMidiSystem::Options options;
        options.clientName = clientName;
        options.activate = !listOnly;
        auto system = std::make_unique<JackMidiSystem>(options);
        if (system->isConnected()) {
            logLine = "System MIDI: JACK, client \"" + system->clientName() + "\".";
            return system;
        }
        if (choice == SystemMidiChoice::kJack) {
            logLine = "System MIDI: no JACK server answers; waiting for one.";
            return system;
        }
    }
    if (AlsaSequencerMidiSystem::sequencerAnswers()) {
        logLine = "System MIDI: ALSA sequencer.";
        return std::make_unique<AlsaSequencerMidiSystem>(clientName);
    }
    logLine = choice == SystemMidiChoice::kAlsa
                  ? "No system MIDI ports: the ALSA sequencer does not answer."
                  : "No system MIDI ports: neither a JACK server nor the ALSA sequencer answers.";
    return nullptr;
}

} // namespace Platform
