/*
 * Exercises the MIDI translator action through its public surface: the registry tags, the stored
 * text forms and how they load and write back, the generated descriptions, matching of incoming
 * events against ports and captured variables, and sending of outgoing messages through a MIDI
 * manager over a fake system. The base fixture registers the MIDI actions and wires a shared
 * global parameter block to a recording log listener and a preset handler. Its deliver helper
 * builds a MIDI event from a hex string and copies the event's local variables out after matching.
 * The send fixture adds a manager with two opened fake outputs and a third left closed, and
 * perform runs an action with the fixture's local variables. Sent bytes and log lines are drained
 * on each read, so every check sees only what the step just before it produced.
 */
#include "midi/TTransMidiAction.h"

#include "engine/ActionTypes.h"
#include "engine/TActionRegistry.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "engine/TTransList.h"
#include "foundation/VException.h"
#include "midi/MIDIAlias.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MidiManager.h"
#include "midi/MidiMessageType.h"
#include "midi/MidiSystemFactory.h"
#include "platform/fake/FakeMidiSystem.h"

#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <utility>

namespace {

using namespace MidiTestSupport;
using Tr::TTransMidiAction;
using Vorn::VString;

// Keeps the incoming and outgoing log lines.
class RecordingLog : public Tr::TLogListener {
public:
    // Each override tags the text with its kind so a test can tell incoming, outgoing, rule and
    // plain message lines apart; the three integer arguments are ignored.
    void logMessage(const VString& text) override { add("message: ", text); }
    void logIncoming(const VString& text, int, int, int) override { add("in: ", text); }
    void logOutgoing(const VString& text, int, int, int) override { add("out: ", text); }
    void logRule(const VString& text, int, int, int) override { add("rule: ", text); }
    // Swaps the collected lines out under the lock, so each call returns only what was logged
    // since the previous call and leaves the list empty.
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> hold(mutex_);
        std::vector<std::string> result;
        result.swap(lines_);
        return result;
    }

private:
    void add(const char* kind, const VString& text) {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(kind + str(text));
    }
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class TTransMidiActionTest : public ::testing::Test {
protected:
    // Registration comes first so that createAction and findAction know the MID tags; the log
    // listener and preset handler are set on the shared globals that every delivered event and
    // send context points at.
    void SetUp() override {
        Tr::registerMidiActions();
        globals.setLogListener(&log);
        globals.setPresetHandler(&project);
    }

    // createAction picks the action type from the text's tag and returns null for an unknown one;
    // fromString then loads the full text, so a returned action already holds the parsed message.
    std::unique_ptr<Tr::TTransAction> parse(const char* text, bool incoming) {
        std::unique_ptr<Tr::TTransAction> action = Tr::createAction(text, incoming);
        if (action)
            action->fromString(text);
        return action;
    }

    // Wraps the bytes of input in a MIDI event keyed by the port slot, optionally with a preset
    // whose default ports then apply. The event and the byte vector live only for this call, so
    // the event's locals are copied into lastLocals before returning, letting a test read the
    // variables the match captured.
    bool deliver(TTransMidiAction& action, const char* input, int slot,
                 Tr::TTransList* preset = nullptr) {
        const std::vector<uint8_t> data = bytes(input);
        Tr::TTransEvent event;
        // Cleared before filling, so the fields not set below, the locals among them, start from
        // what clear gives them rather than from leftovers.
        event.clear();
        event.type = Tr::kTypeMidi;
        event.key = slot;
        event.data = data.data();
        event.dataLength = static_cast<int>(data.size());
        event.globals = &globals;
        event.preset = preset;
        const bool matched = action.matches(event);
        for (int i = 0; i < Tr::kLocalVariableCount; ++i)
            lastLocals[i] = event.locals[i];
        return matched;
    }

    Tr::MIDIAliasManager aliases; // the current alias manager while the test runs
    Tr::TGlobalTranslateParams globals;
    // Members are built in declaration order, and globals precedes project because the preset
    // handler is handed its address.
    Tr::TPresetHandler project{&globals};
    RecordingLog log;
    // Zero-filled until the first deliver; tests read it by variable index, as in
    // lastLocals[index("pp")].
    int32_t lastLocals[Tr::kLocalVariableCount] = {};
};

// Each of the three tags must resolve to the same MIDI entry, allow both incoming and outgoing
// use, and build a TTransMidiAction from a tag followed by raw bytes.
TEST_F(TTransMidiActionTest, RegisteredUnderItsTags) {
    for (const char* tag : {"MID1", "MID2", "MID3"}) {
        Tr::TActionRegistryEntry entry;
        ASSERT_TRUE(Tr::findAction(tag, entry)) << tag;
        EXPECT_EQ(entry.type, Tr::kTypeMidi);
        EXPECT_EQ(entry.capabilities, Tr::kCapabilityIncoming | Tr::kCapabilityOutgoing);
        const auto action = Tr::createAction(VString(tag) + "904060", true);
        ASSERT_TRUE(dynamic_cast<TTransMidiAction*>(action.get()));
        EXPECT_EQ(action->getExecutionLevel(), Tr::kLevelInput);
    }
}

// Covers the raw form with description and port list (MID2), the bare raw form (MID1), an empty
// message, text that does not parse, and element forms (MID3). Each text must come back identical
// both from the parsed action and from its clone, so toString has to reproduce element text
// exactly, attribute spelling and order included.
TEST_F(TTransMidiActionTest, StoredFormsRoundTripByteForByte) {
    const struct {
        const char* text;
        bool incoming;
    } cases[] = {
        {"MID2MIDD0004testMIDA00010003In1904060", true},
        {"MID2MIDA00020004Out10004Out2B007pp", false},
        {"MID1904060", true},
        {"MID1MIDD0005 a b F043ppF7", true},
        {"MID1", true},
        // a raw text beginning with "MIDD" (variable mi, byte DD) keeps an empty description
        {"MID1MIDD0000MIDD0102", true},
        // a text that does not parse is kept as it was
        {"MID1904", true},
        {"MID3<Incoming Action=\"MIDI\"><Simple Type=\"NoteOn\"><Channel var=\"pp\" "
         "Type=\"SetVar\"/><Value1 num=\"0x3C\"/><Value2 num=\"0x00\" Type=\"Any\"/></Simple>"
         "</Incoming>",
         true},
        {"MID3<Outgoing Action=\"MIDI\"><Description>to the synth</Description><Ports><Port>"
         "Synth</Port></Ports><Simple Type=\"ControlChange\"><Channel num=\"0\"/><Value1 "
         "num=\"0x07\"/><Value2 var=\"qq\"/></Simple></Outgoing>",
         false},
        {"MID3<Incoming Action=\"MIDI\"><Simple Type=\"NRPN7\" MSB=\"1\" LSB=\"2\"><Value1 "
         "num=\"64\" setvar=\"ga\" Type=\"New Version Required\"/></Simple></Incoming>",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A null action here would mean the tag was not recognised.
        const auto action = parse(c.text, c.incoming);
        ASSERT_TRUE(action);
        EXPECT_EQ(str(action->toString()), c.text);
        // The clone is checked on its own because it parses the message again rather than sharing
        // it, as CopiesAreIndependent shows.
        EXPECT_EQ(str(action->clone()->toString()), c.text);
    }
}

// Decodes the MID2 sample piece by piece: MIDD with four length digits and that many characters of
// description, MIDA with a count and one length-prefixed name per port, then the raw hex bytes.
// Here 0004 takes "test", 0001 port with 0003 takes "In1", leaving 904060, three bytes.
TEST_F(TTransMidiActionTest, ReadingTheRawForms) {
    const auto action = parse("MID2MIDD0004testMIDA00010003In1904060", true);
    const auto& midi = static_cast<const TTransMidiAction&>(*action);
    EXPECT_EQ(str(midi.description()), "test");
    ASSERT_EQ(midi.ports().count(), 1);
    EXPECT_EQ(str(midi.ports().get(0)->name()), "In1");
    EXPECT_EQ(midi.ports().get(0)->type(), Tr::MIDIAlias::kIn);
    // A port read from stored text is marked referenced on its alias.
    EXPECT_TRUE(midi.ports().get(0)->hasFlag(Tr::MIDIAlias::kReferenced));
    ASSERT_TRUE(midi.raw());
    EXPECT_EQ(str(midi.raw()->text()), "904060");
    EXPECT_EQ(midi.raw()->size(), 3);
    EXPECT_FALSE(midi.simple());

    // an invalid length reads as 0; MID1 has no port list
    const auto lax = parse("MID1MIDDzzzz904060", true);
    const auto& laxMidi = static_cast<const TTransMidiAction&>(*lax);
    EXPECT_EQ(str(laxMidi.description()), "");
    EXPECT_EQ(str(laxMidi.raw()->text()), "904060");
    EXPECT_EQ(str(lax->toString()), "MID1904060");
    // The same MIDA block after MID1 gives no port list.
    const auto noPorts = parse("MID1MIDA00010003In1904060", true);
    EXPECT_TRUE(static_cast<const TTransMidiAction&>(*noPorts).ports().isEmpty());
}

// Each text must throw a VException with exactly the given message: an unknown or lowercase tag, a
// description length of 0010 with only two characters after it, cut-off length digits, a port
// count of two with one name, and unfinished XML.
TEST_F(TTransMidiActionTest, CorruptStoredForms) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"MID4904060", "invalid MIDI message"},
        {"MID", "invalid MIDI message"},
        {"mid1904060", "invalid MIDI message"},
        {"MID1MIDD0010ab", "Wrong string format"},
        {"MID1MIDD00", "Wrong string format"},
        {"MID2MIDA00", "Wrong string format"},
        {"MID2MIDA00020003In1", "Wrong string format"},
        {"MID3<Incoming",
         "The XML after MID3 cannot be read: not enough input, at position 14 of the value."},
    };
    for (const auto& c : cases) {
        // A fresh action per case, so a half-loaded state from one case cannot reach the next.
        TTransMidiAction action(true);
        try {
            action.fromString(c.text);
            ADD_FAILURE() << c.text << " parsed";
        } catch (const Vorn::VException& e) {
            EXPECT_STREQ(e.what(), c.error) << c.text;
        }
    }
    TTransMidiAction action(true);
    // Element forms that are well formed but not a MIDI action, or that name an unknown simple
    // type, throw nothing: fromString returns 0, meaning nothing was taken.
    EXPECT_EQ(action.fromString("MID3<Incoming Action=\"Keys\"/>"), 0);
    EXPECT_EQ(action.fromString("MID3<Incoming Action=\"MIDI\"><Simple Type=\"Bogus\"/>"
                                "</Incoming>"),
              0);
}

