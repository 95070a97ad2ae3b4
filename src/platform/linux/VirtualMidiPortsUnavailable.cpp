#include "platform/linux/VirtualMidiPorts.h"

// A build without RtMidi has no ports of the program's own: commands name the system's port.
namespace Platform {

namespace {

constexpr const char* kUnavailable =
    "this build has no ports of its own (no RtMidi): name a port with --port";

} // namespace

MidiResult openVirtualMidiOutput(const std::string&, const std::string&,
                                 std::unique_ptr<MidiOutputPort>&, std::string& error) {
    error = kUnavailable;
    return MidiResult::kFailed;
}

MidiResult openVirtualMidiInput(const std::string&, const std::string&, MidiInputCallback&,
                                std::unique_ptr<MidiInputPort>&, std::string& error) {
    error = kUnavailable;
    return MidiResult::kFailed;
}

} // namespace Platform
