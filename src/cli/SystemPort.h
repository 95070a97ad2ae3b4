#pragma once

#include "platform/MidiSystem.h"
#include "platform/linux/SystemMidiChoice.h"

#include <chrono>
#include <cstdint>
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
// port. On JACK the port follows the server: follow() says when the server went away and opens
// the port again once a server of that name answers.
//
// Threads: one, the command's own; the input callback runs on the backend's thread.
class SystemPort {
public:
    // False, with the reason on standard error, when the port cannot be opened.
    bool openOutput(const PortOptions& options, const std::string& clientName,
                    const std::string& ownPort);
    bool openInput(const PortOptions& options, const std::string& clientName,
                   const std::string& ownPort, Platform::MidiInputCallback& callback);

    // Call it now and then (a few times a second at least). Says once on standard error that
    // the server went away, and once that the port is open again. True while the port is open.
    bool follow();
    // Whether a port lost with its server is opened again by follow(), rather than gone for good.
    bool followsServer() const { return system_ && connection_ != kNoServer; }
    // How many times the port was opened: the first open, then once for every return.
    int opens() const { return opens_; }

    // The open port; while the server is away, the one it took with it (sends fail).
    Platform::MidiOutputPort& output() { return *output_; }
    // What the port is called, for log lines.
    const std::string& description() const { return description_; }

private:
    static constexpr uint64_t kNoServer = 0;

    // callback null: an output.
    bool start(const PortOptions& options, const std::string& clientName,
               const std::string& ownPort, Platform::MidiInputCallback* callback);
    bool open(bool report);
    // The system's port of that name and direction; empty id when there is none (reported when
    // asked).
    Platform::MidiPortInfo find(const std::string& name, bool isInput, bool report);
    bool createSystem(Platform::SystemMidiChoice choice, const std::string& clientName);

    PortOptions options_;
    std::string clientName_;
    std::string ownPort_;
    bool isInput_ = false;
    Platform::MidiInputCallback* callback_ = nullptr;
    std::unique_ptr<Platform::MidiSystem> system_; // null: an own port made through RtMidi
    std::unique_ptr<Platform::MidiOutputPort> output_;
    std::unique_ptr<Platform::MidiInputPort> input_;
    std::string description_;
    uint64_t connection_ = kNoServer; // the server connection the port was opened under
    bool serverGone_ = false;         // said so; waiting for it to come back
    int opens_ = 0;
    std::chrono::steady_clock::time_point nextTry_{};
};

} // namespace Cli
