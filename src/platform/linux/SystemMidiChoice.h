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

// For a system that works through a server (JACK): a number that stays the same while one
// connection to a server lasts and changes with every new one, 0 while no server answers.
// Ports opened under one number went with that server; a command that follows the server opens
// them again under the next. Always 1 for a system without a server.
uint64_t serverConnection(MidiSystem& system);
// A port of the system's own client, named name, that other programs connect to; kFailed, with
// error set, for a system that has no such ports (the ALSA sequencer's own ports are made
// through RtMidi, see VirtualMidiPorts.h).
MidiResult openOwnMidiInput(MidiSystem& system, const std::string& name,
                            MidiInputCallback& callback, std::unique_ptr<MidiInputPort>& port,
                            std::string& error);
MidiResult openOwnMidiOutput(MidiSystem& system, const std::string& name,
                             std::unique_ptr<MidiOutputPort>& port, std::string& error);

} // namespace Platform
