#pragma once

#include "platform/MidiSystem.h"
#include "platform/linux/SystemMidiChoice.h"

#include <memory>
#include <string>
#include <vector>

namespace Cli {

// The options of the commands that talk to the system's MIDI ports.
struct PortOptions {
    std::string port; // empty: a port of our own that others connect to
    Platform::SystemMidiChoice choice = Platform::SystemMidiChoice::kAuto;
};

// Takes --port NAME and --midi jack|alsa|auto (and --help) out of the arguments; the others stay
// in rest, in order. -1 when ready, else the exit status (usage or the problem printed).
int takePortOptions(int argc, char** argv, const char* usage, PortOptions& options,
                    std::vector<const char*>& rest);

// One open MIDI port of the chosen backend: the named system port (its name as `corvane ports`
// lists it, its other name, or its id), or, without a name, a port of our own called
// "<clientName>:<ownPort>" for other programs to connect to. The system lives as long as the
// port.
class SystemPort {
public:
    // False, with the reason on standard error, when the port cannot be opened.
    bool openOutput(const PortOptions& options, const std::string& clientName,
                    const std::string& ownPort);
    bool openInput(const PortOptions& options, const std::string& clientName,
                   const std::string& ownPort, Platform::MidiInputCallback& callback);

    Platform::MidiOutputPort& output() { return *output_; }
    // What the port is called, for log lines.
    const std::string& description() const { return description_; }

private:
    // The system's port of that name and direction; empty id when there is none (reported).
    Platform::MidiPortInfo find(const std::string& name, bool isInput);
    bool createSystem(const PortOptions& options, const std::string& clientName);

    std::unique_ptr<Platform::MidiSystem> system_;
    std::unique_ptr<Platform::MidiOutputPort> output_;
    std::unique_ptr<Platform::MidiInputPort> input_;
    std::string description_;
};

} // namespace Cli