// A description or a port name longer than a stored text field can say is refused where it is
// set; the longest that fits round-trips whole.
TEST_F(TTransMidiActionTest, TextsLongerThanTheLengthDigitsCanSayAreRefused) {
    // Four length digits can say at most 0xFFFF (65535), so that is the longest description and
    // port name accepted; one more is refused, by setDescription throwing and by getAlias
    // returning null.
    TTransMidiAction action(true);
    action.setRaw("904060", nullptr);
    action.setDescription(VString(std::string(0xFFFF, 'd')));
    action.ports().add(
        aliases.getAlias(VString(std::string(0xFFFF, 'n')), Tr::MIDIAlias::kIn, true, -1));
    EXPECT_THROW(action.setDescription(VString(std::string(0x10000, 'd'))), Vorn::VException);
    EXPECT_EQ(aliases.getAlias(VString(std::string(0x10000, 'n')), Tr::MIDIAlias::kIn, true, -1),
              nullptr);
    const VString written = action.toString();
    TTransMidiAction reread(true);
    // fromString returns the number of characters it consumed, and all of the written text must be
    // taken.
    ASSERT_EQ(reread.fromString(written), written.length());
    EXPECT_EQ(reread.description().length(), 0xFFFF);
    ASSERT_EQ(reread.ports().count(), 1);
    EXPECT_EQ(reread.ports().get(0)->name().length(), 0xFFFF);
    EXPECT_EQ(str(reread.toString()), str(written));

    // The element form has no length digits: a simple message written back in it keeps a longer
    // description whole, a raw one loses what its text field cannot say, never half a character.
    const std::string umlauts = [] {
        std::string text;
        for (int i = 0; i < 35000; ++i)
            text += "\xC3\xA4";
        return text;
    }();
    const VString simple = "MID3<Incoming Action=\"MIDI\"><Description>" + VString(umlauts) +
                           "</Description><Simple Type=\"TimingClock\"/></Incoming>";
    ASSERT_EQ(reread.fromString(simple), simple.length());
    TTransMidiAction again(true);
    ASSERT_GT(again.fromString(reread.toString()), 0);
    EXPECT_EQ(str(again.description()), umlauts);
    // Worked cut: the 70000 bytes must fit 65535, but 65535 is odd and would end inside a two-byte
    // character, so the description stops at 65534 bytes, 32767 whole characters.
    const VString raw = "MID3<Incoming Action=\"MIDI\"><Description>" + VString(umlauts) +
                        "</Description><Raw>904060</Raw></Incoming>";
    RecordingErrors errors;
    // fromStringReporting still takes the text in full and hands the cut to the collector as one
    // error line.
    ASSERT_EQ(reread.fromStringReporting(raw, &errors), raw.length());
    EXPECT_EQ(str(reread.description()), umlauts.substr(0, 0xFFFE));
    EXPECT_EQ(errors.lines, std::vector<std::string>{"1:The description is too long: 70000 bytes, "
                                                     "at most 65535 can be stored; cut to 65534."});
}

