/*
 * Checks a loaded project for settings that load without complaint but misbehave. A Linter first
 * gathers, in lower case, the alias names of the MIDI IN and MIDI OUT default port lists of the
 * project and of every preset into two sets. Only then does it walk each translator of each
 * preset, passing its incoming and outgoing action to a check chosen by the action's dynamic type.
 * Every warning goes to the callback at level 1, prefixed with the current translator's label;
 * lintProject holds the preset lock shared for the whole walk.
 */
#include "project/ProjectLint.h"

#include "actions/TTransExecuteFileAction.h"
#include "engine/ExpandText.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "engine/TTransTimerAction.h"
#include "engine/Variables.h"
#include "foundation/ErrorMessages.h"
#include "foundation/TIniFile.h"
#include "foundation/VRWLock.h"
#include "foundation/VStringList.h"
#include "midi/MIDIAlias.h"
#include "midi/RawMidiMessage.h"
#include "midi/TTransMidiAction.h"

#include <cstdlib>
#include <set>
#include <string>

namespace Tr {

using Vorn::VString;

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// ASCII-only lower casing, so port names compare without regard to the case of A-Z; other bytes
// pass through unchanged.
std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// The alias names of a port list in its stored form ("MIDA", a count, length-prefixed names).
void addStoredPortNames(const VString& stored, std::set<std::string>& names) {
    // Layout: "MIDA", four hexadecimal digits giving the count, then the items from offset 8.
    // Shorter text or another prefix adds nothing.
    const std::string_view text = stored.view();
    if (text.size() < 8 || text.substr(0, 4) != "MIDA")
        return;
    // strtol in base 16 over the four digits: "MIDA0003..." gives 3; digits that do not parse give
    // 0, so no names are added.
    const int count =
        static_cast<int>(std::strtol(std::string(text.substr(4, 4)).c_str(), nullptr, 16));
    int position = 8;
    try {
        for (int i = 0; i < count; ++i) {
            VString name;
            // readItem returns how many characters the item took, which moves position on to the
            // next item.
            position += TIniFile::readItem(stored, position, name);
            names.insert(lowered(name.view()));
        }
    } catch (const std::exception&) {
        // A list cut short names what it could.
    }
}

class Linter {
public:
    Linter(TPresetHandler& project, Vorn::ErrorMessageCallback& messages)
        : project_(project), messages_(messages) {}

    void run() {
        // All default port lists are gathered before any translator is checked, so a port named by
        // any preset counts for translators in every preset.
        addStoredPortNames(project_.defaultInPorts(), inPorts_);
        addStoredPortNames(project_.defaultOutPorts(), outPorts_);
        for (int i = 0; i < project_.presetCount(); ++i) {
            addStoredPortNames(project_.preset(i)->defaultInPorts(), inPorts_);
            addStoredPortNames(project_.preset(i)->defaultOutPorts(), outPorts_);
        }
        for (int i = 0; i < project_.presetCount(); ++i) {
            const TTransList* preset = project_.preset(i);
            for (int n = 0; n < preset->count(); ++n) {
                const TTransMsg* translator = preset->get(n);
                // The label names the translator by its zero-based position in the preset; warn
                // puts it in front of every message until the next translator.
                label_ = VString::format(
                    "Preset '%s', Translator '# %d: %s': ", preset->displayName().c_str(), n,
                    translator->name().c_str());
                lintAction(translator->incoming(), "Incoming");
                lintAction(translator->outgoing(), "Outgoing");
            }
        }
    }

private:
    void warn(const VString& text) { messages_.message(1, label_ + text); }

    void lintAction(const TTransAction* action, const char* role) {
        // dynamic_cast of a null action gives null, so a missing action is skipped; action kinds
        // other than these three are not checked.
        if (const auto* midi = dynamic_cast<const TTransMidiAction*>(action)) {
            if (midi->raw())
                lintRaw(midi->raw()->text(), role, midi->isIncoming());
            lintPorts(*midi, role);
        } else if (const auto* timer = dynamic_cast<const TTransTimerAction*>(action)) {
            lintTimer(*timer, role);
        } else if (const auto* execute = dynamic_cast<const TTransExecuteFileAction*>(action)) {
            lintExecuteFile(*execute, role);
        }
    }

