/*
 * Builds the human-readable listing of a project, a preset or a single translator as entries
 * appended to a VStringList. projectToText writes the project header and then hands each preset to
 * presetLines. presetLines writes the preset header and port lists, then passes each translator to
 * translatorToText. presetToText and presetFileText reach the same translator text for one preset.
 * projectToText, presetToText and presetFileText take the preset lock shared before reading: the
 * handler's lock, or the preset's handler lock when it has one; presetLines and translatorToText
 * take no lock themselves. portListText turns stored port lists in the compact form into
 * comma-joined names and passes any other text through unchanged.
 */
#include "project/TTextExport.h"

#include "engine/ActionFields.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransAction.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "engine/TTransStepMath.h"
#include "foundation/VException.h"
#include "foundation/VRWLock.h"
#include "midi/MIDIAliasList.h"
#include "project/TProjectFile.h"

#include <string>

namespace Tr {

using Vorn::VString;
using Vorn::VStringList;

namespace {

// Separator entry written before each preset in the project listing.
constexpr const char* kRule =
    "_____________________________________________________________"; // 61 underscores

char box(bool on) {
    return on ? 'x' : ' ';
}

bool hasLineBreak(const VString& text) {
    return text.view().find_first_of("\r\n") != std::string_view::npos;
}

// A text that may span lines: on its label's line, or after it as one entry and an empty line.
void addBlock(VStringList& lines, const char* oneLineLabel, const char* blockLabel,
              const VString& text) {
    // Empty text adds nothing, not even its label.
    if (text.isEmpty())
        return;
    if (!hasLineBreak(text)) {
        lines.add(VString(oneLineLabel) + text);
        return;
    }
    // Multi-line text goes in as one entry after a label line of its own, so its line breaks stay
    // inside that entry. The empty entry after it separates it from the next label.
    lines.add(blockLabel);
    lines.add(text);
    lines.add(VString());
}

void addIfSet(VStringList& lines, const char* label, const VString& value) {
    if (!value.isEmpty())
        lines.add(VString(label) + value);
}

// The file name without folder and extension.
VString baseName(const VString& fileName) {
    std::string_view name = fileName.view();
    const size_t slash = name.find_last_of('/');
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A name with no slash or dot comes back unchanged. dot > 0 keeps a name whose only dot is its
    // first character, such as ".settings", whole instead of cutting it to nothing. For
    // "a/b/song.tr" the slash step leaves "song.tr" and this step leaves "song".
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return VString(name);
}

void presetLines(TTransList& preset, int index, VStringList& lines) {
    const std::string name(preset.displayName().view());
    // A negative index gives an unnumbered header, used for a preset listed on its own.
    if (index < 0)
        lines.add(VString::format("[%c] Preset: %s", box(preset.isActive()), name.c_str()));
    else
        lines.add(
            VString::format("[%c] Preset %d: %s", box(preset.isActive()), index, name.c_str()));
    addIfSet(lines, " Default MIDI IN ports:", portListText(preset.defaultInPorts()));
    addIfSet(lines, " Default MIDI OUT ports:", portListText(preset.defaultOutPorts()));
    // Slots holding no translator are skipped, but j is still passed as the translator's number,
    // so the numbers in the text can have gaps.
    for (int j = 0; j < preset.count(); ++j)
        if (const TTransMsg* translator = preset.get(j))
            translatorToText(*translator, j, index, lines);
    lines.add(VString());
}

} // namespace

VString portListText(const VString& stored) {
    // The compact form is the magic prefix, four hex digits of count, then that many text fields.
    // Text without the prefix, or whose count cannot be read (a negative result), is returned as
    // stored.
    const int magic = static_cast<int>(std::string_view(MIDIAliasList::kCompactMagic).size());
    if (stored.view().substr(0, magic) != MIDIAliasList::kCompactMagic)
        return stored;
    const int count = readHexDigits(stored, magic, 4);
    if (count < 0)
        return stored;
    VString text;
    int position = magic + 4;
    // readTextField returns how many characters it consumed, so position walks the fields in
    // order. A malformed field throws VException, and then the raw stored text is returned instead
    // of a partial name list.
    try {
        for (int i = 0; i < count; ++i) {
            VString name;
            position += readTextField(stored, position, name);
            if (i > 0)
                text += ", ";
            text += name;
        }
    } catch (const Vorn::VException&) {
        return stored;
    }
    return text;
}

void projectToText(TProjectFile& project, TPresetHandler& presets, VStringList& lines) {
    // Held for the whole listing, so no preset or translator changes between the project header
    // and the last preset.
    Vorn::ReadLockGuard guard(presets.presetLock());
    const TProjectProperties& properties = project.properties();
    lines.add(VString("Project: ") + baseName(properties.fileName));
    addIfSet(lines, " Author:   ", properties.author);
    addIfSet(lines, " Contact:  ", properties.authorContact);
    addIfSet(lines, " Website:  ", properties.authorWWW);
    addIfSet(lines, " Copyright:", properties.authorCopyright);
    addBlock(lines, " Comments: ", " Comments:", properties.comments);
    addBlock(lines, " AppleScript: ", " AppleScript:", properties.appleScript);
    addIfSet(lines, " Project MIDI IN ports:   ", portListText(presets.defaultInPorts()));
    addIfSet(lines, " Project MIDI OUT ports:  ", portListText(presets.defaultOutPorts()));
    for (int i = 0; i < presets.presetCount(); ++i) {
        lines.add(kRule);
        presetLines(*presets.preset(i), i, lines);
    }
}

void presetFileText(TTransList& preset, VStringList& lines) {
    auto write = [&] {
        lines.add(VString("--------------- Preset ") + preset.name());
        lines.add(VString());
        lines.add(VString());
        for (int j = 0; j < preset.count(); ++j) {
            // Each translator on its own list: no empty line ahead of its header.
            VStringList translator;
            if (const TTransMsg* each = preset.get(j))
                translatorToText(*each, j, -1, translator);
            lines.addAll(translator);
            // This empty entry is the only separator between translators, and it also ends the
            // text after the last one.
            lines.add(VString());
        }
    };
    // A preset not attached to a handler has no lock to take and is read directly. The lambda
    // keeps both branches writing the same text.
    if (preset.handler()) {
        Vorn::ReadLockGuard guard(preset.handler()->presetLock());
        write();
    } else {
        write();
    }
}

void presetToText(TTransList& preset, int index, VStringList& lines) {
    if (preset.handler()) {
        Vorn::ReadLockGuard guard(preset.handler()->presetLock());
        presetLines(preset, index, lines);
    } else {
        presetLines(preset, index, lines);
    }
}

void translatorToText(const TTransMsg& translator, int index, int presetIndex, VStringList& lines) {
    // An empty entry separates this translator from whatever the list already holds; an empty list
    // gets none.
    if (lines.count() > 0)
        lines.add(VString());
    VString name = translator.name();
    // An unnamed translator is titled by its incoming description, which then appears again on the
    // Incoming line.
    if (name.isEmpty())
        name = translator.getIncomingDescription();
    const std::string text(name.view());
    const char on = box(translator.isActive());
    // For example, translator 2 listed with presetIndex 1 is titled "Translator 1.2", and in a
    // preset file (presetIndex -1) it is "Translator 2".
    if (index < 0)
        lines.add(VString::format("[%c] Translator: %s", on, text.c_str()));
    else if (presetIndex < 0)
        lines.add(VString::format("[%c] Translator %d: %s", on, index, text.c_str()));
    else
        lines.add(
            VString::format("[%c] Translator %d.%d: %s", on, presetIndex, index, text.c_str()));
    addIfSet(lines, "Options: ", translator.getOptionsDescription(false, false));
    addIfSet(lines, "Incoming: ", translator.getIncomingDescription());
    // The rule listing sits between the incoming and outgoing lines, and only when the translator
    // has rules.
    if (translator.hasRules())
        translator.rules()->appendListing(lines, false);
    addIfSet(lines, "Outgoing: ", translator.getOutgoingDescription());
}

} // namespace Tr
