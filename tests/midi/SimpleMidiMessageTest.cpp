/*
 * Tests how a simple MIDI message matches incoming bytes, builds outgoing bytes, describes itself,
 * writes and reads its XML element, and normalises odd input. Every case sets a message up through
 * install(), which passes Parts to set() with each empty variable name turned into -1. The
 * fixture's globals and locals hold the variables that matching fills and building reads. reset()
 * empties them and seeds ss and gb before each case, so captures from one case never show up in
 * the next. A message keeps its own runtime state between feed() calls, and the stream tests
 * depend on that.
 */
#include "midi/SimpleMidiMessage.h"

#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransEvent.h"
#include "foundation/XmlElement.h"
#include "midi/MidiMessageType.h"

#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

using namespace MidiTestSupport;
using Msg = Tr::SimpleMidiMessage;
using Tr::VarOrNumber;

// Each field is both unrestricted and stored: the message accepts any value there and writes what
// it saw into the variable named in Parts.
constexpr uint32_t kAnyCh = Msg::kChannelAny | Msg::kChannelSetVar;
constexpr uint32_t kAny1 = Msg::kValue1Any | Msg::kValue1SetVar;
constexpr uint32_t kAny2 = Msg::kValue2Any | Msg::kValue2SetVar;

// The parts of a simple message as the editor installs them.
struct Parts {
    // One of the Tr::kMidi… type constants; it decides which of the fields below are used at all.
    int type;
    VarOrNumber channel;
    VarOrNumber value1;
    VarOrNumber value2;
    // Bits from the Msg::k… flags; the kAny… shorthands above are the usual ones for captures.
    uint32_t flags;
    // Each name is the variable a SetVar flag stores into; the three names go through
    // indexOrNone() before set() sees them.
    const char* channelVar; // "" for none
    const char* value1Var;
    const char* value2Var;
    // The parameter number is used only by the RPN and NRPN types; every other type leaves both at
    // 0, and set() clears them there anyway.
    int paramMsb = 0;
    int paramLsb = 0;
};

// An empty name gives -1, which set() reads as no variable (InstallingFromPartsNormalises expects
// value2Var() to be -1 in that case); any other name goes through index().
int indexOrNone(const char* name) {
    return *name ? index(name) : -1;
}

// set() takes the parameter bytes before the flags, so the order here is not the order of the
// Parts fields.
void install(Msg& message, const Parts& parts, bool incoming) {
    message.set(parts.type, parts.channel, parts.value1, parts.value2, parts.paramMsb,
                parts.paramLsb, parts.flags, indexOrNone(parts.channelVar),
                indexOrNone(parts.value1Var), indexOrNone(parts.value2Var), incoming);
}

class SimpleMidiMessageTest : public ::testing::Test {
protected:
    // Runs the same reset() that each loop iteration calls, so a test without a loop also starts
    // from the seeded state.
    void SetUp() override { reset(); }

    // Clears globals and locals before seeding, so a capture left over from an earlier case cannot
    // satisfy a later expectation of 0.
    void reset() {
        globals.clearGlobalVariables();
        for (int32_t& local : locals)
            local = 0;
        // The "values given by variables" case depends on this seed: channel ss=2 accepts status
        // 0x92 and rejects 0x91, and note gb=60 accepts 0x3C.
        globals.setVariable(index("ss"), 2, locals);
        globals.setVariable(index("gb"), 60, locals);
    }

    // getVariable() receives the locals array as well, so one helper reads both local names (pp,
    // qq, rr) and global ones (ga, gb, z9).
    int32_t value(const char* name) { return globals.getVariable(index(name), locals); }

    // Only the match result is returned and the captured Values are thrown away. Whatever the
    // message keeps after a partial multi-message stream stays in the message itself.
    bool feed(Msg& message, const char* input) {
        const std::vector<uint8_t> data = bytes(input);
        Msg::Values actual;
        return message.matches(data.data(), static_cast<int>(data.size()), locals, &globals,
                               actual);
    }

    Tr::TGlobalTranslateParams globals;
    // Zero-initialised, so locals read as 0 until a capture or setVariable() writes them.
    int32_t locals[Tr::kLocalVariableCount] = {};
};

// captured lists variables and the values expected after the feed. They are checked even when the
// case does not match, so a mismatch must leave them untouched.
struct MatchCase {
    const char* what;
    Parts parts;
    const char* input;
    bool matches;
    std::initializer_list<std::pair<const char*, int>> captured;
};

