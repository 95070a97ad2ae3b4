#pragma once

#include "foundation/VString.h"
#include "foundation/VStringList.h"

#include <vector>

namespace Tr {

// One recognised command-line parameter with its arguments, taken out of the argument list.
struct CommandLineParameter {
    enum Id {
        // Output options (the first pass)
        kSilent,
        kNoSilent,
        kVerbose,
        kNoVerbose,
        kTimeDebug,
        kDebug,
        kNoDebug,
        // Everything else (the second pass)
        kClose,
        kNoShow,
        kMultiInstance,
        kSettings,
        kProject,
        kAddProject,
        kMidiIn,
        kMidiOut,
        kRescanMidi,
        kVirtualMidi,
        kVirtualMidiAtLeast,
        kCloseProject,
        kAssignInAlias,
        kAssignOutAlias,
        kDelInAlias,
        kDelOutAlias,
        kAddRoute,
        kDelRoute,
        kEnableRoute,
        kDisableRoute,
        kDelRouteIndex,
        kEnableRouteIndex,
        kDisableRouteIndex,
        kRouteTest,
        kAssignSerialAlias,
        kDelSerialAlias,
        kDelSerialDevice,
        kInstall,
        kUninstall,
        kNoop,
    };

    Id id;
    Vorn::VString written;                // the parameter as on the command line
    std::vector<Vorn::VString> arguments; // complete when error is empty
    int number = 0;                       // the argument of a number parameter
    Vorn::VString error;                  // the argument error to log instead of the effect
};

// Which parameters a pass takes: the output options first, then (after the window options) all
// others.
enum class CommandLinePass { kOutput, kOther };

// A word is a parameter when it starts with "-" or "--" followed by a name; the name is compared
// ignoring case. A word starting with "/" is a path, never a parameter.
// Takes the parameters of the pass, with their arguments, out of arguments from index `from`
// on, in order; what is left is for the other pass or unknown. A parameter's arguments are the
// words that follow it, whatever they look like ("-noop" names no device); a missing or
// non-numeric argument gives the parameter its error text.
std::vector<CommandLineParameter> takeCommandLineParameters(Vorn::VStringList& arguments,
                                                            CommandLinePass pass, int from = 0);

} // namespace Tr
