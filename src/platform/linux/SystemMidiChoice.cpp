#include "platform/linux/SystemMidiChoice.h"

#if CORVANE_WITH_JACK
#include "platform/linux/JackMidiSystem.h"
#include <jack/jack.h>
#endif
#if CORVANE_WITH_ALSA
#include "platform/linux/AlsaSequencerMidiSystem.h"
#endif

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

bool jackServerAnswers() {
#if CORVANE_WITH_JACK
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("corvane-probe", JackNoStartServer, &status);
    if (!probe)
        return false;
    jack_client_close(probe);
    return true;
#else
    return false;
#endif
}

std::unique_ptr<MidiSystem> createSystemMidi(SystemMidiChoice choice,
                                             [[maybe_unused]] const std::string& clientName,
                                             std::string& logLine, [[maybe_unused]] bool listOnly) {
#if CORVANE_WITH_JACK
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
            logLine = "System MIDI: no JACK server answers (" + system->connectFailure() +
                      "); waiting for one.";
            if (listOnly)
                return nullptr; // nothing to list, and nobody waits
            return system;
        }
    }
#else
    if (choice == SystemMidiChoice::kJack) {
        logLine = "No system MIDI ports: this build has no JACK backend.";
        return nullptr;
    }
#endif
#if CORVANE_WITH_ALSA
    if (AlsaSequencerMidiSystem::sequencerAnswers()) {
        logLine = "System MIDI: ALSA sequencer.";
        return std::make_unique<AlsaSequencerMidiSystem>(clientName);
    }
#else
    if (choice == SystemMidiChoice::kAlsa) {
        logLine = "No system MIDI ports: this build has no ALSA sequencer backend.";
        return nullptr;
    }
#endif
    logLine = choice == SystemMidiChoice::kAlsa
                  ? "No system MIDI ports: the ALSA sequencer does not answer."
                  : "No system MIDI ports: neither a JACK server nor the ALSA sequencer answers.";
    return nullptr;
}

uint64_t serverConnection([[maybe_unused]] MidiSystem& system) {
#if CORVANE_WITH_JACK
    if (auto* jack = dynamic_cast<JackMidiSystem*>(&system))
        return jack->isConnected() ? jack->connectionNumber() : 0;
#endif
    return 1;
}

MidiResult openOwnMidiInput([[maybe_unused]] MidiSystem& system,
                            [[maybe_unused]] const std::string& name,
                            [[maybe_unused]] MidiInputCallback& callback,
                            [[maybe_unused]] std::unique_ptr<MidiInputPort>& port,
                            std::string& error) {
#if CORVANE_WITH_JACK
    if (auto* jack = dynamic_cast<JackMidiSystem*>(&system))
        return jack->openOwnInput(name, callback, port, error);
#endif
    error = "this MIDI system makes no ports of its own";
    return MidiResult::kFailed;
}

MidiResult openOwnMidiOutput([[maybe_unused]] MidiSystem& system,
                             [[maybe_unused]] const std::string& name,
                             [[maybe_unused]] std::unique_ptr<MidiOutputPort>& port,
                             std::string& error) {
#if CORVANE_WITH_JACK
    if (auto* jack = dynamic_cast<JackMidiSystem*>(&system))
        return jack->openOwnOutput(name, port, error);
#endif
    error = "this MIDI system makes no ports of its own";
    return MidiResult::kFailed;
}

} // namespace Platform