TEST_F(SimpleMidiMessageTest, SingleMessagesMatchAndCapture) {
    using namespace Tr;
    // Notice how velocity is handled: 90 3C 00 fails against a Note On but matches a Note Off,
    // whose capture reads velocity 0. 90 3C 01 is never a Note Off.
    const MatchCase cases[] = {
        {"note on fixed",
         {kMidiNoteOn, num(0), num(60), num(100), 0, "", "", ""},
         "90 3C 64",
         true,
         {}},
        {"other velocity",
         {kMidiNoteOn, num(0), num(60), num(100), 0, "", "", ""},
         "90 3C 63",
         false,
         {}},
        {"other channel",
         {kMidiNoteOn, num(0), num(60), num(100), 0, "", "", ""},
         "91 3C 64",
         false,
         {}},
        {"velocity 0 is no note on",
         {kMidiNoteOn, num(0), num(0), num(0), kAny1 | kAny2, "", "pp", "qq"},
         "90 3C 00",
         false,
         {}},
        {"velocity 0 is a note off",
         {kMidiNoteOff, num(0), num(0), num(0), kAny1 | kAny2, "", "pp", "qq"},
         "90 3C 00",
         true,
         {{"pp", 60}, {"qq", 0}}},
        {"note off",
         {kMidiNoteOff, num(0), num(0), num(0), kAny1 | kAny2, "", "pp", "qq"},
         "80 3C 40",
         true,
         {{"pp", 60}, {"qq", 64}}},
        {"note on is no note off",
         {kMidiNoteOff, num(0), num(0), num(0), kAny1 | kAny2, "", "pp", "qq"},
         "90 3C 01",
         false,
         {}},
        {"capture into locals and globals",
         {kMidiNoteOn, num(0), num(0), num(0), kAnyCh | kAny1 | kAny2, "pp", "ga", "z9"},
         "93 3C 40",
         true,
         {{"pp", 3}, {"ga", 60}, {"z9", 64}}},
        {"set variable of a value that must match",
         {kMidiNoteOn, num(0), num(60), num(0), Msg::kValue1SetVar | Msg::kValue2Any, "", "rr", ""},
         "90 3C 7F",
         true,
         {{"rr", 60}}},
        {"set variable, value differs",
         {kMidiNoteOn, num(0), num(60), num(0), Msg::kValue1SetVar | Msg::kValue2Any, "", "rr", ""},
         "90 3D 7F",
         false,
         {{"rr", 0}}},
        {"values given by variables",
         {kMidiNoteOn, var("ss"), var("gb"), num(0), Msg::kValue2Any, "", "", ""},
         "92 3C 10",
         true,
         {}},
        {"channel variable differs",
         {kMidiNoteOn, var("ss"), var("gb"), num(0), Msg::kValue2Any, "", "", ""},
         "91 3C 10",
         false,
         {}},
        {"poly pressure",
         {kMidiPolyphonicKeyPressure, num(0), num(60), num(0), kAny2, "", "", "pp"},
         "A0 3C 11",
         true,
         {{"pp", 17}}},
        {"control change",
         {kMidiControlChange, num(15), num(7), num(0), kAny2, "", "", "pp"},
         "BF 07 64",
         true,
         {{"pp", 100}}},
        {"program change",
         {kMidiProgramChange, num(5), num(0), num(0), kAny1, "", "pp", ""},
         "C5 0A",
         true,
         {{"pp", 10}}},
        {"program change of 3 bytes",
         {kMidiProgramChange, num(5), num(0), num(0), kAny1, "", "pp", ""},
         "C5 0A 00",
         false,
         {}},
        {"channel pressure",
         {kMidiChannelPressure, num(0), num(0x22), num(0), 0, "", "", ""},
         "D0 22",
         true,
         {}},
        {"pitch bend centre",
         {kMidiPitchBend, num(0), num(0), num(0), kAny1, "", "pp", ""},
         "E0 00 40",
         true,
         {{"pp", 0}}},
        {"pitch bend bottom",
         {kMidiPitchBend, num(0), num(0), num(0), kAny1, "", "pp", ""},
         "E0 00 00",
         true,
         {{"pp", -8192}}},
        {"pitch bend unipolar",
         {kMidiPitchBend, num(0), num(0), num(0), kAny1 | Msg::kPitchUnipolar, "", "pp", ""},
         "E0 00 40",
         true,
         {{"pp", 8192}}},
        {"pitch bend fixed",
         {kMidiPitchBend, num(0), num(8191), num(0), 0, "", "", ""},
         "E0 7F 7F",
         true,
         {}},
        {"MTC quarter frame",
         {kMidiMTCQuarterFrame, num(0), num(0), num(0), kAny1 | kAny2, "", "pp", "qq"},
         "F1 3A",
         true,
         {{"pp", 3}, {"qq", 10}}},
        {"song position",
         {kMidiSongPosition, num(0), num(0), num(0), kAny1, "", "pp", ""},
         "F2 01 01",
         true,
         {{"pp", 129}}},
        {"song select",
         {kMidiSongSelect, num(0), num(5), num(0), 0, "", "", ""},
         "F3 05",
         true,
         {}},
        {"timing clock", {kMidiTimingClock, num(0), num(0), num(0), 0, "", "", ""}, "F8", true, {}},
        {"start", {kMidiStart, num(0), num(0), num(0), 0, "", "", ""}, "FA", true, {}},
        {"stop is no start", {kMidiStart, num(0), num(0), num(0), 0, "", "", ""}, "FC", false, {}},
        {"reset", {kMidiReset, num(0), num(0), num(0), 0, "", "", ""}, "FF", true, {}},
        {"active sensing",
         {kMidiActiveSensing, num(0), num(0), num(0), 0, "", "", ""},
         "FE",
         true,
         {}},
        {"system exclusive never",
         {kMidiSystemExclusive, num(0), num(0), num(0), 0, "", "", ""},
         "F0 01 F7",
         false,
         {}},
        {"type 0 never",
         {kMidiInvalid, num(0), num(0), num(0), 0xFF, "", "", ""},
         "90 3C 40",
         false,
         {}},
    };
    // A new Msg for each case, so the pending state of one case cannot carry into the next.
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // This reset clears captures from the previous case before the new one is checked.
        reset();
        Msg message;
        install(message, c.parts, true);
        EXPECT_EQ(feed(message, c.input), c.matches);
        // A failed case such as "set variable, value differs" checks here that rr was left at 0.
        for (const auto& [name, expected] : c.captured)
            EXPECT_EQ(value(name), expected) << name;
    }
}

