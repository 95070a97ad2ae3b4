/*
 * Recognises command-line parameters from a table of names and pulls each one, with its argument
 * words, out of the argument list. find maps a word to its table entry. inPass divides the ids at
 * kNoDebug between the output pass and the other pass. argumentCount and missingText say how many
 * words each kind of parameter takes and what to report when too few follow it.
 * takeCommandLineParameters makes one pass over the list, removing each parameter's words before
 * it moves on.
 */
#include "project/CommandLineParameters.h"

#include <cstdint>

namespace Tr {
namespace {

using Vorn::VString;
using Id = CommandLineParameter::Id;

// What follows a parameter.
enum class Takes {
    kNothing,
    kFile,
    kMidiDevice,
    kNumber,
    kAlias,
    kAliasAndDevice,
    kTwoAliases,
    kDevice
};

struct Known {
    const char* name;
    Id id;
    Takes takes;
};

// Several names share one id, such as rescanmidi, reloadMIDI and refreshMIDI, or install and
// autostart. Mixed case in a name does not matter because the comparison ignores case.
const Known kKnown[] = {
    {"silent", Id::kSilent, Takes::kNothing},
    {"nosilent", Id::kNoSilent, Takes::kNothing},
    {"verbose", Id::kVerbose, Takes::kNothing},
    {"noverbose", Id::kNoVerbose, Takes::kNothing},
    {"timedebug", Id::kTimeDebug, Takes::kNothing},
    {"debug", Id::kDebug, Takes::kNothing},
    {"nodebug", Id::kNoDebug, Takes::kNothing},
    {"close", Id::kClose, Takes::kNothing},
    {"noshow", Id::kNoShow, Takes::kNothing},
    {"multiinstance", Id::kMultiInstance, Takes::kNothing},
    {"settings", Id::kSettings, Takes::kFile},
    {"project", Id::kProject, Takes::kFile},
    {"addproject", Id::kAddProject, Takes::kFile},
    {"midiin", Id::kMidiIn, Takes::kMidiDevice},
    {"midiout", Id::kMidiOut, Takes::kMidiDevice},
    {"rescanmidi", Id::kRescanMidi, Takes::kNothing},
    {"reloadMIDI", Id::kRescanMidi, Takes::kNothing},
    {"refreshMIDI", Id::kRescanMidi, Takes::kNothing},
    {"vmidi", Id::kVirtualMidi, Takes::kNumber},
    {"vmidiAtLeast", Id::kVirtualMidiAtLeast, Takes::kNumber},
    {"closeProject", Id::kCloseProject, Takes::kNothing},
    {"assignInAlias", Id::kAssignInAlias, Takes::kAliasAndDevice},
    {"assignOutAlias", Id::kAssignOutAlias, Takes::kAliasAndDevice},
    {"delInAlias", Id::kDelInAlias, Takes::kAlias},
    {"delOutAlias", Id::kDelOutAlias, Takes::kAlias},
    {"addRoute", Id::kAddRoute, Takes::kTwoAliases},
    {"delRoute", Id::kDelRoute, Takes::kTwoAliases},
    {"enableRoute", Id::kEnableRoute, Takes::kTwoAliases},
    {"disableRoute", Id::kDisableRoute, Takes::kTwoAliases},
    {"delRouteIndex", Id::kDelRouteIndex, Takes::kNumber},
    {"enableRouteIndex", Id::kEnableRouteIndex, Takes::kNumber},
    {"disableRouteIndex", Id::kDisableRouteIndex, Takes::kNumber},
    {"routeTest", Id::kRouteTest, Takes::kNothing},
    {"assignSerialPortAlias", Id::kAssignSerialAlias, Takes::kAliasAndDevice},
    {"assignSerialAlias", Id::kAssignSerialAlias, Takes::kAliasAndDevice},
    {"delSerialPortAlias", Id::kDelSerialAlias, Takes::kAlias},
    {"deleteSerialPortAlias", Id::kDelSerialAlias, Takes::kAlias},
    {"delSerialAlias", Id::kDelSerialAlias, Takes::kAlias},
    {"deleteSerialAlias", Id::kDelSerialAlias, Takes::kAlias},
    {"delSerialPortDevice", Id::kDelSerialDevice, Takes::kDevice},
    {"deleteSerialPortDevice", Id::kDelSerialDevice, Takes::kDevice},
    {"delSerialDevice", Id::kDelSerialDevice, Takes::kDevice},
    {"deleteSerialDevice", Id::kDelSerialDevice, Takes::kDevice},
    {"install", Id::kInstall, Takes::kNothing},
    {"autostart", Id::kInstall, Takes::kNothing},
    {"uninstall", Id::kUninstall, Takes::kNothing},
    {"noautostart", Id::kUninstall, Takes::kNothing},
    {"noop", Id::kNoop, Takes::kNothing},
};

const Known* find(const VString& word) {
    if (word.charAt(0) != '-')
        return nullptr;
    // One or two dashes are stripped, so -debug and --debug both give debug. A third dash stays in
    // the name, so ---debug matches nothing.
    const VString name = word.substring(word.charAt(1) == '-' ? 2 : 1);
    for (const Known& known : kKnown)
        if (name.equals(known.name, true))
            return &known;
    return nullptr;
}

// Ids up to kNoDebug belong to the output pass and all later ids to the other pass. For example,
// kVerbose is taken only in kOutput and kProject only in kOther. This depends on the order of the
// enum.
bool inPass(Id id, CommandLinePass pass) {
    return (id <= Id::kNoDebug) == (pass == CommandLinePass::kOutput);
}

// The number of argument words the parameter needs, and the error when they are missing.
int argumentCount(Takes takes) {
    switch (takes) {
    case Takes::kNothing:
        return 0;
    case Takes::kAliasAndDevice:
    case Takes::kTwoAliases:
        return 2;
    default:
        return 1;
    }
}

// have counts the argument words that were found. It only chooses between the two kAliasAndDevice
// texts: 0 means the alias is missing and 1 means the device is missing. kTwoAliases falls through
// to the default alias text.
const char* missingText(Takes takes, int have) {
    switch (takes) {
    case Takes::kFile:
        return "Parameter %s requires a filename argument.";
    case Takes::kMidiDevice:
        return "Parameter %s requires a MIDI device argument.";
    case Takes::kNumber:
        return "Parameter %s requires a number argument.";
    case Takes::kAliasAndDevice:
        return have == 0 ? "Parameter %s requires an alias argument."
                         : "Parameter %s requires a device argument.";
    case Takes::kDevice:
        return "Parameter %s requires a device argument.";
    default:
        return "Parameter %s requires an alias argument.";
    }
}

} // namespace

std::vector<CommandLineParameter> takeCommandLineParameters(Vorn::VStringList& arguments,
                                                            CommandLinePass pass, int from) {
    std::vector<CommandLineParameter> taken;
    // index is not advanced after a parameter is taken, because removeAt shifts the next word into
    // its place.
    for (int index = from; index < arguments.count();) {
        const Known* known = find(arguments.get(index));
        // Unknown words and parameters of the other pass stay in the list and are stepped over.
        if (!known || !inPass(known->id, pass)) {
            ++index;
            continue;
        }
        CommandLineParameter parameter{known->id, arguments.get(index), {}, 0, VString()};
        const int wanted = argumentCount(known->takes);
        int have = 0;
        // Arguments are taken greedily up to the end of the list, whatever they look like. For
        // example, -midiin -noop makes -noop the device, and both words are removed.
        while (have < wanted && index + 1 + have < arguments.count()) {
            parameter.arguments.push_back(arguments.get(index + 1 + have));
            ++have;
        }
        // With too few words the parameter still consumes the ones it found. For example,
        // -assignInAlias A at the end of the list gets the device error, and both words go.
        if (have < wanted) {
            parameter.error =
                VString::format(missingText(known->takes, have), parameter.written.c_str());
        } else if (known->takes == Takes::kNumber) {
            int64_t number = 0;
            const VString& text = parameter.arguments[0];
            // A number must parse and fit in int; otherwise the number error is set and number
            // stays 0. For example, 3000000000 is above INT32_MAX, so even if it parses it fails
            // the range check.
            if (!text.isEmpty() && text.parseInt64(0, -1, number) && number >= INT32_MIN &&
                number <= INT32_MAX)
                parameter.number = int(number);
            else
                parameter.error =
                    VString::format(missingText(Takes::kNumber, 0), parameter.written.c_str());
        }
        // The parameter and every argument word found for it are removed together, whether or not
        // an error was set.
        arguments.removeAt(index, 1 + have);
        taken.push_back(std::move(parameter));
    }
    return taken;
}

} // namespace Tr