// Action is matched without regard to case; markup inside Description is dropped, keeping its
// text, the empty Port is skipped, and the spaces in Raw are removed.
TEST_F(TTransMidiActionTest, ElementFormLoadsRawAndPorts) {
    const auto action = parse("MID3<Incoming Action=\"midi\"><Description>a<b/>c</Description>"
                              "<Ports><Port>In1</Port><Port></Port><Port>In2</Port></Ports>"
                              "<Raw>90 pp 7F</Raw></Incoming>",
                              true);
    const auto& midi = static_cast<const TTransMidiAction&>(*action);
    EXPECT_EQ(str(midi.description()), "ac");
    EXPECT_EQ(str(midi.ports().displayText()), "In1, In2");
    ASSERT_TRUE(midi.raw());
    EXPECT_EQ(str(midi.raw()->text()), "90pp7F");
    // a raw message is written back in the raw form
    EXPECT_EQ(str(action->toString()), "MID2MIDD0002acMIDA00020003In10003In290pp7F");
}

// getDescription builds a text from the message when no description is set, appends the ports with
// singular or plural wording, and puts a set description in place of the message text. The
// friendly switch is static, so it is turned off again before anything else reads a description.
TEST_F(TTransMidiActionTest, Descriptions) {
    TTransMidiAction in(true);
    EXPECT_EQ(str(in.getDescription()), "");
    in.setRaw("904060", nullptr);
    EXPECT_EQ(str(in.getDescription()), "MIDI 90 40 60");
    TTransMidiAction::setFriendlyDescription(true);
    // 0x40 is note 64, shown as E4, and 0x60 is velocity 96; channel nibble 0 shows as ch.1.
    EXPECT_EQ(str(in.getDescription()), "Note On ch.1: E4 (#64), vel 96");
    TTransMidiAction::setFriendlyDescription(false);
    in.ports().add(aliases.getAlias("In1", Tr::MIDIAlias::kIn, true, -1));
    EXPECT_EQ(str(in.getDescription()), "MIDI 90 40 60, on port In1");
    in.ports().add(aliases.getAlias("In2", Tr::MIDIAlias::kIn, true, -1));
    EXPECT_EQ(str(in.getDescription()), "MIDI 90 40 60, on ports In1, In2");
    in.setDescription("mine");
    EXPECT_EQ(str(in.getDescription()), "mine, on ports In1, In2");

    TTransMidiAction out(false);
    // setSimple takes the type, channel, two values, two parameter-number bytes, flags, then three
    // variable indexes for captures, -1 meaning none.
    out.setSimple(Tr::kMidiControlChange, num(0), num(7), var("pp"), 0, 0, 0, -1, -1, -1);
    out.ports().add(aliases.getAlias("Out1", Tr::MIDIAlias::kOut, true, -1));
    EXPECT_EQ(str(out.getDescription()),
              "Control Change on ch. 1 with CC#:7 (0x07) and value:pp, to port Out1");
}

