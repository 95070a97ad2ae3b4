/*
 * Helpers shared by the MIDI tests. They convert between hex text and bytes, make
 * variable-or-number operands from two-letter names, collect reported errors, and build one fixed
 * translator that turns NoteOn into ControlChange through the variables pp, qq and rr.
 * noteToControlChange builds the two actions in NoteToControlChangeActions, turns each into text,
 * and builds the translator from those texts with the given options.
 */
#pragma once

#include "engine/TTransMsg.h"
#include "engine/VarOrNumber.h"
#include "engine/Variables.h"
#include "foundation/ErrorMessages.h"
#include "foundation/HexDigit.h"
#include "foundation/VString.h"
#include "midi/MIDIAlias.h"
#include "midi/MidiMessageType.h"
#include "midi/TTransMidiAction.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MidiTestSupport {

// Keeps every reported message as "<level>:<text>".
class RecordingErrors : public Vorn::ErrorMessageCallback {
public:
    void message(int level, const Vorn::VString& text) override {
        lines.push_back(std::to_string(level) + ":" + text.c_str());
    }
    std::vector<std::string> lines;
};

inline Tr::VarOrNumber num(int value) {
    return Tr::VarOrNumber::number(value);
}

inline Tr::VarOrNumber var(const char* name) {
    // Only the first two characters of name are read, and they choose the variable.
    return Tr::VarOrNumber::variable(Tr::variableIndex(name[0], name[1]));
}

inline int index(const char* name) {
    return Tr::variableIndex(name[0], name[1]);
}

inline std::string str(const Vorn::VString& text) {
    return std::string(text.view());
}

// "90 3C 40" as bytes.
inline std::vector<uint8_t> bytes(const char* hex) {
    std::vector<uint8_t> result;
    // high holds the first digit of a pair, or -1. Characters that are not hex digits are skipped,
    // and an unpaired last digit is dropped, so "90 3" gives only 0x90.
    int high = -1;
    for (const char* p = hex; *p; ++p) {
        const int digit = Vorn::hexDigitValue(*p);
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            result.push_back(static_cast<uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return result;
}

// Bytes as upper or lower hex pairs joined by single spaces, as toHexByte writes them; length 0
// gives an empty string.
inline std::string hex(const uint8_t* data, int length) {
    std::string result;
    for (int i = 0; i < length; ++i) {
        if (i > 0)
            result += ' ';
        result += Vorn::VString::toHexByte(data[i]).c_str();
    }
    return result;
}

// The actions of the tests' and benches' translator: NoteOn on any channel, note and velocity
// (into pp, qq, rr) -> ControlChange of the same numbers to output.
struct NoteToControlChangeActions {
    explicit NoteToControlChangeActions(Tr::MIDIAlias* output) {
        using Msg = Tr::SimpleMidiMessage;
        // The flags mark channel, note and velocity as any and as setting a variable, with pp, qq
        // and rr as their three targets.
        in.setSimple(Tr::kMidiNoteOn, num(0), num(0), num(0), 0, 0,
                     Msg::kChannelAny | Msg::kChannelSetVar | Msg::kValue1Any | Msg::kValue1SetVar |
                         Msg::kValue2Any | Msg::kValue2SetVar,
                     index("pp"), index("qq"), index("rr"));
        // The ControlChange takes its channel, controller and value from pp, qq and rr, and is
        // sent to output.
        out.setSimple(Tr::kMidiControlChange, var("pp"), var("qq"), var("rr"), 0, 0, 0, -1, -1, -1);
        out.ports().add(output);
    }

    Tr::TTransMidiAction in{true};
    Tr::TTransMidiAction out{false};
};

// That translator, with the given options.
inline Tr::TTransMsgPtr noteToControlChange(Tr::MIDIAlias* output, const char* options) {
    const NoteToControlChangeActions actions(output);
    Tr::TTransMsgPtr translator = Tr::makeTranslator();
    translator->build("note to cc", actions.in.toString(), actions.out.toString(), options,
                      nullptr);
    return translator;
}

} // namespace MidiTestSupport
