/*
 * Opens one MIDI port for the port commands. takePortOptions fills PortOptions from the arguments.
 * start records the request and creates a backend system when a named port is wanted, or when an
 * own port will live on JACK; open then makes the port. follow compares the backend's current
 * server connection with the one recorded at open, and after a change it retries open quietly at
 * most every 200 ms.
 */
#include "cli/SystemPort.h"

#include "cli/Commands.h"
#include "platform/linux/VirtualMidiPorts.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Cli {

int takePortOptions(int argc, char** argv, const char* usage, PortOptions& options,
                    std::vector<const char*>& rest) {
    return takeOptions(
        argc, argv, usage,
        {{"port",
          [&](const char* value) {
              // Kept as given; find checks it against the system's ports only when the port opens.
              options.port = value;
              return true;
          }},
         {"midi",
          [&](const char* value) {
              if (Platform::parseSystemMidiChoice(value, options.choice))
                  return true;
              std::fprintf(stderr, "corvane: --midi takes jack, alsa or auto, not '%s'\n", value);
              return false;
          }}},
        rest);
}

namespace {
// How often a port is tried again once the server is back (a named port may come later).
constexpr auto kRetryInterval = std::chrono::milliseconds(200);
} // namespace

bool SystemPort::createSystem(Platform::SystemMidiChoice choice, const std::string& clientName) {
    std::string logLine;
    // The log line is printed even when no system comes back, so the reason reaches standard
    // error.
    system_ = Platform::createSystemMidi(choice, clientName, logLine);
    std::fprintf(stderr, "%s\n", logLine.c_str());
    return system_ != nullptr;
}

// Needs system_, which start always creates for a named port.
Platform::MidiPortInfo SystemPort::find(const std::string& name, bool isInput, bool report) {
    const std::vector<Platform::MidiPortInfo> ports = system_->ports(isInput);
    auto same = [&](const std::string& text, bool ignoreCase) {
        return ignoreCase ? strcasecmp(text.c_str(), name.c_str()) == 0 : text == name;
    };
    // An exact name first, then one that differs in case only.
    for (const bool ignoreCase : {false, true})
        for (const Platform::MidiPortInfo& info : ports)
            if (same(info.name, ignoreCase) || same(info.secondaryId, ignoreCase) ||
                same(info.id, ignoreCase))
                return info;
    if (report)
        std::fprintf(stderr, "corvane: no MIDI %s port '%s' (see 'corvane ports')\n",
                     isInput ? "IN" : "OUT", name.c_str());
    // An empty id, which open treats as failure.
    return {};
}

bool SystemPort::open(bool report) {
    std::string error;
    Platform::MidiResult result;
    std::unique_ptr<Platform::MidiInputPort> input;
    std::unique_ptr<Platform::MidiOutputPort> output;
    if (options_.port.empty()) {
        // Set before opening so a failure message can name the port.
        description_ = clientName_ + ":" + ownPort_;
        // A system exists for an own port only on JACK; without one, the port is made through
        // RtMidi.
        if (system_)
            result = isInput_
                         ? Platform::openOwnMidiInput(*system_, ownPort_, *callback_, input, error)
                         : Platform::openOwnMidiOutput(*system_, ownPort_, output, error);
        else
            result = isInput_
                         ? Platform::openVirtualMidiInput(clientName_, ownPort_, *callback_, input,
                                                          error)
                         : Platform::openVirtualMidiOutput(clientName_, ownPort_, output, error);
    } else {
        const Platform::MidiPortInfo info = find(options_.port, isInput_, report);
        // find has already reported the missing port when asked to.
        if (info.id.empty())
            return false;
        result = isInput_ ? system_->openInput(info.id, *callback_, input, error)
                          : system_->openOutput(info.id, output, error);
        // The system's name for the port, not the text the user typed.
        description_ = info.name;
    }
    // On failure the previous input_ and output_ stay in place, so output() still returns the lost
    // port and follow() can retry.
    if (result != Platform::MidiResult::kOk) {
        if (report)
            std::fprintf(stderr, "corvane: cannot open MIDI %s '%s': %s\n", isInput_ ? "IN" : "OUT",
                         description_.c_str(), error.c_str());
        return false;
    }
    // the port it replaces went with the server that was lost
    if (input)
        input_ = std::move(input);
    if (output)
        output_ = std::move(output);
    // Without a system, connection_ stays kNoServer, so followsServer() is false and follow() does
    // nothing.
    if (system_)
        connection_ = Platform::serverConnection(*system_);
    ++opens_;
    return true;
}

bool SystemPort::start(const PortOptions& options, const std::string& clientName,
                       const std::string& ownPort, Platform::MidiInputCallback* callback) {
    options_ = options;
    clientName_ = clientName;
    ownPort_ = ownPort;
    callback_ = callback;
    // A null callback means an output port.
    isInput_ = callback != nullptr;
    // A named port uses the chosen backend; an own port uses JACK only when JACK was chosen, or
    // auto found a server answering; otherwise system_ stays null.
    if (!options.port.empty()) {
        if (!createSystem(options.choice, clientName))
            return false;
    } else if (options.choice == Platform::SystemMidiChoice::kJack ||
               (options.choice == Platform::SystemMidiChoice::kAuto &&
                Platform::jackServerAnswers())) {
        // an own port over JACK is one of a client that follows the server; over the ALSA
        // sequencer it is made through RtMidi
        if (!createSystem(Platform::SystemMidiChoice::kJack, clientName))
            return false;
    }
    return open(true);
}

bool SystemPort::openOutput(const PortOptions& options, const std::string& clientName,
                            const std::string& ownPort) {
    return start(options, clientName, ownPort, nullptr);
}

bool SystemPort::openInput(const PortOptions& options, const std::string& clientName,
                           const std::string& ownPort, Platform::MidiInputCallback& callback) {
    return start(options, clientName, ownPort, &callback);
}

bool SystemPort::follow() {
    if (!followsServer())
        return true;
    // A different value means the server went away or a new one took its place.
    const uint64_t now = Platform::serverConnection(*system_);
    if (now == connection_)
        return true;
    if (!serverGone_) {
        serverGone_ = true;
        std::fprintf(stderr, "corvane: the JACK server went away; waiting for it to come back\n");
    }
    const auto clock = std::chrono::steady_clock::now();
    // kNoServer means no server is answering; otherwise retries are spaced 200 ms apart.
    if (now == kNoServer || clock < nextTry_)
        return false;
    nextTry_ = clock + kRetryInterval;
    // A named port may not exist yet on a server that just came back; the quiet attempt fails and
    // is tried again later.
    if (!open(false))
        return false;
    // open() stored the new connection, so the next follow() returns true at once.
    serverGone_ = false;
    std::fprintf(stderr, "corvane: the JACK server is back; %s is open again\n",
                 description_.c_str());
    return true;
}

} // namespace Cli