// The alias list in force is the action's own, else the preset's default in ports, else the
// project's, else none, which accepts every slot; with a list, the event's slot must equal the
// device slot an alias in it is bound to.
TEST_F(TTransMidiActionTest, PortsInForceDecideWhereItListens) {
    Tr::MIDIAlias* in1 = aliases.getAlias("In1", Tr::MIDIAlias::kIn, true, 0);
    Tr::MIDIAlias* in2 = aliases.getAlias("In2", Tr::MIDIAlias::kIn, true, 0);
    in1->setDeviceSlot(1);
    in2->setDeviceSlot(2);
    TTransMidiAction action(true);
    action.setRaw("90 3C pp", nullptr);
    // no list anywhere: every port
    EXPECT_TRUE(deliver(action, "90 3C 40", 7));
    // the project's defaults
    project.setDefaultInPorts("MIDA00010003In2");
    // Only In2, bound to slot 2, is in the project's default list, so slot 1 fails.
    EXPECT_FALSE(deliver(action, "90 3C 40", 1));
    EXPECT_TRUE(deliver(action, "90 3C 40", 2));
    // the preset's defaults come first
    Tr::TTransList preset(&project, &globals);
    preset.setDefaultInPorts("MIDA00010003In1");
    EXPECT_TRUE(deliver(action, "90 3C 40", 1, &preset));
    EXPECT_FALSE(deliver(action, "90 3C 40", 2, &preset));
    // the action's own list first of all
    action.ports().add(in2);
    EXPECT_FALSE(deliver(action, "90 3C 40", 1, &preset));
    EXPECT_TRUE(deliver(action, "90 3C 40", 2, &preset));
    // an unbound alias accepts nothing
    in2->setDeviceSlot(-1);
    EXPECT_FALSE(deliver(action, "90 3C 40", 2, &preset));
}

