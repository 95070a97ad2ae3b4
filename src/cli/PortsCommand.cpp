/*
 * Lists the MIDI ports of the chosen backend. It parses --midi, creates the MIDI system, and
 * prints the backend's log line to standard error. It then prints every input port and then every
 * output port to standard output, one per line. When no system can be created, the exit status is
 * failure.
 */
#include "cli/Commands.h"
#include "midi/MidiPortNames.h"
#include "platform/linux/SystemMidiChoice.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

namespace Cli {

namespace {

const char* const kUsage =
    "Usage: corvane ports [--midi jack|alsa|auto]\n"
    "\n"
    "Lists the system's MIDI ports, one a line: \"IN  NAME\" for a MIDI IN, \"OUT NAME\" for a\n"
    "MIDI OUT, followed by \" (OTHER NAME)\" where the port has another name. NAME is what a\n"
    "--port option accepts. --midi chooses the backend (default auto: JACK when a server\n"
    "answers, else the ALSA sequencer). Exit status 0, or 1 when no backend answers.\n";

// "--midi VALUE" or "--midi=VALUE" (also with one dash, any case); --help. -1 when ready.
int parsePortsArguments(int argc, char** argv, Platform::SystemMidiChoice& choice) {
    // Every argument must be help or a midi option; a later --midi overrides an earlier one, and
    // -1 means all arguments were taken.
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        // An argument without a leading dash gets no name and is refused below; "---midi" leaves
        // "-midi", which matches nothing.
        const char* name = arg[0] == '-' ? (arg[1] == '-' ? arg + 2 : arg + 1) : nullptr;
        if (name && strcasecmp(name, "help") == 0) {
            std::fputs(kUsage, stdout);
            return kExitSuccess;
        }
        const char* value = nullptr;
        // "--midi=alsa" gives "alsa"; a bare "--midi" as the last argument leaves value null and
        // is reported as unexpected.
        if (name && strncasecmp(name, "midi=", 5) == 0)
            value = name + 5;
        else if (name && strcasecmp(name, "midi") == 0 && i + 1 < argc)
            value = argv[++i];
        if (!value) {
            std::fprintf(stderr, "corvane: unexpected argument '%s'\n%s", arg, kUsage);
            return kExitUsage;
        }
        if (!Platform::parseSystemMidiChoice(value, choice)) {
            std::fprintf(stderr, "corvane: --midi takes jack, alsa or auto, not '%s'\n", value);
            return kExitUsage;
        }
    }
    return -1;
}

} // namespace

int runPorts(int argc, char** argv) {
    Platform::SystemMidiChoice choice = Platform::SystemMidiChoice::kAuto;
    if (const int status = parsePortsArguments(argc, argv, choice); status >= 0)
        return status;
    std::string logLine;
    std::unique_ptr<Platform::MidiSystem> system =
        Platform::createSystemMidi(choice, "Corvane ports", logLine, true);
    // Printed whether or not a system came back, so a failure still leaves its log line.
    std::fprintf(stderr, "%s\n", logLine.c_str());
    if (!system)
        return kExitFailure;
    // Inputs are listed before outputs.
    for (bool isInput : {true, false}) {
        for (const Platform::MidiPortInfo& info : system->ports(isInput)) {
            // the name the MIDI manager gives the port's entry
            const Vorn::VString name = Tr::removeNumberPrefix(Vorn::VString(info.name.c_str()));
            std::printf("%s%s", isInput ? "IN  " : "OUT ", name.c_str());
            // The other name is added only when present, giving for example "OUT NAME (OTHER
            // NAME)".
            if (!info.secondaryId.empty())
                std::printf(" (%s)", info.secondaryId.c_str());
            std::printf("\n");
        }
    }
    return kExitSuccess;
}

} // namespace Cli