// The defaults stand for "nothing captured"; they are compared only when the step matches and the
// case names that variable.
struct Step {
    const char* input;
    bool matches;
    // Example: for a 14-bit controller, MSB 0x10 then LSB 0x05 gives 0x10 << 7 | 5 = 2053.
    int pp = 0; // value 1 capture (when matched)
    int qq = 0; // value 2 capture (when matched)
    // Holds the channel index as received: status B1 captures 1.
    int rr = 0; // channel capture (when matched)
};

// steps run in order against one message, so each step's result depends on the steps before it.
struct StreamCase {
    const char* what;
    Parts parts;
    std::vector<Step> steps;
};

TEST_F(SimpleMidiMessageTest, MultiMessageStreams) {
    using namespace Tr;
    // The streams cover paired messages: controller MSB/LSB, bank select followed by a program
    // change, and (N)RPN parameter selection followed by data entry. An unrelated controller or an
    // out-of-order LSB clears what was pending. The "any channel" variants show that a pending
    // pair is tracked per channel.
    const StreamCase cases[] = {
        {"14-bit controller 7: MSB then LSB",
         {kMidiControlChange14, num(0), num(7), num(0), kAny2, "", "", "qq"},
         {{"B0 07 10", false},
          {"B0 27 05", true, 0, 0x10 << 7 | 5},
          // an LSB alone, and LSB before MSB, never complete
          {"B0 27 05", false},
          {"B0 07 11", false},
          {"B0 27 06", true, 0, 0x11 << 7 | 6},
          // another controller breaks the pair
          {"B0 07 12", false},
          {"B0 08 00", false},
          {"B0 27 06", false}}},
        {"14-bit controller on any channel, interleaved",
         {kMidiControlChange14, num(0), num(7), num(0), kAnyCh | kAny2, "rr", "", "qq"},
         {{"B0 07 01", false},
          {"B1 07 02", false},
          {"B0 27 03", false},
          {"B1 27 04", true, 0, 2 << 7 | 4, 1}}},
        {"14-bit controller, any controller",
         {kMidiControlChange14, num(0), num(0), num(0), kAny1 | kAny2, "", "pp", "qq"},
         {{"B0 01 10", false},
          {"B0 21 05", true, 1, 0x10 << 7 | 5},
          {"B0 01 10", false},
          {"B0 22 05", false},
          {"B0 21 06", true, 1, 0x10 << 7 | 6},
          {"B0 01 10", false},
          {"B0 40 00", false},
          {"B0 21 06", false}}},
        {"bank change",
         {kMidiBankChange, num(0), num(0), num(0), kAny1 | kAny2, "", "pp", "qq"},
         {{"C0 05", false},
          {"B0 00 01", false},
          {"B0 20 02", false},
          {"C0 05", true, 1 << 7 | 2, 5},
          // the bank stays selected
          {"C0 06", true, 1 << 7 | 2, 6},
          // a new MSB keeps the last LSB
          {"B0 00 03", false},
          {"C0 07", true, 3 << 7 | 2, 7},
          // another controller clears the bank
          {"B0 07 00", false},
          {"C0 08", false}}},
        {"bank change on any channel, interleaved",
         {kMidiBankChange, num(0), num(0), num(0), kAnyCh | kAny1 | kAny2, "rr", "pp", "qq"},
         {{"B0 00 01", false},
          {"B1 00 02", false},
          {"B1 20 03", false},
          {"C0 04", false},
          {"C1 04", true, 2 << 7 | 3, 4, 1}}},
        {"NRPN 7-bit with the null parameter",
         {kMidiNRPN7, num(0), num(0), num(0), kAny1, "", "pp", "", 1, 2},
         {{"B0 63 01", false},
          {"B0 62 02", false},
          {"B0 06 40", true, 0x40},
          {"B0 06 41", true, 0x41},
          {"B0 65 7F", false},
          {"B0 64 7F", false},
          {"B0 06 42", false},
          // another parameter
          {"B0 63 01", false},
          {"B0 62 03", false},
          {"B0 06 40", false},
          {"B0 63 01", false},
          {"B0 62 02", false},
          {"B0 06 10", true, 0x10},
          // messages on another channel are not seen
          {"B1 06 11", false},
          {"B0 06 12", true, 0x12}}},
        {"NRPN 14-bit, any parameter, any channel",
         {kMidiNRPN14, num(0), num(0), num(0), kAnyCh | kAny1 | Msg::kParamAny, "rr", "pp", ""},
         {{"B0 63 05", false},
          {"B0 62 06", false},
          {"B1 06 10", false},
          {"B0 06 10", false},
          {"B0 26 20", false},
          {"B2 63 05", false},
          {"B2 62 06", false},
          {"B2 06 10", false},
          {"B2 26 20", true, 0x10 << 7 | 0x20, 0, 2},
          {"B2 06 11", false},
          {"B2 26 21", true, 0x11 << 7 | 0x21, 0, 2}}},
        {"RPN 7-bit with a fixed value",
         {kMidiRPN7, num(0), num(2), num(0), 0, "", "", "", 0, 0},
         {{"B0 65 00", false},
          {"B0 64 00", false},
          {"B0 06 02", true},
          {"B0 06 03", false},
          {"B0 06 02", true}}},
        {"RPN 14-bit",
         {kMidiRPN14, num(0), num(0), num(0), kAny1, "", "pp", "", 0, 1},
         {{"B0 65 00", false}, {"B0 64 01", false}, {"B0 06 01", false}, {"B0 26 00", true, 128}}},
        {"RPN increment",
         {kMidiRPNDataInc, num(0), num(0), num(0), 0, "", "", "", 0, 0},
         {{"B0 65 00", false}, {"B0 64 00", false}, {"B0 60 01", true}, {"B0 61 01", false}}},
        {"NRPN decrement",
         {kMidiNRPNDataDec, num(0), num(0), num(0), 0, "", "", "", 1, 2},
         {{"B0 63 01", false}, {"B0 62 02", false}, {"B0 61 00", true}, {"B0 60 00", false}}},
    };
    // One message per case, built once; its stream state lives through every step of the case.
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        Msg message;
        install(message, c.parts, true);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.input);
            // Only the variables are reset here, not the message. Each check then reads this
            // step's capture alone, while the stream state built by earlier steps remains.
            reset();
            // ASSERT stops the case at the first wrong step, because every later step assumes the
            // state that step should have left.
            ASSERT_EQ(feed(message, step.input), step.matches);
            if (!step.matches)
                continue;
            // The three checks below run only for variables the case names, since a field without
            // a capture variable leaves pp, qq and rr at their reset values.
            if (*c.parts.value1Var) {
                EXPECT_EQ(value("pp"), step.pp);
            }
            if (*c.parts.value2Var) {
                EXPECT_EQ(value("qq"), step.qq);
            }
            if (*c.parts.channelVar) {
                EXPECT_EQ(value("rr"), step.rr);
            }
        }
    }
}

