// A system input whose thread must never wait: while an edit holds the presets, what arrives is
// handed to a worker and comes out once the edit is over, in order; a full hand-off ring drops
// what arrives and says so once, then says when it has recovered.
#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "midi/MIDIAlias.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MidiManager.h"
#include "midi/MidiMessageType.h"
#include "midi/MidiSystemFactory.h"
#include "midi/TTransMidiAction.h"
#include "platform/fake/FakeMidiSystem.h"

#include "../support/ReportedMessages.h"
#include "../support/WaitUntil.h"
#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using Msg = Tr::SimpleMidiMessage;
using Blocks = std::vector<std::vector<uint8_t>>;
using TestSupport::waitUntil;

// NoteOn number n of a run: distinct notes and velocities, never velocity 0.
std::vector<uint8_t> noteOn(int n) {
    return {0x90, uint8_t(n / 127), uint8_t(n % 127 + 1)};
}
std::vector<uint8_t> controlChange(int n) {
    return {0xB0, uint8_t(n / 127), uint8_t(n % 127 + 1)};
}

class MidiInputHandoffThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tr::registerMidiActions();
        keys = system.addPort(true, "Keys");
        synth = system.addPort(false, "Synth");
        manager.addFactory(&factory);
        manager.connectEngine(&engine);
        manager.start();
        manager.refresh(true);
        ASSERT_TRUE(manager.open(manager.findEntry("Keys", 0, true), true));
        ASSERT_TRUE(manager.open(manager.findEntry("Synth", 0, false), false));
        // NoteOn -> ControlChange of the same numbers, to Synth
        using namespace MidiTestSupport;
        Tr::TTransMidiAction in(true);
        in.setSimple(Tr::kMidiNoteOn, num(0), num(0), num(0), 0, 0,
                     Msg::kChannelAny | Msg::kChannelSetVar | Msg::kValue1Any | Msg::kValue1SetVar |
                         Msg::kValue2Any | Msg::kValue2SetVar,
                     index("pp"), index("qq"), index("rr"));
        Tr::TTransMidiAction out(false);
        out.setSimple(Tr::kMidiControlChange, var("pp"), var("qq"), var("rr"), 0, 0, 0, -1, -1, -1);
        out.ports().add(aliases.getAlias("Synth", Tr::MIDIAlias::kOut, false, 0));
        Tr::TTransMsgPtr translator = Tr::makeTranslator();
        translator->build("note to cc", in.toString(), out.toString(), "Actv01Stop00OutO00",
                          nullptr);
        engine.presetHandler().addPreset(0)->addTranslator(std::move(translator));
    }
    void TearDown() override {
        manager.stop();
        manager.connectEngine(nullptr);
        manager.removeFactory(&factory);
    }

    // Feeds notes first..last-1 on a thread of their own (the input thread) while an edit holds
    // the presets; true when the input thread got through them all without waiting for it.
    // With awaitReport the edit lasts until something is reported.
    bool feedDuringEdit(int first, int last, bool awaitReport = false) {
        Vorn::VRWLock& presets = engine.presetHandler().presetLock();
        presets.lockWrite();
        std::atomic<bool> fed{false};
        std::thread input([&] {
            for (int n = first; n < last; ++n)
                system.feed(keys, noteOn(n));
            fed.store(true);
        });
        const bool neverWaited = waitUntil([&] { return fed.load(); });
        if (awaitReport)
            waitUntil([&] { return !errors.lines().empty(); });
        duringEdit = system.sentBlocks(synth);
        editReports = errors.lines();
        presets.unlockWrite();
        input.join();
        return neverWaited;
    }

    TestSupport::ReportedMessages errors;
    Platform::FakeMidiSystem system;
    Tr::MIDIAliasManager aliases;
    Tr::TTransEngine engine{Tr::TTransEngine::Options{true, 0, 0}};
    Tr::MidiManager manager{Tr::MidiManager::Options{&aliases, false}};
    Tr::MidiSystemFactory factory{system};
    std::string keys;
    std::string synth;
    Blocks duringEdit;
    std::vector<std::string> editReports;
};

TEST_F(MidiInputHandoffThreadsTest, WhatArrivesDuringAnEditComesOutAfterItInOrder) {
    constexpr int kNotes = 300;
    ASSERT_TRUE(feedDuringEdit(0, kNotes)) << "the input thread waited for the edit";
    EXPECT_TRUE(duringEdit.empty());
    ASSERT_TRUE(waitUntil([&] { return system.sentBlocks(synth).size() == kNotes; }));
    Blocks expected;
    for (int n = 0; n < kNotes; ++n)
        expected.push_back(controlChange(n));
    EXPECT_EQ(system.sentBlocks(synth), expected);

    // the worker has caught up: the next message is translated on the input thread again
    system.feed(keys, noteOn(kNotes));
    expected.push_back(controlChange(kNotes));
    EXPECT_EQ(system.sentBlocks(synth), expected);
    EXPECT_TRUE(errors.lines().empty());
}

TEST_F(MidiInputHandoffThreadsTest, AFullRingDropsWhatArrivesReportsOnceAndRecovers) {
    constexpr int kNotes = 3000; // more than the ring holds
    ASSERT_TRUE(feedDuringEdit(0, kNotes, true)) << "the input thread waited for the edit";
    const std::string overflow = "0 MIDI IN buffer overflow (MIDI messages lost).";
    // told while the edit still runs, not only once it is over
    EXPECT_EQ(editReports, std::vector<std::string>{overflow});
    EXPECT_TRUE(duringEdit.empty());
    ASSERT_TRUE(waitUntil([&] { return errors.lines().size() == 2; }));
    EXPECT_EQ(errors.lines(), (std::vector<std::string>{overflow, "2 MIDI IN buffer OK."}));

    // the oldest were kept, in order; the ones that found the ring full were dropped
    const Blocks out = system.sentBlocks(synth);
    ASSERT_GT(out.size(), 1000u);
    ASSERT_LT(out.size(), size_t(kNotes));
    for (size_t n = 0; n < out.size(); ++n)
        ASSERT_EQ(out[n], controlChange(int(n))) << n;
    system.feed(keys, noteOn(kNotes));
    EXPECT_EQ(system.sentBlocks(synth).back(), controlChange(kNotes));
    EXPECT_EQ(errors.lines().size(), 2u);
}

} // namespace
