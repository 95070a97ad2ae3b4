/*
 * Entry point of the corvane tool: it answers --help and --version when given alone, prints the
 * usage to standard error when no command is given, and otherwise looks up the first argument in a
 * table of Cli command functions. The matching function gets only the arguments after the command
 * name; an unknown name is reported with the usage status.
 */
#include "cli/Commands.h"
#include "host/LibraryInfo.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const usage =
    "Usage: corvane [--help] [--version] COMMAND [ARGS...]\n"
    "\n"
    "Corvane translates incoming MIDI, keystrokes, timer ticks and serial data into\n"
    "outgoing actions, as a project's presets and translators say.\n"
    "\n"
    "Commands (each takes --help):\n"
    "  check PROJECT         load the project and print every loading message\n"
    "  export PROJECT        print the readable text of the project\n"
    "  convert PROJECT OUT   load the project and save it to OUT\n"
    "  run [PROJECT]         translate live between the project's MIDI ports\n"
    "  translate PROJECT INPUT.mid [-o OUTPUT.mid] [--tail MS]\n"
    "                        feed a MIDI file through the project on a virtual clock\n"
    "  play FILE.mid         send a MIDI file to a port in real time\n"
    "  monitor               print what arrives at a MIDI port\n"
    "  ports                 list the system's MIDI ports\n"
    "  learn                 print translator blocks for the MIDI messages that arrive\n"
    "\n"
    "Options:\n"
    "  --help      show this text and exit\n"
    "  --version   print the version and exit\n";

} // namespace

int main(int argc, char** argv) {
    // --version and --help are recognised only as the sole argument; "corvane --help x" is looked
    // up as a command and reported as unknown.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("corvane %s\n", Vorn::libraryVersion());
        return 0;
    }
    // Asked-for help goes to standard output with status 0; a bare invocation gets the usage on
    // standard error with the usage status.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc == 1) {
        std::fputs(usage, stderr);
        return Cli::kExitUsage;
    }
    // Looked up by exact, case-sensitive name in table order.
    const struct {
        const char* name;
        int (*run)(int argc, char** argv);
    } commands[] = {
        {"check", &Cli::runCheck},         {"export", &Cli::runExport},
        {"convert", &Cli::runConvert},     {"run", &Cli::runRun},
        {"translate", &Cli::runTranslate}, {"play", &Cli::runPlay},
        {"monitor", &Cli::runMonitor},     {"ports", &Cli::runPorts},
        {"learn", &Cli::runLearn},
    };
    for (const auto& command : commands)
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(argc - 2, argv + 2);
    std::fprintf(stderr, "corvane: unknown command '%s'; see 'corvane --help'\n", argv[1]);
    return Cli::kExitUsage;
}