// After an MSB alone, the message reports kStateDataMsb on top of its flags. A copy made then
// completes the pair on its own, and so does the original afterwards, which shows that the copy
// carries the state with it.
TEST_F(SimpleMidiMessageTest, CopiesKeepTheRuntimeState) {
    Msg message;
    install(message, {Tr::kMidiControlChange14, num(0), num(7), num(0), kAny2, "", "", "qq"}, true);
    ASSERT_FALSE(feed(message, "B0 07 10"));
    EXPECT_EQ(message.flagsWithState(), kAny2 | Msg::kStateDataMsb);
    Msg copy(message);
    EXPECT_TRUE(feed(copy, "B0 27 05"));
    EXPECT_TRUE(feed(message, "B0 27 05"));
    // a new install starts from nothing
    ASSERT_FALSE(feed(message, "B0 07 10"));
    install(message, {Tr::kMidiControlChange14, num(0), num(7), num(0), kAny2, "", "", "qq"}, true);
    EXPECT_FALSE(feed(message, "B0 27 05"));
}

// bytes is the expected hex text; "" means build() writes nothing for that type.
struct BuildCase {
    Parts parts;
    const char* bytes;
};

// Worked numbers: ga=2053 splits into MSB 0x10 and LSB 0x05, giving B0 07 10 B0 27 05. Bank 130
// gives MSB 1 and LSB 2. Pitch bend is written with the centre 0 as E0 00 40, -8192 as 00 00 and
// 8191 as 7F 7F; unipolar 8192 also gives 00 40. Song position 129 gives F2 01 01. Every (N)RPN
// ends with B0 65 7F B0 64 7F.
TEST_F(SimpleMidiMessageTest, OutgoingBytesFromVariables) {
    using namespace Tr;
    // pp = 0x3C, qq = 0x40, ga = 2053, gb = 60 (fixture), ss = 2
    const BuildCase cases[] = {
        {{kMidiNoteOn, num(0), var("pp"), var("qq"), 0, "", "", ""}, "90 3C 40"},
        {{kMidiNoteOff, var("ss"), var("pp"), num(0), 0, "", "", ""}, "82 3C 00"},
        {{kMidiPolyphonicKeyPressure, num(15), var("gb"), num(1), 0, "", "", ""}, "AF 3C 01"},
        // a value is held to its data byte, the channel keeps its low nibble
        {{kMidiControlChange, num(0x12), num(7), num(0x1FF), 0, "", "", ""}, "B2 07 7F"},
        {{kMidiProgramChange, num(3), num(10), num(0), 0, "", "", ""}, "C3 0A"},
        {{kMidiChannelPressure, num(0), var("qq"), num(0), 0, "", "", ""}, "D0 40"},
        {{kMidiPitchBend, num(0), num(0), num(0), 0, "", "", ""}, "E0 00 40"},
        {{kMidiPitchBend, num(0), num(-8192), num(0), 0, "", "", ""}, "E0 00 00"},
        {{kMidiPitchBend, num(0), num(8191), num(0), 0, "", "", ""}, "E0 7F 7F"},
        {{kMidiPitchBend, num(0), num(8192), num(0), Msg::kPitchUnipolar, "", "", ""}, "E0 00 40"},
        {{kMidiMTCQuarterFrame, num(0), num(3), num(10), 0, "", "", ""}, "F1 3A"},
        {{kMidiSongPosition, num(0), num(129), num(0), 0, "", "", ""}, "F2 01 01"},
        {{kMidiSongSelect, num(0), num(5), num(0), 0, "", "", ""}, "F3 05"},
        {{kMidiTuneRequest, num(0), num(0), num(0), 0, "", "", ""}, "F6"},
        {{kMidiTimingClock, num(0), num(0), num(0), 0, "", "", ""}, "F8"},
        {{kMidiStart, num(0), num(0), num(0), 0, "", "", ""}, "FA"},
        {{kMidiContinue, num(0), num(0), num(0), 0, "", "", ""}, "FB"},
        {{kMidiStop, num(0), num(0), num(0), 0, "", "", ""}, "FC"},
        {{kMidiActiveSensing, num(0), num(0), num(0), 0, "", "", ""}, "FE"},
        {{kMidiReset, num(0), num(0), num(0), 0, "", "", ""}, "FF"},
        {{kMidiControlChange14, num(0), num(7), var("ga"), 0, "", "", ""}, "B0 07 10 B0 27 05"},
        {{kMidiBankChange, num(1), num(130), num(5), 0, "", "", ""}, "B1 00 01 B1 20 02 C1 05"},
        {{kMidiNRPN7, num(0), num(0x40), num(0), 0, "", "", "", 1, 2},
         "B0 63 01 B0 62 02 B0 06 40 B0 65 7F B0 64 7F"},
        {{kMidiNRPN14, num(0), num(0x10 << 7 | 0x20), num(0), 0, "", "", "", 1, 2},
         "B0 63 01 B0 62 02 B0 06 10 B0 26 20 B0 65 7F B0 64 7F"},
        {{kMidiNRPNDataInc, num(0), num(0), num(0), 0, "", "", "", 1, 2},
         "B0 63 01 B0 62 02 B0 60 00 B0 65 7F B0 64 7F"},
        {{kMidiNRPNDataDec, num(0), num(0), num(0), 0, "", "", "", 1, 2},
         "B0 63 01 B0 62 02 B0 61 00 B0 65 7F B0 64 7F"},
        {{kMidiRPN7, num(0), num(2), num(0), 0, "", "", "", 0, 0},
         "B0 65 00 B0 64 00 B0 06 02 B0 65 7F B0 64 7F"},
        {{kMidiRPN14, num(0), num(128), num(0), 0, "", "", "", 0, 1},
         "B0 65 00 B0 64 01 B0 06 01 B0 26 00 B0 65 7F B0 64 7F"},
        {{kMidiRPNDataInc, num(0), num(0), num(0), 0, "", "", "", 0, 0},
         "B0 65 00 B0 64 00 B0 60 00 B0 65 7F B0 64 7F"},
        {{kMidiRPNDataDec, num(0), num(0), num(0), 0, "", "", "", 0, 0},
         "B0 65 00 B0 64 00 B0 61 00 B0 65 7F B0 64 7F"},
        {{kMidiSystemExclusive, num(0), num(0), num(0), 0, "", "", ""}, ""},
        {{kMidiInvalid, num(0), num(0), num(0), 0, "", "", ""}, ""},
    };
    // These are set after the fixture reset, so pp, qq and ga hold these values, and gb and ss
    // keep 60 and 2.
    globals.setVariable(index("pp"), 0x3C, locals);
    globals.setVariable(index("qq"), 0x40, locals);
    globals.setVariable(index("ga"), 2053, locals);
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(Tr::MidiMessageTypeInfo::key(c.parts.type));
        Msg message;
        install(message, c.parts, false);
        // The buffer has room for kMaxBytes; build() returns how many bytes it wrote, and only
        // those are compared.
        uint8_t out[Msg::kMaxBytes];
        Msg::Values actual;
        // build() reads channel and values from numbers or variables. For the channel 0x12 case it
        // keeps the low nibble (B2) and holds the value 0x1FF to 7F.
        const int n = message.build(out, locals, &globals, actual);
        EXPECT_EQ(hex(out, n), c.bytes);
    }
}