// With incoming logging on, a match writes one in: line.
TEST_F(TTransMidiActionTest, IncomingLogLinesAndCaptures) {
    globals.setLogSwitch(Tr::TGlobalTranslateParams::kLogIncoming, 1);
    TTransMidiAction raw(true);
    raw.setRaw("F0 43 pp F7", nullptr);
    // A system exclusive message may arrive in parts: F0 43 alone does not match but is held, and
    // 10 F7 completes it, capturing 0x10 in pp.
    EXPECT_FALSE(deliver(raw, "F0 43", 0));
    EXPECT_TRUE(deliver(raw, "10 F7", 0));
    EXPECT_EQ(log.take(), std::vector<std::string>{"in: MIDI 4 bytes F0 43 10 F7,  pp=0x10"});

    TTransMidiAction simple(true);
    // The Any flags accept every channel and value, and the SetVar flags store what arrived into
    // the variables whose indexes follow, in channel, value1, value2 order.
    simple.setSimple(Tr::kMidiNoteOn, num(0), num(0), num(0), 0, 0,
                     Tr::SimpleMidiMessage::kChannelAny | Tr::SimpleMidiMessage::kChannelSetVar |
                         Tr::SimpleMidiMessage::kValue1Any | Tr::SimpleMidiMessage::kValue1SetVar |
                         Tr::SimpleMidiMessage::kValue2Any | Tr::SimpleMidiMessage::kValue2SetVar,
                     index("pp"), index("qq"), index("rr"));
    // 92 is Note On with channel nibble 2, so pp gets 2 while the log shows channel 3; qq and rr
    // get note 0x3C (60) and velocity 0x40 (64).
    EXPECT_TRUE(deliver(simple, "92 3C 40", 0));
    EXPECT_EQ(lastLocals[index("pp")], 2);
    EXPECT_EQ(lastLocals[index("qq")], 0x3C);
    EXPECT_EQ(lastLocals[index("rr")], 0x40);
    EXPECT_EQ(log.take(), std::vector<std::string>{
                              "in: Note On on any channel=3 set 'pp' to ch. with any note and "
                              "'qq' to note=60 with any velocity and 'rr' to velocity=64"});
}

TEST_F(TTransMidiActionTest, NoMessageOrBadTextNeverMatches) {
    // An action with no message neither matches nor writes any text.
    TTransMidiAction empty(true);
    EXPECT_FALSE(deliver(empty, "90 3C 40", 0));
    EXPECT_EQ(str(empty.toString()), "");
    TTransMidiAction bad(true);
    RecordingErrors errors;
    // 90 3C 4 ends with a lone digit, so setRaw reports the error and returns false, leaving
    // nothing that can match.
    EXPECT_FALSE(bad.setRaw("90 3C 4", &errors));
    EXPECT_EQ(errors.lines, std::vector<std::string>{"0:invalid MIDI message"});
    EXPECT_FALSE(deliver(bad, "90 3C 40", 0));
    EXPECT_FALSE(deliver(bad, "90 3C", 0));
}

TEST_F(TTransMidiActionTest, CopiesAreIndependent) {
    TTransMidiAction source(true);
    source.setRaw("F0 pp F7", nullptr);
    source.setDescription("d");
    // Delivering F0 alone leaves one pending part in the source, so the copy can be checked for
    // not sharing it.
    ASSERT_FALSE(deliver(source, "F0", 0));
    source.ports().add(aliases.getAlias("In1", Tr::MIDIAlias::kIn, true, -1));
    const auto copy = source.clone();
    auto& midi = static_cast<TTransMidiAction&>(*copy);
    EXPECT_EQ(str(copy->toString()), str(source.toString()));
    // the raw message was parsed again: nothing pending in the copy
    EXPECT_EQ(midi.raw()->pendingCount(), 0);
    EXPECT_EQ(source.raw()->pendingCount(), 1);
    // Turning the source into a simple message must leave the copy's raw message in place.
    source.setSimple(Tr::kMidiStart, num(0), num(0), num(0), 0, 0, 0, -1, -1, -1);
    EXPECT_TRUE(midi.raw());
}

// Outgoing actions send through a manager with fake ports.
class TTransMidiActionSendTest : public TTransMidiActionTest {
protected:
    // Three fake outputs are made but only Out1 and Out2 are opened, leaving Out3 listed and
    // closed for the closed-port checks. The factory is added, the manager started and a refresh
    // run before the ports can be found and opened; outgoing logging is switched on for the out:
    // lines.
    void SetUp() override {
        TTransMidiActionTest::SetUp();
        out1 = system.addPort(false, "Out1");
        out2 = system.addPort(false, "Out2");
        system.addPort(false, "Out3"); // never opened
        manager.addFactory(&factory);
        manager.start();
        manager.refresh(true);
        for (const char* name : {"Out1", "Out2"})
            ASSERT_TRUE(manager.open(manager.findEntry(name, 0, false), false)) << name;
        globals.setLogSwitch(Tr::TGlobalTranslateParams::kLogOutgoing, 1);
    }
    // Stops the manager and removes the factory before the members, the factory among them, are
    // destroyed.
    void TearDown() override {
        manager.stop();
        manager.removeFactory(&factory);
    }

