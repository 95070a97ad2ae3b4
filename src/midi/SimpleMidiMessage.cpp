/*
 * Matches incoming MIDI events against one configured message type and builds that type's outgoing
 * bytes, describes it in text and reads and writes it as XML. Channel, value 1 and value 2 are
 * each a number or a variable, may take any value when incoming, and may set a variable. Types
 * that span several messages (14-bit controller, bank change, NRPN and RPN) keep their progress in
 * one atomic 64-bit word holding a packed State. matches() advances that word by compare-exchange.
 * set() and readElement() normalise the flags and then reset that state.
 */
#include "midi/SimpleMidiMessage.h"

#include "engine/TGlobalTranslateParams.h"
#include "engine/Variables.h"
#include "foundation/ErrorMessages.h"
#include "foundation/XmlElement.h"
#include "midi/MidiMessageType.h"
#include "midi/MidiVariables.h"
#include "platform/HotCode.h"

#include <algorithm>

namespace Tr {

using Info = MidiMessageTypeInfo;
using Vorn::VString;

namespace {

// Clearing these drops a half-received value but keeps a parameter selection.
constexpr uint32_t kDataBits = SimpleMidiMessage::kStateDataMsb | SimpleMidiMessage::kStateDataLsb;
// Clearing every state bit also drops the parameter selection.
constexpr uint32_t kAllStateBits = SimpleMidiMessage::kStateMask;

// Type value of a field child written in the extended form; readElement compares it without regard
// to case.
constexpr const char* kNewVersionRequired = "New Version Required";

void reportTo(Vorn::ErrorMessageCallback* errors, int level, const VString& text) {
    if (errors)
        errors->message(level, text);
}

// Largest value two 7-bit data bytes carry: 127 × 128 + 127.
constexpr int kMax14 = 16383;

// A value in a data byte: held to 0-127, so it never becomes a status byte.
int dataByte(int value) {
    return std::clamp(value, 0, 127);
}

bool isValidVariable(int index) {
    return index >= 0 && index < kVariableIndexCount;
}

// One field of a message (channel, value 1 or value 2) as normalise sees it.
struct FieldRule {
    // The flag that lets the field take any value.
    uint32_t anyFlag;
    // The flag that stores the field's value into variable.
    uint32_t setVarFlag;
    int variable;                // the variable to set from the field
    VString anyOutgoing;         // said when an outgoing action asks for any value
    const char* setVarOutgoing;  // said when an outgoing action asks to set a variable
    const char* variableMissing; // said when the variable to set is not a valid one
};

// Drops the flags the field cannot have, saying why; a field taking any value keeps none.
void normaliseField(const FieldRule& rule, bool incoming, uint32_t& flags, VarOrNumber& field,
                    Vorn::ErrorMessageCallback* errors) {
    // An outgoing action must send a definite value, so the any flag goes and the field keeps its
    // given number or variable.
    if (!incoming && (flags & rule.anyFlag) != 0) {
        reportTo(errors, Vorn::kLevelInfo, rule.anyOutgoing);
        flags &= ~rule.anyFlag;
    }
    if (!incoming && (flags & rule.setVarFlag) != 0) {
        reportTo(errors, Vorn::kLevelInfo, rule.setVarOutgoing);
        flags &= ~rule.setVarFlag;
    }
    // Holds in both directions: readElement can leave -1 here, and the flag is then dropped with a
    // warning.
    if ((flags & rule.setVarFlag) != 0 && !isValidVariable(rule.variable)) {
        flags &= ~rule.setVarFlag;
        reportTo(errors, Vorn::kLevelWarning, rule.variableMissing);
    }
    // Only an incoming field can still carry the any flag here; its given value is cleared so that
    // nothing stale is kept.
    if ((flags & rule.anyFlag) != 0)
        field = VarOrNumber();
}

// The text of a given value in descriptions: "60 (0x3C)" or the variable's name.
VString givenText(const VarOrNumber& given) {
    if (given.isVariable)
        return variableName(given.value);
    return VString::format("%d (0x%02X)", given.value, static_cast<unsigned>(given.value));
}

// The number-or-variable of a "Channel", "Value1" or "Value2" element: "num" (optional sign,
// decimal or "0x" hexadecimal, wholly used), else "var" (a two-character variable name).
bool readGiven(const Vorn::XmlElement& element, VarOrNumber& given) {
    // A num that parses wins even when var is present; a num that fails to parse falls through to
    // var.
    if (element.hasAttribute("num")) {
        const VString number = element.attribute("num");
        int32_t value = 0;
        if (!number.isEmpty() && parseInteger(number, 0, value) == number.length()) {
            given = VarOrNumber::number(value);
            return true;
        }
    }
    if (element.hasAttribute("var")) {
        const VString name = element.attribute("var");
        const int index = variableIndexAt(name, 0);
        // The length check rejects a valid name followed by more text.
        if (name.length() == 2 && index >= 0) {
            given = VarOrNumber::variable(index);
            return true;
        }
    }
    return false;
}

// One of the three configurable fields of a message being loaded.
struct Field {
    const char* elementName;
    // These point into the message being loaded, so the loop in readElement writes each field in
    // place.
    VarOrNumber* given;
    int* variable;
    uint32_t any;
    uint32_t setVar;
};

// The numbers a field can carry for a type (channel, value 1, value 2), as the message is sent.
struct ValueRange {
    // Both bounds are inclusive.
    int low;
    int high;
};

// field 0 is the channel, 1 value 1 and 2 value 2. A bipolar pitch bend spans -8192 to 8191, the
// 14-bit word shifted so that its centre is 0. A quarter frame carries 0-7 and 0-15, its byte's
// two halves.
ValueRange rangeOf(int type, int field, bool unipolar) {
    if (field == 0)
        return {0, 15};
    if (field == 1) {
        switch (type) {
        case kMidiPitchBend:
            return unipolar ? ValueRange{0, kMax14} : ValueRange{-8192, kMax14 - 8192};
        case kMidiMTCQuarterFrame:
            return {0, 7};
        case kMidiSongPosition:
        case kMidiBankChange:
        case kMidiNRPN14:
        case kMidiRPN14:
            return {0, kMax14};
        default:
            return {0, 127};
        }
    }
    switch (type) {
    case kMidiMTCQuarterFrame:
        return {0, 15};
    case kMidiControlChange14:
        return {0, kMax14};
    default:
        return {0, 127};
    }
}

} // namespace

// All progress fits one 64-bit word so that a single atomic can replace it at once. Only bits
// 16-19 of bits survive, stored in the lowest byte, and every other field keeps its low 8 bits.
uint64_t SimpleMidiMessage::State::pack() const {
    return uint64_t(bits >> 16 & 0xF) | uint64_t(lastValue1 & 0xFF) << 8 |
           uint64_t(dataMsb & 0xFF) << 16 | uint64_t(dataLsb & 0xFF) << 24 |
           uint64_t(lastChannel & 0xFF) << 32 | uint64_t(paramMsb & 0xFF) << 40 |
           uint64_t(paramLsb & 0xFF) << 48;
}

// The inverse of pack: the low four bits return to bits 16-19, and all other bits of bits come
// back zero.
SimpleMidiMessage::State SimpleMidiMessage::State::unpack(uint64_t word) {
    State state;
    state.bits = static_cast<uint32_t>(word & 0xF) << 16;
    state.lastValue1 = static_cast<int>(word >> 8 & 0xFF);
    state.dataMsb = static_cast<int>(word >> 16 & 0xFF);
    state.dataLsb = static_cast<int>(word >> 24 & 0xFF);
    state.lastChannel = static_cast<int>(word >> 32 & 0xFF);
    state.paramMsb = static_cast<int>(word >> 40 & 0xFF);
    state.paramLsb = static_cast<int>(word >> 48 & 0xFF);
    return state;
}

// The atomic cannot be copied, so its word is loaded; the copy takes over the other's matching
// progress too.
SimpleMidiMessage::SimpleMidiMessage(const SimpleMidiMessage& other)
    : type_(other.type_), channel_(other.channel_), value1_(other.value1_), value2_(other.value2_),
      channelVar_(other.channelVar_), value1Var_(other.value1Var_), value2Var_(other.value2Var_),
      flags_(other.flags_), paramMsb_(other.paramMsb_), paramLsb_(other.paramLsb_),
      state_(other.state_.load(std::memory_order_acquire)) {}

SimpleMidiMessage& SimpleMidiMessage::operator=(const SimpleMidiMessage& other) {
    if (this == &other)
        return *this;
    type_ = other.type_;
    channel_ = other.channel_;
    value1_ = other.value1_;
    value2_ = other.value2_;
    channelVar_ = other.channelVar_;
    value1Var_ = other.value1Var_;
    value2Var_ = other.value2Var_;
    flags_ = other.flags_;
    paramMsb_ = other.paramMsb_;
    paramLsb_ = other.paramLsb_;
    state_.store(other.state_.load(std::memory_order_acquire), std::memory_order_release);
    return *this;
}

// The parameter numbers start as configured: advanceParameter compares incoming selections with
// them, and with kParamAny it overwrites them.
void SimpleMidiMessage::resetState() {
    State state;
    state.paramMsb = paramMsb_;
    state.paramLsb = paramLsb_;
    state_.store(state.pack(), std::memory_order_release);
}

// The live state bits are OR-ed onto the configuration flags.
uint32_t SimpleMidiMessage::flagsWithState() const {
    return flags_ | State::unpack(state_.load(std::memory_order_acquire)).bits;
}

// With kParamAny this follows the last incoming selection, otherwise it stays the configured
// number.
int SimpleMidiMessage::selectedParamMsb() const {
    return State::unpack(state_.load(std::memory_order_acquire)).paramMsb;
}

int SimpleMidiMessage::selectedParamLsb() const {
    return State::unpack(state_.load(std::memory_order_acquire)).paramLsb;
}

// Fields the type lacks are cleared and lose their variable (-1). An outgoing action keeps only
// the flags in kOutgoingMask. normalise then runs silently, and the state restarts.
void SimpleMidiMessage::set(int type, VarOrNumber channel, VarOrNumber value1, VarOrNumber value2,
                            int paramMsb, int paramLsb, uint32_t flags, int channelVar,
                            int value1Var, int value2Var, bool incoming) {
    type_ = type;
    channel_ = Info::hasChannel(type) ? channel : VarOrNumber();
    channelVar_ = Info::hasChannel(type) ? channelVar : -1;
    value1_ = Info::hasValue1(type) ? value1 : VarOrNumber();
    value1Var_ = Info::hasValue1(type) ? value1Var : -1;
    value2_ = Info::hasValue2(type) ? value2 : VarOrNumber();
    value2Var_ = Info::hasValue2(type) ? value2Var : -1;
    // Parameter numbers go into data bytes, so they are held to 0-127.
    paramMsb_ = Info::hasParameter(type) ? dataByte(paramMsb) : 0;
    paramLsb_ = Info::hasParameter(type) ? dataByte(paramLsb) : 0;
    flags_ = (incoming ? flags : flags & kOutgoingMask) & kConfigurationMask;
    normalise(incoming, nullptr);
    resetState();
}

// Only fields the type has are checked, so flags for absent fields stay as given.
void SimpleMidiMessage::normalise(bool incoming, Vorn::ErrorMessageCallback* errors) {
    if (Info::hasChannel(type_))
        normaliseField({kChannelAny, kChannelSetVar, channelVar_, "Cannot send to any channel.",
                        "Cannot set variable to channel in outgoing action",
                        "Variable to set channel is not given."},
                       incoming, flags_, channel_, errors);
    if (Info::hasValue1(type_))
        normaliseField(
            {kValue1Any, kValue1SetVar, value1Var_,
             VString::format("Cannot send and set a variable to %s.", Info::value1Name(type_)),
             "Cannot set variable to value 1 in outgoing action",
             "Variable to set to value1 is not specified."},
            incoming, flags_, value1_, errors);
    if (Info::hasValue2(type_))
        normaliseField(
            {kValue2Any, kValue2SetVar, value2Var_,
             VString::format("Cannot send and set a variable to %s.", Info::value2Name(type_)),
             "Cannot set variable to value 2 in outgoing action",
             "Variable to set to value 2 is not specified."},
            incoming, flags_, value2_, errors);
}

// Pairs controller k (0-31), the MSB, with controller k + 32, the LSB, completing when an LSB
// follows an MSB. For example, CC 7 = 100 then CC 39 = 5 give y = 100 × 128 + 5 = 12805. An MSB
// clears any held LSB, so an LSB sent first never completes a value.
bool SimpleMidiMessage::advanceControlChange14(State& state, const uint8_t* data, int /*length*/,
                                               const int32_t* locals,
                                               const TGlobalTranslateParams* globals, int& x,
                                               int& y) const {
    const int cc = data[1];
    const int channel = data[0] & 0x0F;
    bool isLsb = false;
    int controller = 0;
    // With any controller, 0-31 are MSBs, 32-63 LSBs, and any other controller breaks a pending
    // pair.
    if ((flags_ & kValue1Any) != 0) {
        if (cc <= 31) {
            controller = cc;
            state.bits &= ~kStateDataLsb;
        } else if (cc <= 63) {
            isLsb = true;
            controller = cc - 32;
        } else {
            state.bits &= ~kDataBits;
            return false;
        }
    } else {
        const int k = value1_.currentValue(locals, globals);
        // A fixed controller outside 0-31 cannot match at all and leaves the state untouched.
        if (k < 0 || k > 31)
            return false;
        if (cc == k) {
            controller = k;
            state.bits &= ~kStateDataLsb;
        } else if (cc == k + 32) {
            isLsb = true;
            controller = k;
        } else {
            state.bits &= ~kDataBits;
            return false;
        }
    }
    // With any channel or any controller, an LSB from another channel or controller than the held
    // MSB is ignored, and the held MSB stays for a later LSB that does match.
    if ((state.bits & kStateDataMsb) != 0 && isLsb) {
        if (((flags_ & kChannelAny) != 0 && channel != state.lastChannel) ||
            ((flags_ & kValue1Any) != 0 && controller != state.lastValue1))
            return false;
        x = controller;
        y = state.dataMsb << 7 | data[2];
        // Both halves are cleared, so the next value needs a fresh MSB.
        state.bits &= ~kDataBits;
        return true;
    }
    if (isLsb) {
        state.dataLsb = data[2];
        state.bits |= kStateDataLsb;
    } else {
        state.dataMsb = data[2];
        state.bits |= kStateDataMsb;
    }
    // Remembered so that the LSB can be checked against the MSB's channel and controller.
    state.lastValue1 = controller;
    state.lastChannel = channel;
    return false;
}

// CC 0 holds the bank MSB and CC 32 the LSB; a program change then completes with the bank in x
// and the program in y. For example, CC 0 = 1, CC 32 = 2 and program 10 give x = 1 × 128 + 2 = 130
// and y = 10.
bool SimpleMidiMessage::advanceBankChange(State& state, const uint8_t* data, int length, int& x,
                                          int& y) const {
    const int channel = data[0] & 0x0F;
    if (length == 3) {
        const int cc = data[1];
        // Any other controller reaching here breaks a pending bank selection.
        if (cc != 0 && cc != 32) {
            state.bits &= ~kDataBits;
            return false;
        }
        const uint32_t otherHalf = cc == 0 ? kStateDataLsb : kStateDataMsb;
        // A half continues the selection only when the other half is already held, on the same
        // channel when the channel is any. Otherwise it starts over, so a second CC 0 replaces the
        // first.
        const bool continues = (state.bits & otherHalf) != 0 &&
                               ((flags_ & kChannelAny) == 0 || channel == state.lastChannel);
        if (!continues) {
            state.bits &= ~kDataBits;
            state.lastChannel = channel;
        }
        if (cc == 0) {
            state.dataMsb = data[2];
            state.bits |= kStateDataMsb;
        } else {
            state.dataLsb = data[2];
            state.bits |= kStateDataLsb;
        }
        return false;
    }
    // With any channel, a program change on another channel is ignored and leaves the selection
    // alone.
    if ((flags_ & kChannelAny) != 0 && channel != state.lastChannel)
        return false;
    // A program change without a bank MSB completes nothing.
    if ((state.bits & kStateDataMsb) == 0) {
        state.bits &= ~kDataBits;
        return false;
    }
    // The bank stays selected: later program changes on the channel match with it.
    x = state.dataMsb << 7 | state.dataLsb;
    // y is the program number.
    y = data[1];
    return true;
}

// NRPN types select with CC 99/98 and RPN types with 101/100; data comes on CC 6 (plus 38 for
// 14-bit), 96 for increment or 97 for decrement. A value completes after the MSB and LSB
// selections and then the data. For example, NRPN7 for parameter 1/2 with CC 99 = 1, CC 98 = 2, CC
// 6 = 64 gives x = 64. Which family applies rests on the NRPN types being numbered at or below
// kMidiNRPNDataDec.
bool SimpleMidiMessage::advanceParameter(State& state, const uint8_t* data, int /*length*/,
                                         int& x) const {
    const bool nrpn = type_ <= kMidiNRPNDataDec;
    const int msbController = nrpn ? 99 : 101;
    const int lsbController = msbController - 1;
    int dataController = 6;
    if (type_ == kMidiNRPNDataInc || type_ == kMidiRPNDataInc)
        dataController = 96;
    else if (type_ == kMidiNRPNDataDec || type_ == kMidiRPNDataDec)
        dataController = 97;
    const bool fourteenBit = type_ == kMidiNRPN14 || type_ == kMidiRPN14;
    const int cc = data[1];
    const int d = data[2];
    const int channel = data[0] & 0x0F;

    // With any parameter, every MSB selection becomes the one to follow.
    if ((flags_ & kParamAny) != 0 && cc == msbController)
        state.paramMsb = d;
    // Selecting the followed MSB again restarts from scratch, data included; the flag is set again
    // further down.
    if (cc == msbController && d == state.paramMsb)
        state.bits &= ~kAllStateBits;
    bool selected = (state.bits & kStateParamMsb) != 0;
    // With any channel, a message on another channel than the selection's drops the selection.
    if (selected && (flags_ & kChannelAny) != 0 && channel != state.lastChannel) {
        state.bits &= ~kAllStateBits;
        selected = false;
    }
    if (selected) {
        // The null parameter number (101/127, 100/127) ends the selection.
        if (cc == 101 && d == 127) {
            state.bits &= ~(kStateParamMsb | kDataBits);
            return false;
        }
        if (cc == 100 && d == 127) {
            state.bits &= ~(kStateParamLsb | kDataBits);
            return false;
        }
        // Any other MSB selection of either family, while selected, drops the selection, since a
        // matching one was handled above.
        if (cc == 99 || cc == 101)
            state.bits &= ~kAllStateBits;
    }
    if (cc == msbController && d == state.paramMsb) {
        state.lastChannel = channel;
        state.bits |= kStateParamMsb;
    } else if (selected) {
        // With any parameter, the LSB selection is adopted as well.
        if ((flags_ & kParamAny) != 0 && cc == lsbController)
            state.paramLsb = d;
        if (cc == lsbController && d == state.paramLsb) {
            state.bits |= kStateParamLsb;
        } else if ((state.bits & kStateParamLsb) != 0) {
            // Data counts only once both halves of the parameter are selected.
            if (cc == dataController) {
                state.dataMsb = d;
                state.bits |= kStateDataMsb;
            } else if (fourteenBit && cc == dataController + 32) {
                state.dataLsb = d;
                state.bits |= kStateDataLsb;
            }
        }
    }
    const uint32_t needed =
        fourteenBit ? kAllStateBits : kStateParamMsb | kStateParamLsb | kStateDataMsb;
    if ((state.bits & needed) != needed)
        return false;
    // For 14-bit types, CC 6 = 2 and CC 38 = 3 give 2 × 128 + 3 = 259.
    x = fourteenBit ? state.dataMsb << 7 | state.dataLsb : state.dataMsb;
    // The parameter stays selected, so further data entries match alone.
    state.bits &= ~kDataBits;
    return true;
}

// First checks length and status per type and takes x and y from the bytes, then the channel.
// Multi-message types then advance their shared state, and only a completed value goes on. Next
// come the fixed values. Only after every check has passed are variables stored and actual filled.
CORVANE_HOT bool SimpleMidiMessage::matches(const uint8_t* data, int length, int32_t* locals,
                                            TGlobalTranslateParams* globals, Values& actual) {
    if (!data || length <= 0)
        return false;
    const int b0 = data[0];
    const int b1 = length > 1 ? data[1] : 0;
    const int b2 = length > 2 ? data[2] : 0;
    const int high = b0 & 0xF0;
    int x = 0;
    int y = 0;
    switch (type_) {
    case kMidiNoteOff:
        // A note on with velocity 0 counts as a note off here, and the note on case below turns it
        // away.
        if (length != 3 || !(high == 0x80 || (high == 0x90 && b2 == 0)))
            return false;
        x = b1;
        y = b2;
        break;
    case kMidiNoteOn:
    case kMidiPolyphonicKeyPressure:
    case kMidiControlChange: {
        const int status = type_ == kMidiNoteOn ? 0x90 : type_ == kMidiControlChange ? 0xB0 : 0xA0;
        if (length != 3 || high != status || (type_ == kMidiNoteOn && b2 == 0))
            return false;
        x = b1;
        y = b2;
        break;
    }
    case kMidiProgramChange:
    case kMidiChannelPressure:
        if (length != 2 || high != (type_ == kMidiProgramChange ? 0xC0 : 0xD0))
            return false;
        x = b1;
        break;
    case kMidiPitchBend:
        if (length != 3 || high != 0xE0)
            return false;
        // LSB first; unless unipolar, the centre 8192 maps to 0, so b1 = 0, b2 = 64 give x = 0.
        x = (b1 | b2 << 7) - ((flags_ & kPitchUnipolar) != 0 ? 0 : 8192);
        break;
    case kMidiMTCQuarterFrame:
        if (length != 2 || b0 != 0xF1)
            return false;
        // The high nibble carries the frame type and the low nibble its value.
        x = b1 >> 4;
        y = b1 & 0x0F;
        break;
    case kMidiSongPosition:
        if (length != 3 || b0 != 0xF2)
            return false;
        x = b1 | b2 << 7;
        break;
    case kMidiSongSelect:
        if (length != 2 || b0 != 0xF3)
            return false;
        x = b1;
        break;
    case kMidiTuneRequest:
    case kMidiTimingClock:
    case kMidiStart:
    case kMidiContinue:
    case kMidiStop:
    case kMidiActiveSensing:
    case kMidiReset:
        if (length != 1 || b0 != Info::systemStatus(type_))
            return false;
        // System real-time messages carry no channel or values, and they set no variable.
        actual = Values();
        return true;
    case kMidiBankChange:
        // Controller and program change both pass here; advanceBankChange decides which
        // controllers count.
        if (!(length == 3 && high == 0xB0) && !(length == 2 && high == 0xC0))
            return false;
        break;
    case kMidiControlChange14:
    case kMidiNRPN7:
    case kMidiNRPN14:
    case kMidiNRPNDataInc:
    case kMidiNRPNDataDec:
    case kMidiRPN7:
    case kMidiRPN14:
    case kMidiRPNDataInc:
    case kMidiRPNDataDec:
        if (length != 3 || high != 0xB0)
            return false;
        break;
    default: // invalid types and system exclusive never match
        return false;
    }

    // The channel is checked before the state advances, so with a fixed channel other channels
    // never disturb a pending selection.
    const int channel = b0 & 0x0F;
    if (Info::hasChannel(type_) && (flags_ & kChannelAny) == 0 &&
        channel_.currentValue(locals, globals) != channel)
        return false;

    // Only the multi-message types listed above reach here with a type at or above
    // kMidiControlChange14.
    if (type_ >= kMidiControlChange14) {
        // Several threads may feed the same message: compute the next state from a snapshot
        // and publish it only if nobody changed the state meanwhile, else start over.
        uint64_t word = state_.load(std::memory_order_acquire);
        bool complete = false;
        for (;;) {
            State state = State::unpack(word);
            if (type_ == kMidiControlChange14)
                complete = advanceControlChange14(state, data, length, locals, globals, x, y);
            else if (type_ == kMidiBankChange)
                complete = advanceBankChange(state, data, length, x, y);
            else
                complete = advanceParameter(state, data, length, x);
            const uint64_t next = state.pack();
            // An unchanged word needs no write. On failure compare_exchange_weak reloads word, and
            // the next pass recomputes from that snapshot.
            if (next == word || state_.compare_exchange_weak(word, next, std::memory_order_acq_rel,
                                                             std::memory_order_acquire))
                break;
        }
        if (!complete)
            return false;
    }

    // For the 14-bit controller, value 1 was compared inside advanceControlChange14, and x holds
    // the incoming controller.
    if (Info::hasValue1(type_) && type_ != kMidiControlChange14 && (flags_ & kValue1Any) == 0 &&
        value1_.currentValue(locals, globals) != x)
        return false;
    if (Info::hasValue2(type_) && (flags_ & kValue2Any) == 0 &&
        value2_.currentValue(locals, globals) != y)
        return false;

    // Variables are stored only for a complete, fully matched event, so a rejected event changes
    // none.
    if (Info::hasChannel(type_) && (flags_ & kChannelSetVar) != 0)
        storeVariable(channelVar_, channel, locals, globals);
    if (Info::hasValue1(type_) && (flags_ & kValue1SetVar) != 0)
        storeVariable(value1Var_, x, locals, globals);
    if (Info::hasValue2(type_) && (flags_ & kValue2SetVar) != 0)
        storeVariable(value2Var_, y, locals, globals);
    actual.channel = channel;
    actual.value1 = x;
    actual.value2 = y;
    return true;
}

// Writes the message into out and returns its length, 0 for types that send nothing. The longest,
// a 14-bit parameter message, takes six controller messages, 18 bytes.
CORVANE_HOT int SimpleMidiMessage::build(uint8_t* out, const int32_t* locals,
                                         const TGlobalTranslateParams* globals,
                                         Values& actual) const {
    // The channel is masked rather than clamped: 17 is sent as channel 1.
    const int ch = Info::hasChannel(type_) ? channel_.currentValue(locals, globals) & 0x0F : 0;
    const int x = Info::hasValue1(type_) ? value1_.currentValue(locals, globals) : 0;
    const int y = Info::hasValue2(type_) ? value2_.currentValue(locals, globals) : 0;
    // Each value is held to its field's width as it is sent (and logged): a large or negative
    // value never spills into a status byte or a neighbouring field.
    actual.channel = ch;
    actual.value1 = x;
    actual.value2 = y;
    int n = 0;
    auto put = [out, &n](int byte) { out[n++] = static_cast<uint8_t>(byte); };
    auto controller = [&put, ch](int number, int value) {
        put(0xB0 | ch);
        put(number);
        put(value);
    };
    switch (type_) {
    case kMidiNoteOff:
    case kMidiNoteOn:
    case kMidiPolyphonicKeyPressure:
    case kMidiControlChange:
        actual.value1 = dataByte(x);
        actual.value2 = dataByte(y);
        // The type number gives the status nibble: type 1 gives 0x80, type 2 gives 0x90.
        put((0x70 + type_ * 0x10) | ch);
        put(actual.value1);
        put(actual.value2);
        break;
    case kMidiProgramChange:
    case kMidiChannelPressure:
        actual.value1 = dataByte(x);
        put((0x70 + type_ * 0x10) | ch);
        put(actual.value1);
        break;
    case kMidiPitchBend: {
        const bool unipolar = (flags_ & kPitchUnipolar) != 0;
        // Bipolar values are clamped to -8192 to 8191 and shifted into 0-16383, so -1 becomes 8191
        // and is sent as 0x7F then 0x3F.
        actual.value1 = unipolar ? std::clamp(x, 0, kMax14) : std::clamp(x, -8192, kMax14 - 8192);
        const int w = unipolar ? actual.value1 : actual.value1 + 8192;
        put(0xE0 | ch);
        put(w & 0x7F);
        put(w >> 7);
        break;
    }
    case kMidiMTCQuarterFrame:
        actual.value1 = std::clamp(x, 0, 7);
        actual.value2 = std::clamp(y, 0, 15);
        put(0xF1);
        // With value 1 = 3 and value 2 = 5 the byte is 0x35.
        put(actual.value1 << 4 | actual.value2);
        break;
    case kMidiSongPosition:
        actual.value1 = std::clamp(x, 0, kMax14);
        put(0xF2);
        put(actual.value1 & 0x7F);
        put(actual.value1 >> 7);
        break;
    case kMidiSongSelect:
        actual.value1 = dataByte(x);
        put(0xF3);
        put(actual.value1);
        break;
    case kMidiTuneRequest:
    case kMidiTimingClock:
    case kMidiStart:
    case kMidiContinue:
    case kMidiStop:
    case kMidiActiveSensing:
    case kMidiReset:
        put(Info::systemStatus(type_));
        break;
    case kMidiControlChange14:
        actual.value1 = dataByte(x);
        actual.value2 = std::clamp(y, 0, kMax14);
        // Value 1 = 7 and y = 12805 send CC 7 = 100 and CC 39 = 5. A controller above 95 sends its
        // LSB on 127.
        controller(actual.value1, actual.value2 >> 7);
        controller(dataByte(actual.value1 + 32), actual.value2 & 0x7F);
        break;
    case kMidiBankChange:
        actual.value1 = std::clamp(x, 0, kMax14);
        actual.value2 = dataByte(y);
        // Bank 130 sends CC 0 = 1 and CC 32 = 2 before the program change.
        controller(0, actual.value1 >> 7);
        controller(32, actual.value1 & 0x7F);
        put(0xC0 | ch);
        put(actual.value2);
        break;
    case kMidiNRPN7:
    case kMidiNRPN14:
    case kMidiNRPNDataInc:
    case kMidiNRPNDataDec:
    case kMidiRPN7:
    case kMidiRPN14:
    case kMidiRPNDataInc:
    case kMidiRPNDataDec: {
        const int msbController = type_ <= kMidiNRPNDataDec ? 99 : 101;
        controller(msbController, paramMsb_);
        controller(msbController - 1, paramLsb_);
        switch (type_) {
        case kMidiNRPN7:
        case kMidiRPN7:
            actual.value1 = dataByte(x);
            controller(6, actual.value1);
            break;
        case kMidiNRPN14:
        case kMidiRPN14:
            actual.value1 = std::clamp(x, 0, kMax14);
            controller(6, actual.value1 >> 7);
            controller(38, actual.value1 & 0x7F);
            break;
        case kMidiNRPNDataInc:
        case kMidiRPNDataInc:
            // Increment and decrement always send 0 as their data.
            controller(96, 0);
            break;
        default:
            controller(97, 0);
            break;
        }
        // Every parameter message ends by selecting the null parameter.
        controller(101, 127);
        controller(100, 127);
        break;
    }
    default: // invalid types and system exclusive send nothing
        break;
    }
    return n;
}

// With actual given, values that were any or variables show what was received or sent. A channel
// taking any value is shown 1-based, and a variable channel shows the raw and the 1-based number.
VString SimpleMidiMessage::describe(const Values* actual) const {
    VString text = Info::displayName(type_);
    if (Info::hasParameter(type_))
        text += VString::format(" with MSB=%d (0x%02X) LSB=%d (0x%02X)", paramMsb_, paramMsb_,
                                paramLsb_, paramLsb_);
    if (Info::hasChannel(type_)) {
        if ((flags_ & kChannelAny) != 0) {
            text += " on any channel";
            if (actual)
                text += VString::format("=%d", actual->channel + 1);
        } else if (channel_.isVariable) {
            text += VString::format(" on ch.'%s'", variableName(channel_.value).c_str());
            if (actual)
                text += VString::format("=%d (ch.%d)", actual->channel, actual->channel + 1);
        } else {
            // Wide: a stored channel can be any 32-bit number.
            text += VString::format(" on ch. %lld", static_cast<long long>(channel_.value) + 1);
        }
        if ((flags_ & kChannelSetVar) != 0)
            text += VString::format(" set '%s' to ch.", variableName(channelVar_).c_str());
    }
    if (Info::hasValue1(type_)) {
        const char* name = Info::value1Name(type_);
        if ((flags_ & kValue1Any) != 0)
            text += VString::format(" with any %s", name);
        else
            text += VString::format(" with %s:%s", name, givenText(value1_).c_str());
        if ((flags_ & kValue1SetVar) != 0)
            text +=
                VString::format(" %s '%s' to %s", (flags_ & kChannelSetVar) != 0 ? "and" : "set",
                                variableName(value1Var_).c_str(), name);
        if (actual && ((flags_ & kValue1Any) != 0 || value1_.isVariable))
            text += VString::format("=%d", actual->value1);
    }
    if (Info::hasValue2(type_)) {
        const char* name = Info::value2Name(type_);
        // The joining words follow which set-variable flags come before, so the text reads as one
        // phrase.
        const char* word = (flags_ & kValue1SetVar) != 0 ? "with" : "and";
        if ((flags_ & kValue2Any) != 0)
            text += VString::format(" %s any %s", word, name);
        else
            text += VString::format(" %s %s:%s", word, name, givenText(value2_).c_str());
        if ((flags_ & kValue2SetVar) != 0)
            text += VString::format(" %s '%s' to %s", (flags_ & kValue1SetVar) != 0 ? "and" : "set",
                                    variableName(value2Var_).c_str(), name);
        if (actual && ((flags_ & kValue2Any) != 0 || value2_.isVariable))
            text += VString::format("=%d", actual->value2);
    }
    return text;
}

// The normal form writes each field as a number, a variable, Any or SetVar. The extended form is
// used for the whole message once any field both sets a variable and must match a value.
void SimpleMidiMessage::writeElement(Vorn::XmlElement& simple) const {
    simple.setAttribute("Type", Info::key(type_));
    if (Info::hasParameter(type_)) {
        simple.setIntAttribute("MSB", paramMsb_);
        simple.setIntAttribute("LSB", paramLsb_);
    }
    if (type_ == kMidiPitchBend && (flags_ & kPitchUnipolar) != 0)
        simple.setAttribute("Representation", "unipolar");

    struct Written {
        const char* elementName;
        bool present;
        VarOrNumber given;
        int variable;
        uint32_t any;
        uint32_t setVar;
        bool hexNumber;
    };
    const Written fields[3] = {
        {"Channel", Info::hasChannel(type_), channel_, channelVar_, kChannelAny, kChannelSetVar,
         false},
        {"Value1", Info::hasValue1(type_), value1_, value1Var_, kValue1Any, kValue1SetVar, true},
        {"Value2", Info::hasValue2(type_), value2_, value2Var_, kValue2Any, kValue2SetVar, true},
    };
    // The extended form keeps "set a variable to a value that must match", which the normal
    // form cannot express.
    bool extended = false;
    for (const Written& field : fields) {
        if (field.present && (flags_ & field.setVar) != 0 && (flags_ & field.any) == 0)
            extended = true;
    }
    for (const Written& field : fields) {
        if (!field.present)
            continue;
        const bool any = (flags_ & field.any) != 0;
        const bool setVar = (flags_ & field.setVar) != 0;
        // The extended form leaves these fields out, and readElement reads a missing field as
        // taking any value.
        if (extended && any && !setVar)
            continue;
        auto child = std::make_unique<Vorn::XmlElement>(field.elementName);
        if (extended) {
            if (!any) {
                if (field.given.isVariable)
                    child->setAttribute("var", variableName(field.given.value));
                else
                    child->setAttribute("num", VString::fromInt(field.given.value));
            }
            if (setVar)
                child->setAttribute("setvar", variableName(field.variable));
            child->setAttribute("Type", kNewVersionRequired);
        } else if (any && !setVar) {
            // The normal form keeps a placeholder number beside Any.
            child->setAttribute("num", field.hexNumber ? "0x00" : "0");
            child->setAttribute("Type", "Any");
        } else if (any) {
            // In the normal form SetVar implies any value, so var names the variable to set.
            child->setAttribute("var", variableName(field.variable));
            child->setAttribute("Type", "SetVar");
        } else if (field.given.isVariable) {
            child->setAttribute("var", variableName(field.given.value));
        } else if (field.hexNumber) {
            // Values are written as two-digit hexadecimal and the channel as decimal; a negative
            // value prints all its 32 bits.
            child->setAttribute(
                "num", VString::format("0x%02X", static_cast<unsigned>(field.given.value)));
        } else {
            child->setAttribute("num", VString::fromInt(field.given.value));
        }
        simple.appendChild(std::move(child));
    }
}

// Builds into a local message, so *this changes only when loading succeeds. Loading fails only
// when a non-empty Type maps to 0; field problems are warnings.
bool SimpleMidiMessage::readElement(const Vorn::XmlElement& simple, bool incoming,
                                    Vorn::ErrorMessageCallback* errors) {
    const VString typeKey = simple.attribute("Type");
    const int type = Info::fromKey(typeKey.c_str());
    if (type == 0 && !typeKey.isEmpty()) {
        reportTo(errors, Vorn::kLevelError,
                 VString::format("invalid MIDI type: '%s'", typeKey.c_str()));
        return false;
    }
    SimpleMidiMessage loaded;
    loaded.type_ = type;
    if (Info::hasParameter(type)) {
        loaded.paramMsb_ = dataByte(simple.intAttribute("MSB", 0));
        loaded.paramLsb_ = dataByte(simple.intAttribute("LSB", 0));
    }
    if (type == kMidiPitchBend) {
        const VString representation = simple.attribute("Representation");
        // Compared without case; any other non-empty text warns and leaves the bend bipolar.
        if (representation.equals("unipolar", true))
            loaded.flags_ |= kPitchUnipolar;
        else if (!representation.isEmpty() && !representation.equals("bipolar", true))
            reportTo(
                errors, Vorn::kLevelWarning,
                VString::format("invalid pitch bend representation: '%s'", representation.c_str()));
    }
    const Field fields[3] = {
        {"Channel", &loaded.channel_, &loaded.channelVar_, kChannelAny, kChannelSetVar},
        {"Value1", &loaded.value1_, &loaded.value1Var_, kValue1Any, kValue1SetVar},
        {"Value2", &loaded.value2_, &loaded.value2Var_, kValue2Any, kValue2SetVar},
    };
    const bool present[3] = {Info::hasChannel(type), Info::hasValue1(type), Info::hasValue2(type)};
    for (int i = 0; i < 3; ++i) {
        if (!present[i])
            continue;
        const Field& field = fields[i];
        const Vorn::XmlElement* element = simple.child(field.elementName);
        // A missing element means any value with no variable to set.
        if (!element) {
            loaded.flags_ |= field.any;
            *field.variable = -1;
            continue;
        }
        VarOrNumber given;
        const bool parsed = readGiven(*element, given);
        const VString fieldType = element->attribute("Type");
        // In the extended form a value that parses must match, otherwise the field takes any
        // value. An invalid setvar name is dropped by normalise with a warning.
        if (fieldType.equals(kNewVersionRequired, true)) {
            if (parsed)
                *field.given = given;
            else
                loaded.flags_ |= field.any;
            const VString setVar = element->attribute("setvar");
            if (!setVar.isEmpty()) {
                loaded.flags_ |= field.setVar;
                *field.variable = variableIndexAt(setVar, 0);
            }
        } else if (fieldType.equals("Any", true)) {
            loaded.flags_ |= field.any;
            *field.variable = -1;
        } else if (fieldType.equals("SetVar", true)) {
            // A SetVar given by num only leaves -1, which normalise reports as a missing variable.
            loaded.flags_ |= field.any | field.setVar;
            *field.variable = parsed && given.isVariable ? given.value : -1;
        } else if (fieldType.isEmpty() || fieldType.equals("ByValue", true)) {
            // An unparsed value warns and leaves the field at its default.
            if (parsed)
                *field.given = given;
            else
                reportTo(errors, Vorn::kLevelWarning,
                         VString::format("invalid %s variable.", field.elementName));
        } else {
            reportTo(
                errors, Vorn::kLevelWarning,
                VString::format("invalid %s type: '%s'", field.elementName, fieldType.c_str()));
        }
    }
    // Kept as stored, so the file says the same after a save, but named: such a field never
    // matches, and is held to its width when sent.
    for (int i = 0; i < 3; ++i) {
        // Only literal numbers of present fields that must match are checked.
        const VarOrNumber& given = *fields[i].given;
        if (!present[i] || given.isVariable || (loaded.flags_ & fields[i].any) != 0)
            continue;
        const ValueRange range = rangeOf(type, i, (loaded.flags_ & kPitchUnipolar) != 0);
        if (given.value < range.low || given.value > range.high)
            reportTo(errors, Vorn::kLevelWarning,
                     VString::format("%s %d is out of range (%d to %d).", fields[i].elementName,
                                     given.value, range.low, range.high));
    }
    // With errors given, the flags normalise drops are reported, for example any value on an
    // outgoing action.
    loaded.normalise(incoming, errors);
    *this = loaded;
    // The assignment copied loaded's state; resetting seeds the parameter numbers and clears any
    // progress.
    resetState();
    return true;
}

} // namespace Tr