// The expected texts show the channel one higher than the stored number: index 0 reads "ch. 1". A
// channel of 2147483647 reads 2147483648 without wrapping.
TEST_F(SimpleMidiMessageTest, Descriptions) {
    using namespace Tr;
    struct Case {
        Parts parts;
        bool withActual;
        const char* text;
    };
    const Case cases[] = {
        {{kMidiNoteOn, num(0), num(60), num(100), 0, "", "", ""},
         false,
         "Note On on ch. 1 with note:60 (0x3C) and velocity:100 (0x64)"},
        {{kMidiNoteOn, num(0), num(0), num(0), kAnyCh | kAny1 | kAny2, "pp", "qq", "rr"},
         false,
         "Note On on any channel set 'pp' to ch. with any note and 'qq' to note with any velocity "
         "and 'rr' to velocity"},
        {{kMidiNoteOn, num(0), num(0), num(0), kAnyCh | kAny1 | kAny2, "pp", "qq", "rr"},
         true,
         "Note On on any channel=3 set 'pp' to ch. with any note and 'qq' to note=60 with any "
         "velocity and 'rr' to velocity=64"},
        {{kMidiNoteOn, num(0), num(0), num(0), Msg::kChannelAny | kAny1 | Msg::kValue2Any, "", "qq",
          ""},
         false,
         "Note On on any channel with any note set 'qq' to note with any velocity"},
        {{kMidiControlChange, var("ss"), var("pp"), num(5), 0, "", "", ""},
         true,
         "Control Change on ch.'ss'=2 (ch.3) with CC#:pp=60 and value:5 (0x05)"},
        {{kMidiPitchBend, num(0), num(-100), num(0), 0, "", "", ""},
         false,
         "Pitch Bend on ch. 1 with bend:-100 (0xFFFFFF9C)"},
        {{kMidiNRPN7, num(0), var("pp"), num(0), 0, "", "", "", 1, 2},
         true,
         "NRPN 7-bit with MSB=1 (0x01) LSB=2 (0x02) on ch. 1 with value:pp=60"},
        {{kMidiRPNDataInc, num(4), num(0), num(0), 0, "", "", "", 0, 0},
         false,
         "RPN Data Increment with MSB=0 (0x00) LSB=0 (0x00) on ch. 5"},
        {{kMidiTimingClock, num(0), num(0), num(0), 0, "", "", ""}, true, "Timing Clock"},
        {{kMidiProgramChange, num(2147483647), num(0), num(0), 0, "", "", ""},
         false,
         "Program Change on ch. 2147483648 with program:0 (0x00)"},
        {{kMidiSongPosition, num(0), num(129), num(0), 0, "", "", ""},
         false,
         "Song Position Pointer with song position:129 (0x81)"},
    };
    // Used as channel 2, first value 60 and second value 64. The texts show them after "=", with
    // the channel again one higher (any channel=3).
    const Msg::Values actual{2, 60, 64};
    for (const Case& c : cases) {
        Msg message;
        install(message, c.parts, true);
        // With nullptr the texts leave out every "=…" part, so one message yields two
        // descriptions.
        EXPECT_EQ(str(message.describe(c.withActual ? &actual : nullptr)), c.text);
    }
}