    // Runs the action with a context over the shared globals and the fixture's locals, so
    // variables set in locals feed the computed bytes; in the cases below it returns false
    // whenever nothing goes out.
    bool perform(TTransMidiAction& action, Tr::TTransList* preset = nullptr) {
        Tr::TTransContext context{&globals, 0, nullptr, 0, preset, locals};
        return action.execute(context);
    }
    // Reads every block the fake system sent to the port id, each as bracketed hex, then clears
    // them, so the next call sees only later sends and an empty string means nothing was sent.
    std::string sent(const std::string& id) {
        const std::vector<std::vector<uint8_t>> blocks = system.sentBlocks(id);
        std::string text;
        for (const auto& block : blocks)
            text += "[" + hex(block.data(), static_cast<int>(block.size())) + "]";
        system.clearSent(id);
        return text;
    }

    Platform::FakeMidiSystem system;
    Tr::MidiManager manager{Tr::MidiManager::Options{&aliases, false}};
    // Built from system, which is declared just above and so exists first.
    Tr::MidiSystemFactory factory{system};
    std::string out1;
    std::string out2;
    // The local variables perform hands to each action; tests set entries by variable index before
    // performing.
    int32_t locals[Tr::kLocalVariableCount] = {};
};

TEST_F(TTransMidiActionSendTest, BytesFromVariablesGoToTheAliasesPorts) {
    locals[index("pp")] = 0x3C;
    locals[index("qq")] = 0x40;
    TTransMidiAction simple(false);
    // An NRPN with parameter MSB 1 and LSB 2 on channel 1 (status B1) sends CC 99 and 98 for the
    // number, CC 6 with qq (0x40), then CC 101 and 100 set to 7F, all to Out2 only.
    simple.setSimple(Tr::kMidiNRPN7, num(1), var("qq"), num(0), 1, 2, 0, -1, -1, -1);
    simple.ports().add(aliases.getAlias("Out2", Tr::MIDIAlias::kOut, false, 0));
    ASSERT_TRUE(perform(simple));
    EXPECT_EQ(sent(out1), "");
    // one block, as the bytes were built
    EXPECT_EQ(sent(out2), "[B1 63 01 B1 62 02 B1 06 40 B1 65 7F B1 64 7F]");

    TTransMidiAction raw(false);
    // The variables are filled from locals, giving 90 3C 40, and the same bytes go to both listed
    // ports.
    raw.setRaw("90 pp qq", nullptr);
    raw.ports().add(aliases.getAlias("Out1", Tr::MIDIAlias::kOut, false, 0));
    raw.ports().add(aliases.getAlias("Out2", Tr::MIDIAlias::kOut, false, 0));
    ASSERT_TRUE(perform(raw));
    EXPECT_EQ(sent(out1), "[90 3C 40]");
    EXPECT_EQ(sent(out2), "[90 3C 40]");
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{
                  "out: NRPN 7-bit with MSB=1 (0x01) LSB=2 (0x02) on ch. 2 with value:qq=64",
                  "out: MIDI 90 3C 40"}));
}

