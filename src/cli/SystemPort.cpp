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

bool SystemPort::createSystem(const PortOptions& options, const std::string& clientName) {
    std::string logLine;
    system_ = Platform::createSystemMidi(options.choice, clientName, logLine);
    std::fprintf(stderr, "%s\n", logLine.c_str());
    return system_ != nullptr;
}

Platform::MidiPortInfo SystemPort::find(const std::string& name, bool isInput) {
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
    std::fprintf(stderr, "corvane: no MIDI %s port '%s' (see 'corvane ports')\n",
                 isInput ? "IN" : "OUT", name.c_str());
    return {};
}

bool SystemPort::openOutput(const PortOptions& options, const std::string& clientName,
                            const std::string& ownPort) {
    std::string error;
    Platform::MidiResult result;
    if (options.port.empty()) {
        result =
            Platform::openVirtualMidiOutput(options.choice, clientName, ownPort, output_, error);
        description_ = clientName + ":" + ownPort;
    } else {
        if (!createSystem(options, clientName))
            return false;
        const Platform::MidiPortInfo info = find(options.port, false);
        if (info.id.empty())
            return false;
        result = system_->openOutput(info.id, output_, error);
        description_ = info.name;
    }
    if (result != Platform::MidiResult::kOk) {
        std::fprintf(stderr, "corvane: cannot open MIDI OUT '%s': %s\n", description_.c_str(),
                     error.c_str());
        return false;
    }
    return true;
}

bool SystemPort::openInput(const PortOptions& options, const std::string& clientName,
                           const std::string& ownPort, Platform::MidiInputCallback& callback) {
    std::string error;
    Platform::MidiResult result;
    if (options.port.empty()) {
        result = Platform::openVirtualMidiInput(options.choice, clientName, ownPort, callback,
                                                input_, error);
        description_ = clientName + ":" + ownPort;
    } else {
        if (!createSystem(options, clientName))
            return false;
        const Platform::MidiPortInfo info = find(options.port, true);
        if (info.id.empty())
            return false;
        result = system_->openInput(info.id, callback, input_, error);
        description_ = info.name;
    }
    if (result != Platform::MidiResult::kOk) {
        std::fprintf(stderr, "corvane: cannot open MIDI IN '%s': %s\n", description_.c_str(),
                     error.c_str());
        return false;
    }
    return true;
}

} // namespace Cli
