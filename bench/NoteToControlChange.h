#pragma once

#include "midi/MIDIAlias.h"
#include "midi/MidiMessageType.h"
#include "midi/TTransMidiAction.h"

// The actions of the benches' translator: a Note On of any channel, note and velocity (kept in
// the variables 0, 1 and 2) becomes a Control Change of the same numbers, sent to target.
struct NoteToControlChange {
    explicit NoteToControlChange(Tr::MIDIAlias* target) {
        using Msg = Tr::SimpleMidiMessage;
        in.setSimple(Tr::kMidiNoteOn, Tr::VarOrNumber(), Tr::VarOrNumber(), Tr::VarOrNumber(), 0, 0,
                     Msg::kChannelAny | Msg::kChannelSetVar | Msg::kValue1Any | Msg::kValue1SetVar |
                         Msg::kValue2Any | Msg::kValue2SetVar,
                     0, 1, 2);
        out.setSimple(Tr::kMidiControlChange, Tr::VarOrNumber::variable(0),
                      Tr::VarOrNumber::variable(1), Tr::VarOrNumber::variable(2), 0, 0, 0, -1, -1,
                      -1);
        out.ports().add(target);
    }

    Tr::TTransMidiAction in{true};
    Tr::TTransMidiAction out{false};
};