// A computed value never wraps: in a data byte it is held to 0-127, in a typed field to the
// field's width; only a value that starts a raw message is a status byte (its low 8 bits).
TEST_F(TTransMidiActionSendTest, ComputedValuesAreHeldToTheirField) {
    using Install = std::function<void(TTransMidiAction&, int value)>;
    // Installs a raw message by loading MID1 text; the value is ignored because pp is read at send
    // time.
    auto raw = [](const char* text) -> Install {
        return [text](TTransMidiAction& action, int) { action.fromString(VString("MID1") + text); };
    };
    // Installs a simple message on channel 0 with parameter bytes 1 and 2; the value argument is
    // ignored.
    auto simple = [](int type, Tr::VarOrNumber value1, Tr::VarOrNumber value2,
                     uint32_t flags = 0) -> Install {
        return [=](TTransMidiAction& action, int) {
            action.setSimple(type, num(0), value1, value2, 1, 2, flags, -1, -1, -1);
        };
    };
    // the parameter number is no variable: the value goes in when the message is installed
    auto parameterMsb = [](TTransMidiAction& action, int value) {
        // The value is the parameter MSB, so 1000 and -1 are held to 7F and 00 in the CC 99 byte.
        action.setSimple(Tr::kMidiNRPN7, num(0), num(5), num(0), value, 2, 0, -1, -1, -1);
    };
    struct Case {
        const char* what;
        Install install;
        std::vector<std::pair<int, const char*>> sends; // pp -> bytes
    };
    // Worked numbers: song position 1000 = 7 × 128 + 104 sends LSB 0x68 then MSB 0x07; pitch bend
    // is centred, so 0 becomes 8192, LSB 00 MSB 40, while unipolar takes 0 to 16383 as given; the
    // MTC piece type is held to 0-7 above value2 held to 0-15, so 3 with 20 gives 0x3F; a 14-bit
    // controller n is paired with n + 32, 7 with 0x27, and 1000 holds both to 7F.
    const Case cases[] = {
        {"raw data byte",
         raw("90 3C pp"),
         {{-100000, "90 3C 00"},
          {-1, "90 3C 00"},
          {0, "90 3C 00"},
          {100, "90 3C 64"},
          {127, "90 3C 7F"},
          {160, "90 3C 7F"},
          {256, "90 3C 7F"},
          {1000, "90 3C 7F"},
          {100000, "90 3C 7F"}}},
        {"raw status byte", raw("pp 3C 40"), {{0x91, "91 3C 40"}, {0x190, "90 3C 40"}}},
        {"raw data byte under running status",
         raw("90 3C 40 3E pp"),
         {{200, "90 3C 40 3E 7F"}, {-5, "90 3C 40 3E 00"}}},
        {"raw data byte of a second message",
         raw("C0 05 B0 07 pp"),
         {{1000, "C0 05 B0 07 7F"}, {64, "C0 05 B0 07 40"}}},
        {"raw system exclusive", raw("F0 7D pp F7"), {{1000, "F0 7D 7F F7"}, {-1, "F0 7D 00 F7"}}},
        {"note",
         simple(Tr::kMidiNoteOn, var("pp"), num(64)),
         {{160, "90 7F 40"}, {-1, "90 00 40"}}},
        {"velocity",
         simple(Tr::kMidiNoteOn, num(60), var("pp")),
         {{100, "90 3C 64"}, {256, "90 3C 7F"}, {100000, "90 3C 7F"}, {-100000, "90 3C 00"}}},
        {"program", simple(Tr::kMidiProgramChange, var("pp"), num(0)), {{1000, "C0 7F"}}},
        {"song position",
         simple(Tr::kMidiSongPosition, var("pp"), num(0)),
         {{1000, "F2 68 07"}, {16384, "F2 7F 7F"}, {-1, "F2 00 00"}}},
        {"MTC quarter frame",
         simple(Tr::kMidiMTCQuarterFrame, var("pp"), num(20)),
         {{3, "F1 3F"}, {9, "F1 7F"}, {-1, "F1 0F"}}},
        {"pitch bend",
         simple(Tr::kMidiPitchBend, var("pp"), num(0)),
         {{-100000, "E0 00 00"},
          {-8193, "E0 00 00"},
          {0, "E0 00 40"},
          {8191, "E0 7F 7F"},
          {8192, "E0 7F 7F"},
          {100000, "E0 7F 7F"}}},
        {"pitch bend unipolar",
         simple(Tr::kMidiPitchBend, var("pp"), num(0), Tr::SimpleMidiMessage::kPitchUnipolar),
         {{-1, "E0 00 00"}, {8192, "E0 00 40"}, {16384, "E0 7F 7F"}}},
        {"14-bit controller value",
         simple(Tr::kMidiControlChange14, num(7), var("pp")),
         {{-1, "B0 07 00 B0 27 00"},
          {1000, "B0 07 07 B0 27 68"},
          {16383, "B0 07 7F B0 27 7F"},
          {16384, "B0 07 7F B0 27 7F"},
          {100000, "B0 07 7F B0 27 7F"}}},
        {"14-bit controller number",
         simple(Tr::kMidiControlChange14, var("pp"), num(0)),
         {{1000, "B0 7F 00 B0 7F 00"}, {-1, "B0 00 00 B0 20 00"}}},
        {"bank",
         simple(Tr::kMidiBankChange, var("pp"), num(5)),
         {{1000, "B0 00 07 B0 20 68 C0 05"}, {100000, "B0 00 7F B0 20 7F C0 05"}}},
        {"NRPN 7-bit value",
         simple(Tr::kMidiNRPN7, var("pp"), num(0)),
         {{128, "B0 63 01 B0 62 02 B0 06 7F B0 65 7F B0 64 7F"},
          {-1, "B0 63 01 B0 62 02 B0 06 00 B0 65 7F B0 64 7F"}}},
        {"NRPN 14-bit value",
         simple(Tr::kMidiNRPN14, var("pp"), num(0)),
         {{1000, "B0 63 01 B0 62 02 B0 06 07 B0 26 68 B0 65 7F B0 64 7F"},
          {100000, "B0 63 01 B0 62 02 B0 06 7F B0 26 7F B0 65 7F B0 64 7F"},
          {-100000, "B0 63 01 B0 62 02 B0 06 00 B0 26 00 B0 65 7F B0 64 7F"}}},
        {"NRPN number",
         parameterMsb,
         {{1000, "B0 63 7F B0 62 02 B0 06 05 B0 65 7F B0 64 7F"},
          {-1, "B0 63 00 B0 62 02 B0 06 05 B0 65 7F B0 64 7F"}}},
    };
    // Each value gets a new action, so only the install and pp change between sends; with no list
    // the message goes to every open output and Out1 is the one read.
    for (const Case& c : cases) {
        for (const auto& [value, expected] : c.sends) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(value));
            locals[index("pp")] = value;
            TTransMidiAction action(false);
            c.install(action, value);
            ASSERT_TRUE(perform(action));
            EXPECT_EQ(sent(out1), std::string("[") + expected + "]");
        }
    }
    // the log tells what was sent
    log.take();
    // 300 is held to 127 in the bytes, and the log shows the variable with the held value.
    locals[index("pp")] = 300;
    TTransMidiAction velocity(false);
    simple(Tr::kMidiNoteOn, num(60), var("pp"))(velocity, 0);
    ASSERT_TRUE(perform(velocity));
    EXPECT_EQ(log.take(), std::vector<std::string>{"out: Note On on ch. 1 with note:60 (0x3C) and "
                                                   "velocity:pp=127"});
}

