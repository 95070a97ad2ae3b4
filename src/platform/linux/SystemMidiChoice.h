#pragma once

#include "platform/MidiSystem.h"

#include <memory>
#include <string>

namespace Platform {

// Which backend serves the system's MIDI ports: the setting and the --midi option.
enum class SystemMidiChoice { kAuto, kJack, kAlsa };

// "auto", "jack" or "alsa"; false (choice untouched) for anything else.
bool parseSystemMidiChoice(const std::string& text, SystemMidiChoice& choice);

// True when a JACK server (JACK_DEFAULT_SERVER, else the default one) answers now; false in a
// build without JACK.
bool jackServerAnswers();

// The chosen backend with its client named clientName; auto takes JACK when a server answers,
// else the ALSA sequencer. Null when the choice has nothing to work with: the engine then runs
// without system ports. logLine tells which backend was taken, or why none.
// listOnly: the backend only lists its ports (a command that prints them and ends); null then
// where there is nothing to list.
std::unique_ptr<MidiSystem> createSystemMidi(SystemMidiChoice choice, const std::string& clientName,
                                             std::string& logLine, bool listOnly = false);

} // namespace Platform