// Each case is written, compared with its XML, read back with the same direction, compared field
// by field, and written again. Reading must therefore rebuild exactly what writing stored. A field
// that must match and is also stored uses the "New Version Required" form with decimal numbers.
// The plain form writes hex, with a negative bend as 0xFFFFE000.
TEST_F(SimpleMidiMessageTest, ElementFormsRoundTrip) {
    using namespace Tr;
    struct Case {
        Parts parts;
        bool incoming;
        const char* xml;
    };
    const Case cases[] = {
        {{kMidiNoteOn, num(0), num(60), num(0), kAnyCh | Msg::kValue2Any, "pp", "", ""},
         true,
         R"(<Simple Type="NoteOn"><Channel var="pp" Type="SetVar"/><Value1 num="0x3C"/>)"
         R"(<Value2 num="0x00" Type="Any"/></Simple>)"},
        {{kMidiControlChange, var("ss"), num(7), var("qq"), 0, "", "", ""},
         false,
         R"(<Simple Type="ControlChange"><Channel var="ss"/><Value1 num="0x07"/>)"
         R"(<Value2 var="qq"/></Simple>)"},
        // a value that must match and is also stored needs the extended form
        {{kMidiNoteOn, num(3), num(60), num(0), Msg::kValue1SetVar | kAny2, "", "qq", "rr"},
         true,
         R"(<Simple Type="NoteOn"><Channel num="3" Type="New Version Required"/>)"
         R"(<Value1 num="60" setvar="qq" Type="New Version Required"/>)"
         R"(<Value2 setvar="rr" Type="New Version Required"/></Simple>)"},
        {{kMidiNoteOn, num(0), num(60), num(0),
          Msg::kChannelAny | Msg::kValue1SetVar | Msg::kValue2Any, "", "qq", ""},
         true,
         R"(<Simple Type="NoteOn"><Value1 num="60" setvar="qq" Type="New Version Required"/>)"
         R"(</Simple>)"},
        {{kMidiPitchBend, num(0), num(16383), num(0), Msg::kPitchUnipolar, "", "", ""},
         false,
         R"(<Simple Type="PitchBend" Representation="unipolar"><Channel num="0"/>)"
         R"(<Value1 num="0x3FFF"/></Simple>)"},
        {{kMidiPitchBend, num(0), num(-8192), num(0), 0, "", "", ""},
         false,
         R"(<Simple Type="PitchBend"><Channel num="0"/><Value1 num="0xFFFFE000"/></Simple>)"},
        {{kMidiNRPN14, num(1), num(0), num(0), kAny1, "", "pp", "", 99, 127},
         true,
         R"(<Simple Type="NRPN14" MSB="99" LSB="127"><Channel num="1"/>)"
         R"(<Value1 var="pp" Type="SetVar"/></Simple>)"},
        {{kMidiTimingClock, num(0), num(0), num(0), 0, "", "", ""},
         true,
         R"(<Simple Type="TimingClock"/>)"},
        {{kMidiInvalid, num(0), num(0), num(0), 0, "", "", ""}, true, R"(<Simple Type=""/>)"},
    };
    // SCOPED_TRACE with the XML makes a failure name the element form being tested.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Msg message;
        install(message, c.parts, c.incoming);
        Vorn::XmlElement element("Simple");
        message.writeElement(element);
        // ASSERT, because reading back makes sense only if the written form is the expected one.
        ASSERT_EQ(str(element.toString()), c.xml);

        RecordingErrors errors;
        Msg loaded;
        // readElement() gets the same incoming flag that install() used, since the outgoing
        // direction takes away capture flags on load.
        ASSERT_TRUE(loaded.readElement(element, c.incoming, &errors));
        // A form that writeElement() produces must load without a single report.
        EXPECT_TRUE(errors.lines.empty());
        EXPECT_EQ(loaded.type(), message.type());
        EXPECT_EQ(loaded.flags(), message.flags());
        EXPECT_EQ(loaded.channel(), message.channel());
        EXPECT_EQ(loaded.value1(), message.value1());
        EXPECT_EQ(loaded.value2(), message.value2());
        EXPECT_EQ(loaded.channelVar(), message.channelVar());
        EXPECT_EQ(loaded.value1Var(), message.value1Var());
        EXPECT_EQ(loaded.value2Var(), message.value2Var());
        Vorn::XmlElement again("Simple");
        loaded.writeElement(again);
        EXPECT_EQ(str(again.toString()), c.xml);
    }
}