// With no list anywhere the action sends to every open output; the preset's default out ports then
// narrow it to Out2.
TEST_F(TTransMidiActionSendTest, DefaultsAndEveryOpenOutput) {
    TTransMidiAction action(false);
    action.setRaw("F8", nullptr);
    // no list: every open output
    ASSERT_TRUE(perform(action));
    EXPECT_EQ(sent(out1), "[F8]");
    EXPECT_EQ(sent(out2), "[F8]");
    // the preset's default out ports
    Tr::TTransList preset(&project, &globals);
    preset.setDefaultOutPorts("MIDA00010004Out2");
    ASSERT_TRUE(perform(action, &preset));
    EXPECT_EQ(sent(out1), "");
    EXPECT_EQ(sent(out2), "[F8]");
}

// A list of only closed or unbound ports sends nothing and returns false, yet each attempt is
// logged and marked [port closed].
TEST_F(TTransMidiActionSendTest, ClosedPortsAndNothingToSend) {
    TTransMidiAction closed(false);
    closed.setSimple(Tr::kMidiNoteOn, num(0), num(60), num(1), 0, 0, 0, -1, -1, -1);
    closed.ports().add(aliases.getAlias("Out3", Tr::MIDIAlias::kOut, false, 0));
    closed.ports().add(aliases.getAlias("Nowhere", Tr::MIDIAlias::kOut, true, 0));
    EXPECT_FALSE(perform(closed));
    TTransMidiAction rawClosed(false);
    rawClosed.setRaw("F0 01 F7", nullptr);
    rawClosed.ports().add(aliases.getAlias("Nowhere", Tr::MIDIAlias::kOut, true, 0));
    EXPECT_FALSE(perform(rawClosed));
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{
                  "out: Note On on ch. 1 with note:60 (0x3C) and velocity:1 (0x01) [port closed]",
                  "out: MIDI F0 01 F7 [port closed]"}));

    // a text that did not install, no message, system exclusive as a simple type: nothing
    TTransMidiAction bad(false);
    bad.setRaw("90 3C", nullptr);
    bad.setRaw("90 3", nullptr);
    TTransMidiAction none(false);
    TTransMidiAction sysex(false);
    // A simple message of system exclusive type gives nothing to send and, like the other two,
    // leaves the log empty.
    sysex.setSimple(Tr::kMidiSystemExclusive, num(0), num(0), num(0), 0, 0, 0, -1, -1, -1);
    for (TTransMidiAction* action : {&bad, &none, &sysex})
        EXPECT_FALSE(perform(*action));
    EXPECT_EQ(sent(out1), "");
    EXPECT_EQ(sent(out2), "");
    EXPECT_TRUE(log.take().empty());

    // paused output (panic) sends nothing
    manager.setOutputPaused(true);
    TTransMidiAction any(false);
    any.setRaw("FA", nullptr);
    // While output is paused, perform returns false and nothing reaches Out1.
    EXPECT_FALSE(perform(any));
    EXPECT_EQ(sent(out1), "");
}

} // namespace
