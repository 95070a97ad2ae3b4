/*
 * Implements convert. It loads a project and gathers what the save will not carry over, then saves
 * under a progress line while capturing the library's error reports. Afterwards it prints either
 * the save errors or the dropped items on standard error.
 */
#include "cli/Commands.h"
#include "cli/LoadedProject.h"
#include "cli/ProgressLine.h"
#include "foundation/ErrorMessages.h"

#include <cstdio>

namespace Cli {

namespace {

const char* const kUsage =
    "Usage: corvane convert PROJECT OUT\n"
    "\n"
    "Loads the project and saves it to OUT in the current file format. OUT is replaced\n"
    "only once the new file is complete. What the new file does not carry over (sections\n"
    "and keys that were not loaded, translators that are not saved) is listed, and the exit\n"
    "status is then 1, although OUT is written.\n";

} // namespace

int runConvert(int argc, char** argv) {
    char* args[2];
    if (const int status = parseArguments(argc, argv, 2, kUsage, args); status >= 0)
        return status;
    LoadedProject project;
    if (!project.loadReporting(args[0], stderr))
        return kExitFailure;
    // Taken before the save: it is the project as loaded that the user compares with.
    Vorn::VStringList dropped = project.file().notLoaded();
    for (const Vorn::VString& translator : project.file().translatorsSaveSkips())
        dropped.add(translator + " (no incoming action of a known type, no rules and no "
                                 "unparsed options: save leaves it out)");
    // What went wrong on the disk is reported on the way; it is printed once, with the rest.
    Vorn::ErrorMessageCollector errors;
    // Line output is silenced and the collector registered only around the save, so the reports
    // land in errors rather than on the terminal. Both are undone right after, in reverse order.
    Vorn::setLineOutput([](std::string_view) {});
    Vorn::addErrorCallback(&errors);
    // The lambda scopes the ProgressLine so that it ends before any collected message is printed.
    const bool saved = [&] {
        const ProgressLine progress("saving", args[1]);
        return project.file().saveToFile(Vorn::VString(args[1]), &errors);
    }();
    Vorn::removeErrorCallback(&errors);
    Vorn::setLineOutput({});
    if (!saved) {
        for (const Vorn::VString& line : errors.messages())
            std::fprintf(stderr, "corvane: %s: %s\n", args[1], line.c_str());
        return kExitFailure;
    }
    for (const Vorn::VString& item : dropped)
        std::fprintf(stderr, "corvane: not carried over: %s\n", item.c_str());
    // A successful save that dropped anything still gives status 1, as the usage text states.
    return dropped.isEmpty() ? kExitSuccess : kExitFailure;
}

} // namespace Cli