// Rejected type names (an unknown one, and the lowercase "noteon") make readElement() return
// false. Other problems are reported while the message still loads: a bad number or
// representation, a missing setvar name, or a number outside its field's range, which is kept.
// flags is the value expected after loading, SetVar bits dropped when their variable is missing.
TEST_F(SimpleMidiMessageTest, LoadingReportsAndNormalises) {
    struct Case {
        const char* xml;
        bool incoming;
        bool loads;
        std::vector<std::string> reports;
        uint32_t flags;
    };
    const Case cases[] = {
        {R"(<Simple Type="Bogus"/>)", true, false, {"0:invalid MIDI type: 'Bogus'"}, 0},
        {R"(<Simple Type="noteon"/>)", true, false, {"0:invalid MIDI type: 'noteon'"}, 0},
        // missing fields match anything
        {R"(<Simple Type="NoteOn"/>)", true, true, {}, 0x15},
        {R"(<Simple Type="PitchBend" Representation="sideways"><Channel num="0"/>)"
         R"(<Value1 num="0"/></Simple>)",
         true,
         true,
         {"1:invalid pitch bend representation: 'sideways'"},
         0},
        {R"(<Simple Type="ProgramChange"><Channel num="0"/><Value1 num="0x0G"/></Simple>)",
         true,
         true,
         {"1:invalid Value1 variable."},
         0},
        {R"(<Simple Type="ProgramChange"><Channel num="0" Type="Weird"/><Value1 num="1"/>)"
         R"(</Simple>)",
         true,
         true,
         {"1:invalid Channel type: 'Weird'"},
         0},
        {R"(<Simple Type="ProgramChange"><Channel num="0"/>)"
         R"(<Value1 Type="New Version Required" setvar="q"/></Simple>)",
         true,
         true,
         {"1:Variable to set to value1 is not specified."},
         0x4},
        {R"(<Simple Type="ProgramChange"><Channel Type="SetVar" num="1"/><Value1 num="1"/>)"
         R"(</Simple>)",
         true,
         true,
         {"1:Variable to set channel is not given."},
         0x1},
        // stored numbers outside what their field can send are kept, and named
        {R"(<Simple Type="NoteOn"><Channel num="2147483647"/><Value1 num="0x3C"/>)"
         R"(<Value2 num="-1"/></Simple>)",
         true,
         true,
         {"1:Channel 2147483647 is out of range (0 to 15).",
          "1:Value2 -1 is out of range (0 to 127)."},
         0},
        {R"(<Simple Type="PitchBend" Representation="unipolar"><Channel num="16"/>)"
         R"(<Value1 num="-8192"/></Simple>)",
         true,
         true,
         {"1:Channel 16 is out of range (0 to 15).",
          "1:Value1 -8192 is out of range (0 to 16383)."},
         0x100},
        {R"(<Simple Type="PitchBend"><Channel num="15"/><Value1 num="-8192"/></Simple>)",
         true,
         true,
         {},
         0},
        {R"(<Simple Type="BankChange"><Channel num="-2147483648"/><Value1 num="16383"/>)"
         R"(<Value2 num="128" Type="Any"/></Simple>)",
         true,
         true,
         {"1:Channel -2147483648 is out of range (0 to 15)."},
         0x10},
        {R"(<Simple Type="NoteOn"><Channel num="0" Type="Any"/><Value1 var="pp" Type="SetVar"/>)"
         R"(<Value2 var="qq" Type="SetVar"/></Simple>)",
         false,
         true,
         {"2:Cannot send to any channel.", "2:Cannot send and set a variable to note.",
          "2:Cannot set variable to value 1 in outgoing action",
          "2:Cannot send and set a variable to velocity.",
          "2:Cannot set variable to value 2 in outgoing action"},
         0},
    };
    // Each literal is parsed first and checked, so a broken test string fails here and not inside
    // readElement().
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Vorn::VString error;
        const auto element = Vorn::XmlElement::parse(c.xml, error);
        ASSERT_TRUE(element) << error.c_str();
        RecordingErrors errors;
        Msg message;
        // Each case compares the return value, every report line in order, and the resulting
        // flags, so an extra or reordered report fails the case.
        EXPECT_EQ(message.readElement(*element, c.incoming, &errors), c.loads);
        EXPECT_EQ(errors.lines, c.reports);
        EXPECT_EQ(message.flags(), c.flags);
    }
}

