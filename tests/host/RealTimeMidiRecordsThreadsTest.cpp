// What the GUI sees of MIDI on a real-time input thread — the MIDI IN and MIDI OUT records
// (types 10 and 11) and the editor's capture — costs that thread no allocation and no wait: it
// only copies the bytes into rings, and other threads make the records and the actions.
#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"
#include "engine/TTransList.h"
#include "host/MidiCaptureList.h"
#include "host/TMBEventQueue.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MidiManager.h"
#include "midi/MidiSystemFactory.h"
#include "platform/RealTimeThread.h"
#include "platform/fake/FakeMidiSystem.h"

#include "../midi/MidiTestSupport.h"
#include "../support/ThreadAllocations.h"
#include "../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Tr::TMBEventQueue;

// Times the calling thread gave up the processor because it had to wait.
long waitsOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

class RealTimeMidiRecordsTest : public ::testing::Test {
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
        engine.presetHandler().addPreset(0)->addTranslator(MidiTestSupport::noteToControlChange(
            aliases.getAlias("Synth", Tr::MIDIAlias::kOut, false, 0), "Actv01Stop00OutO00"));
        queue->setMidiManager(&manager, &aliases);
    }
    void TearDown() override {
        capture.close(); // the filter goes before the engine
        queue->stop();
        manager.stop();
        manager.connectEngine(nullptr);
        manager.removeFactory(&factory);
    }

    struct Cost {
        int64_t allocations = -1;
        long waits = -1;
    };
    // Feeds the notes on a thread marked real-time; what that cost the thread.
    Cost feedInRealTime(int notes) {
        const std::vector<uint8_t> note = MidiTestSupport::bytes("90 3C 40");
        Cost cost;
        std::thread realTime([&] {
            Platform::RealTimeScope mark;
            const int64_t allocationsBefore = TestSupport::allocationsOfThisThread;
            const long waitsBefore = waitsOfThisThread();
            for (int i = 0; i < notes; ++i)
                system.feed(keys, note);
            cost.allocations = TestSupport::allocationsOfThisThread - allocationsBefore;
            cost.waits = waitsOfThisThread() - waitsBefore;
        });
        realTime.join();
        return cost;
    }

    // Every record as "type text".
    std::vector<std::string> records() {
        std::vector<std::string> lines;
        TMBEventQueue::Event event;
        while (queue->getLogEvent(event))
            lines.push_back(std::to_string(event.fields[0]) + " " +
                            MidiTestSupport::str(event.text));
        return lines;
    }

    Platform::FakeMidiSystem system;
    Tr::MIDIAliasManager aliases;
    Tr::TTransEngine engine{Tr::TTransEngine::Options{true, 0, 0}};
    Tr::MidiManager manager{Tr::MidiManager::Options{&aliases, false}};
    Tr::MidiSystemFactory factory{system};
    std::unique_ptr<TMBEventQueue> queue = std::make_unique<TMBEventQueue>();
    Tr::MidiCaptureList capture{*queue};
    std::string keys;
    std::string synth;
};

TEST_F(RealTimeMidiRecordsTest, RecordsAndCaptureCostTheInputThreadNothing) {
    constexpr int kNotes = 50;
    // The fake output keeps what it is sent, allocating: here it has no room and keeps nothing
    // (the translations still pass the output filter).
    system.setFull(synth, true);
    feedInRealTime(1); // the first use of the path's own state is not part of the probe
    ASSERT_TRUE(queue->setEventTypeEnabled(TMBEventQueue::kMidiIn, true));
    ASSERT_TRUE(queue->setEventTypeEnabled(TMBEventQueue::kMidiOut, true));
    capture.start(manager);
    const Cost cost = feedInRealTime(kNotes);
    EXPECT_EQ(cost.allocations, 0);
    EXPECT_EQ(cost.waits, 0);

    // Each note as it came in, as it went out, and as the editor captured it.
    std::vector<std::string> seen;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        for (std::string& line : records())
            seen.push_back(std::move(line));
        return seen.size() >= 3 * kNotes;
    })) << seen.size();
    int in = 0, out = 0, captured = 0;
    for (const std::string& line : seen) {
        in += line == "10 90 3C 40";
        out += line == "11 B0 3C 40";
        captured += line == "25 Note On on ch. 1 with note:60 (0x3C) and velocity:64 (0x40)";
    }
    EXPECT_EQ(in, kNotes);
    EXPECT_EQ(out, kNotes);
    EXPECT_EQ(captured, kNotes);
    EXPECT_EQ(capture.count(), kNotes);
}

} // namespace
