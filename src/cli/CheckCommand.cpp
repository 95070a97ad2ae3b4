/*
 * Implements the check command. It takes exactly one project path and loads the project with lint,
 * so the loading messages and the lint warnings go to standard output. It then prints the preset
 * and translator totals.
 */
#include "cli/Commands.h"
#include "cli/LoadedProject.h"
#include "engine/TTransList.h"

#include <cstdio>

namespace Cli {

namespace {

const char* const kUsage = "Usage: corvane check PROJECT\n"
                           "\n"
                           "Loads the project and prints every loading message, then warnings\n"
                           "for mistakes that load but misbehave (raw MIDI text that is not\n"
                           "hexadecimal, a repeating timer of 0 ms, ports the project names\n"
                           "nowhere else, values out of range), then a summary, all on standard\n"
                           "output. Exit status 0 when none is an error or a\n"
                           "warning, 1 otherwise.\n";

} // namespace

int runCheck(int argc, char** argv) {
    char* args[1];
    if (const int status = parseArguments(argc, argv, 1, kUsage, args); status >= 0)
        return status;
    LoadedProject project;
    // A file that cannot be loaded at all ends here with status 1 and no summary line; its reason
    // has gone to standard error.
    if (!project.loadReporting(args[0], stdout, true))
        return kExitFailure;
    int translators = 0;
    for (int i = 0; i < project.presets().presetCount(); ++i)
        translators += project.presets().preset(i)->count();
    std::fprintf(stdout, "%s: %d presets, %d translators\n", args[0],
                 project.presets().presetCount(), translators);
    // The status comes from the collected messages' ERROR and WARNING prefixes, not from the
    // counts.
    return project.hasProblems() ? kExitFailure : kExitSuccess;
}

} // namespace Cli