    void lintExecuteFile(const TTransExecuteFileAction& execute, const char* role) {
        if (execute.fileName().isEmpty()) {
            warn(VString::format("%s execute-file action has no file name: it never starts "
                                 "anything.",
                                 role));
            return;
        }
        Vorn::VStringList problems;
        // File name and parameters are expanded without a context only to collect problems; only
        // the first problem collected is reported.
        expandText(execute.fileName(), nullptr, nullptr, &problems);
        expandText(execute.params(), nullptr, nullptr, &problems);
        if (problems.count() > 0)
            warn(VString::format("%s execute-file action \"%s\": %s; it never starts anything.",
                                 role, execute.fileName().c_str(), problems.get(0).c_str()));
    }

    void lintRaw(const VString& text, const char* role, bool incoming) {
        const std::string_view digits = text.view();
        // Two digits make a byte: five digits get this one warning and nothing else. Empty text is
        // even and passes.
        if (digits.size() % 2 != 0) {
            warn(VString::format("%s raw MIDI text %s has an odd number of digits: it is never %s.",
                                 role, text.c_str(), incoming ? "matched" : "sent"));
            return;
        }
        for (size_t i = 0; i < digits.size(); i += 2) {
            const char first = digits[i];
            const char second = digits[i + 1];
            if (isHexDigit(first) && isHexDigit(second))
                continue;
            // A pair that is not two hexadecimal digits must be a variable, as variableIndex
            // decides; the first pair that is neither ends the check.
            if (variableIndex(first, second) < 0) {
                warn(VString::format("%s raw MIDI text %s: \"%c%c\" is neither a hexadecimal byte "
                                     "nor a variable: it is never %s.",
                                     role, text.c_str(), first, second,
                                     incoming ? "matched" : "sent"));
                return;
            }
            // A variable in the status position of a pattern takes any message of that length.
            if (i == 0 && incoming)
                warn(VString::format("%s raw MIDI text %s starts with the variable \"%c%c\" in "
                                     "place of a hexadecimal status byte: it matches any message "
                                     "of %zu bytes.",
                                     role, text.c_str(), first, second, digits.size() / 2));
        }
    }

    void lintPorts(const TTransMidiAction& midi, const char* role) {
        // MIDI IN actions are checked against the names from the In lists, MIDI OUT actions
        // against the Out lists.
        const std::set<std::string>& known = midi.isIncoming() ? inPorts_ : outPorts_;
        // A project that names no port of a direction leaves its ports to the actions.
        if (known.empty())
            return;
        for (const MIDIAlias* alias : midi.ports()) {
            // Null aliases are skipped; names compare lower-cased on both sides.
            if (!alias || known.count(lowered(alias->name().view())))
                continue;
            warn(VString::format("%s port \"%s\" is not among the %s ports the project or its "
                                 "presets name as default ports.",
                                 role, alias->name().c_str(),
                                 midi.isIncoming() ? "MIDI IN" : "MIDI OUT"));
        }
    }

    void lintTimer(const TTransTimerAction& timer, const char* role) {
        // Only an action that starts a timer has a delay, period and count to check.
        if (timer.timerMode() != TTransTimerAction::kStart)
            return;
        const struct {
            const char* name;
            const VarOrNumber& value;
        } fields[] = {{"initial delay", timer.initialDelay()},
                      {"period", timer.period()},
                      {"repeat count", timer.repeatCount()}};
        // A value held in a variable is known only at run time, so it is left out; a fixed value
        // below 0 is reported.
        for (const auto& field : fields)
            if (!field.value.isVariable && field.value.value < 0)
                warn(VString::format("%s timer \"%s\": the %s %d is out of range (0 or more).",
                                     role, timer.timerName().c_str(), field.name,
                                     field.value.value));
        const VarOrNumber& count = timer.repeatCount();
        // A variable count or any fixed count but exactly 1 counts as repeating: count 5 with
        // period 0 warns, count 1 with period 0 does not. A negative period on a repeating timer
        // gets this warning as well as the out-of-range one.
        const bool repeats = count.isVariable || count.value != 1;
        if (repeats && !timer.period().isVariable && timer.period().value <= 0)
            warn(VString::format("%s timer \"%s\" repeats with a period of %d ms: it fires as "
                                 "fast as the engine can run it.",
                                 role, timer.timerName().c_str(), timer.period().value));
    }

    TPresetHandler& project_;
    Vorn::ErrorMessageCallback& messages_;
    std::set<std::string> inPorts_;
    std::set<std::string> outPorts_;
    VString label_;
};

} // namespace

void lintProject(TPresetHandler& project, Vorn::ErrorMessageCallback& messages) {
    Vorn::ReadLockGuard guard(project.presetLock());
    Linter(project, messages).run();
}

} // namespace Tr
