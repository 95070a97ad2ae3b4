// The road of one MIDI message: fake IN port -> MIDI manager -> engine -> translator -> fake OUT
// port, and the route that forwards the original.
#include "MidiRoadFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace MidiTestSupport;
using Msg = Tr::SimpleMidiMessage;
using Vorn::VString;

using MidiRoadTest = MidiPortsTest::MidiRoadFixture;

TEST_F(MidiRoadTest, NoteOnBecomesControlChange) {
    addTranslator("Actv01Stop00OutO00");
    ASSERT_TRUE(system.feed(keys, bytes("90 3C 40")));
    EXPECT_EQ(sent(synth), "[B0 3C 40]");
    EXPECT_EQ(sent(thru), "");
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{
                  "in: Note On on any channel=1 set 'pp' to ch. with any note and 'qq' to "
                  "note=60 with any velocity and 'rr' to velocity=64",
                  "out: Control Change on ch.'pp'=0 (ch.1) with CC#:qq=60 and value:rr=64"}));
    const uint32_t flags = activity.take();
    EXPECT_EQ(flags & (Tr::kActivityMidiIn | Tr::kActivityMatched | Tr::kActivityMidiOut),
              Tr::kActivityMidiIn | Tr::kActivityMatched | Tr::kActivityMidiOut);
    // another channel and note take the same road
    ASSERT_TRUE(system.feed(keys, bytes("95 40 7F")));
    EXPECT_EQ(sent(synth), "[B5 40 7F]");
}

TEST_F(MidiRoadTest, RouteForwardsOnlyWhatTheTranslatorLetsThrough) {
    router.createRoute(aliases.getAlias("Keys", Tr::MIDIAlias::kIn, false, 0),
                       aliases.getAlias("Thru", Tr::MIDIAlias::kOut, false, 0));
    addTranslator("Actv01Stop00OutO00");
    ASSERT_TRUE(system.feed(keys, bytes("90 3C 40")));
    EXPECT_EQ(sent(synth), "[B0 3C 40]");
    EXPECT_EQ(sent(thru), "");
    EXPECT_EQ(activity.take() & Tr::kActivityMidiThru, 0u);

    // a message no translator takes goes along the route
    ASSERT_TRUE(system.feed(keys, bytes("80 3C 00")));
    EXPECT_EQ(sent(synth), "");
    EXPECT_EQ(sent(thru), "[80 3C 00]");
    EXPECT_EQ(activity.take() & Tr::kActivityMidiThru, Tr::kActivityMidiThru);

    // a translator that outputs the original lets it through as well
    engine.presetHandler().clearPresets();
    addTranslator("Actv01Stop00OutO01");
    ASSERT_TRUE(system.feed(keys, bytes("90 3C 40")));
    EXPECT_EQ(sent(synth), "[B0 3C 40]");
    EXPECT_EQ(sent(thru), "[90 3C 40]");
    EXPECT_EQ(activity.take() & Tr::kActivityMidiThru, Tr::kActivityMidiThru);

    // without the route nothing is forwarded
    router.removeRoute(0);
    ASSERT_TRUE(system.feed(keys, bytes("90 3C 40")));
    EXPECT_EQ(sent(thru), "");
}

TEST_F(MidiRoadTest, UnboundOutputLogsPortClosed) {
    Tr::TTransMidiAction in(true);
    in.setRaw("90 3C pp", nullptr);
    Tr::TTransMidiAction out(false);
    out.setRaw("B0 07 pp", nullptr);
    out.ports().add(aliases.getAlias("Nowhere", Tr::MIDIAlias::kOut, true, 0));
    Tr::TTransList* preset = engine.presetHandler().addPreset(0);
    Tr::TTransMsgPtr translator = Tr::makeTranslator();
    translator->build("closed", in.toString(), out.toString(), "", nullptr);
    preset->addTranslator(std::move(translator));
    ASSERT_TRUE(system.feed(keys, bytes("90 3C 11")));
    EXPECT_EQ(sent(synth), "");
    EXPECT_EQ(log.take(), (std::vector<std::string>{"in: MIDI 90 3C 11,  pp=0x11",
                                                    "out: MIDI B0 07 11 [port closed]"}));
}

// An open output with no room for more is not a closed port: the log says the message was
// dropped, and the manager's check reports the drops once, counted, however many it finds.
TEST_F(MidiRoadTest, AFullOutputLogsTheDropAndTheCheckReportsItOnce) {
    MidiPortsTest::RecordingControl control;
    manager.addDeviceControlListener(&control);
    addTranslator("Actv01Stop00OutO00");
    system.setFull(synth, true);
    ASSERT_TRUE(system.feed(keys, bytes("90 3C 40")));
    ASSERT_TRUE(system.feed(keys, bytes("90 3D 40")));
    EXPECT_EQ(sent(synth), "");
    const std::vector<std::string> lines = log.take();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "out: Control Change on ch.'pp'=0 (ch.1) with CC#:qq=60 and value:rr=64 "
                        "[buffer full, dropped]");
    manager.checkOutputDrops();
    ASSERT_TRUE(system.feed(keys, bytes("90 3E 40")));
    manager.checkOutputDrops();
    EXPECT_EQ(control.take(),
              (std::vector<std::string>{"problem: MIDI OUT \"Synth\" cannot take messages as fast "
                                        "as they are sent: 2 dropped (its buffer for one cycle is "
                                        "full)"}));
    system.setFull(synth, false);
    ASSERT_TRUE(system.feed(keys, bytes("90 3F 40")));
    EXPECT_EQ(sent(synth), "[B0 3F 40]");
    EXPECT_EQ(log.take().back(), "out: Control Change on ch.'pp'=0 (ch.1) with CC#:qq=63 and "
                                 "value:rr=64");
    manager.removeDeviceControlListener(&control);
}

} // namespace