// An outgoing message cannot target any channel. The element loads with one report, and build()
// ignores the stored 5 and sends on channel 0 (status 90).
TEST_F(SimpleMidiMessageTest, AnyChannelLoadedForOutputSendsOnChannelZero) {
    Vorn::VString error;
    const auto element = Vorn::XmlElement::parse(
        R"(<Simple Type="NoteOn"><Channel num="5" Type="Any"/><Value1 num="0x3C"/>)"
        R"(<Value2 num="0x40"/></Simple>)",
        error);
    ASSERT_TRUE(element);
    RecordingErrors errors;
    Msg message;
    // incoming is false here, which is what turns the Any channel into a report instead of a flag.
    ASSERT_TRUE(message.readElement(*element, false, &errors));
    EXPECT_EQ(errors.lines, std::vector<std::string>{"2:Cannot send to any channel."});
    uint8_t out[Msg::kMaxBytes];
    Msg::Values actual;
    // build() is called straight away with the fixture variables; the fixed note and velocity need
    // none of them.
    EXPECT_EQ(hex(out, message.build(out, locals, &globals, actual)), "90 3C 40");
}

// set() itself normalises, without any XML involved: fields the type does not use are cleared,
// capture flags are masked for outgoing messages, and an Any field loses its stored number.
TEST_F(SimpleMidiMessageTest, InstallingFromPartsNormalises) {
    Msg message;
    // fields the type lacks are cleared, the parameter kept only for 21-28, outgoing flags masked
    message.set(Tr::kMidiProgramChange, num(2), num(5), num(9), 3, 4, 0xFFFF, 1, 2, 3, false);
    EXPECT_EQ(message.flags(), 0xFF00u);
    EXPECT_EQ(message.value2(), VarOrNumber());
    EXPECT_EQ(message.value2Var(), -1);
    EXPECT_EQ(message.paramMsb(), 0);
    // The parameter MSB 0x103 does not fit in 7 bits; channel and value1 are marked Any, so their
    // numbers 2 and 5 are dropped.
    message.set(Tr::kMidiNRPN7, num(2), num(5), num(9), 0x103, 4, kAnyCh | kAny1, 1, 2, 3, true);
    EXPECT_EQ(message.paramMsb(), 127); // held to its 7 bits, never wrapped
    EXPECT_EQ(message.paramLsb(), 4);
    EXPECT_EQ(message.channel(), VarOrNumber());
    EXPECT_EQ(message.value1(), VarOrNumber());
    EXPECT_EQ(message.flags(), kAnyCh | kAny1);
    // an invalid capture variable drops the capture
    message.set(Tr::kMidiNoteOn, num(0), num(0), num(0), 0, 0, kAny1, 0, 500, 0, true);
    EXPECT_EQ(message.flags(), Msg::kValue1Any);
}

} // namespace
