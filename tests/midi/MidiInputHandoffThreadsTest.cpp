// A system input whose thread must never wait: while an edit holds the presets, what arrives is
// handed to a worker and comes out once the edit is over, in order; a full hand-off ring drops
// what arrives and says so once, then says when it has recovered.
#include "MidiRoadFixture.h"

#include "MidiPortsTestSupport.h"
#include "midi/MidiInputHandoff.h"

#include "../support/ReportedMessages.h"
#include "../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Blocks = std::vector<std::vector<uint8_t>>;
using TestSupport::waitUntil;

// NoteOn number n of a run: distinct notes and velocities, never velocity 0.
std::vector<uint8_t> noteOn(int n) {
    return {0x90, uint8_t(n / 127), uint8_t(n % 127 + 1)};
}
std::vector<uint8_t> controlChange(int n) {
    return {0xB0, uint8_t(n / 127), uint8_t(n % 127 + 1)};
}

class MidiInputHandoffThreadsTest : public MidiPortsTest::MidiRoadFixture {
protected:
    void SetUp() override {
        MidiRoadFixture::SetUp();
        addTranslator("Actv01Stop00OutO00");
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

// The JACK process thread must not format text: an invalid event it drops is reported by the
// worker.
TEST_F(MidiInputHandoffThreadsTest, InvalidEventsAreReportedByTheWorker) {
    class ReportThreads : public Vorn::ErrorMessageCallback {
    public:
        ReportThreads() { Vorn::addErrorCallback(this); }
        ~ReportThreads() override { Vorn::removeErrorCallback(this); }
        void message(int, const Vorn::VString& text) override {
            std::lock_guard<std::mutex> hold(mutex);
            reports.emplace_back(std::string(text.view()), std::this_thread::get_id());
        }
        std::mutex mutex;
        std::vector<std::pair<std::string, std::thread::id>> reports;
    } threads;
    std::thread::id inputThread;
    std::thread input([&] {
        inputThread = std::this_thread::get_id();
        system.feed(keys, {0x90, 0x80, 0x80});
        system.feed(keys, {0x90, 0x3C, 0x40});
    });
    input.join();
    EXPECT_EQ(sent(synth), "[B0 3C 40]");
    ASSERT_TRUE(waitUntil([&] { return errors.lines().size() == 1; }));
    EXPECT_EQ(errors.lines()[0], "1 Dropped an invalid MIDI event from MIDI IN \"Keys\": 90 80 "
                                 "80 (1 since the port was opened)");
    std::lock_guard<std::mutex> hold(threads.mutex);
    ASSERT_EQ(threads.reports.size(), 1u);
    EXPECT_NE(threads.reports[0].second, inputThread);
}

// A cycle takes the presets once, as it begins, for all its messages: an edit that comes during
// the cycle waits for the cycle's end; an edit that holds the presets as a cycle begins sends the
// whole cycle to the worker, which delivers it, in order, once the edit is over.
TEST_F(MidiInputHandoffThreadsTest, ACycleTakesThePresetsOnceForAllItsMessages) {
    Vorn::VRWLock& presets = engine.presetHandler().presetLock();
    std::atomic<bool> editing{false};
    std::atomic<bool> editDone{false};
    system.beginCycle(keys, 0);
    system.feed(keys, noteOn(0));
    std::thread edit([&] {
        presets.lockWrite();
        editing.store(true);
        waitUntil([&] { return editDone.load(); });
        presets.unlockWrite();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(editing.load()) << "the edit got the presets in the middle of a cycle";
    system.feed(keys, noteOn(1));
    EXPECT_EQ(system.sentBlocks(synth).size(), 2u);
    system.endCycle(keys);
    ASSERT_TRUE(waitUntil([&] { return editing.load(); }));

    system.beginCycle(keys, 5333);
    system.feed(keys, noteOn(2));
    system.feed(keys, noteOn(3));
    system.endCycle(keys);
    EXPECT_EQ(system.sentBlocks(synth).size(), 2u);
    editDone.store(true);
    edit.join();
    ASSERT_TRUE(waitUntil([&] { return system.sentBlocks(synth).size() == 4; }));

    system.beginCycle(keys, 10666);
    system.feed(keys, noteOn(4));
    system.endCycle(keys);
    EXPECT_EQ(system.sentBlocks(synth),
              (Blocks{controlChange(0), controlChange(1), controlChange(2), controlChange(3),
                      controlChange(4)}));
    EXPECT_TRUE(errors.lines().empty());
}

// Delivers when let, and records on which thread each message was delivered.
class GateListener : public Tr::MidiInputBase::DataListener {
public:
    void midiData(Tr::MidiInputBase*, int64_t, const uint8_t* data, int) override {
        std::lock_guard<std::mutex> hold(mutex);
        delivered.push_back({data[1], std::this_thread::get_id()});
    }
    bool tryMidiData(Tr::MidiInputBase* input, int64_t timestamp, const uint8_t* data,
                     int length) override {
        if (!open.load())
            return false;
        midiData(input, timestamp, data, length);
        return true;
    }
    std::vector<std::pair<int, std::thread::id>> take() {
        std::lock_guard<std::mutex> hold(mutex);
        return delivered;
    }
    std::atomic<bool> open{true};
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> delivered;
};

// Where output leaves in cycles, the worker's sends go into the next cycle: once a cycle handed
// a message over, the rest of that cycle must go the same way, even when the listener is free
// again, or it would leave ahead of the message handed over.
TEST(MidiInputHandoffCycles, ACycleThatHandedOverKeepsHandingOverAndTheNextStartsInline) {
    MidiPortsTest::NoFactory factory;
    MidiPortsTest::TestInput input(&factory);
    GateListener listener;
    input.setDataListener(&listener);
    Tr::MidiInputHandoff handoff(input);
    handoff.start();
    const std::thread::id inputThread = std::this_thread::get_id();
    const auto note = [&](uint8_t n) {
        const uint8_t bytes[] = {0x90, n, 0x40};
        handoff.deliver(0, bytes, 3);
    };

    handoff.beginCycle();
    note(1); // delivered at once
    listener.open.store(false);
    note(2); // handed over
    listener.open.store(true);
    ASSERT_TRUE(waitUntil([&] { return listener.take().size() == 2; }));
    note(3); // the worker is idle and the listener free, but this cycle handed over already
    ASSERT_TRUE(waitUntil([&] { return listener.take().size() == 3; }));
    handoff.beginCycle();
    note(4); // a new cycle that began with nothing waiting: at once again

    const auto delivered = listener.take();
    ASSERT_EQ(delivered.size(), 4u);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(delivered[n].first, n + 1);
    EXPECT_EQ(delivered[0].second, inputThread);
    EXPECT_NE(delivered[1].second, inputThread);
    EXPECT_NE(delivered[2].second, inputThread);
    EXPECT_EQ(delivered[3].second, inputThread);
    handoff.stop();
}

// A hand-off ends as soon as the listener is free again, even while the worker cannot run (a
// loaded machine): the input thread delivers what waits in the ring itself, in order, before its
// own messages, and the next cycle is inline again.
TEST(MidiInputHandoffCycles, TheInputThreadCatchesUpWithoutTheWorker) {
    MidiPortsTest::NoFactory factory;
    const std::thread::id inputThread = std::this_thread::get_id();
    for (const bool cycles : {true, false}) {
        SCOPED_TRACE(cycles ? "in cycles" : "without cycles");
        MidiPortsTest::TestInput input(&factory);
        GateListener listener;
        input.setDataListener(&listener);
        Tr::MidiInputHandoff handoff(input); // never started: no worker ever delivers
        const auto note = [&](uint8_t n) {
            const uint8_t bytes[] = {0x90, n, 0x40};
            handoff.deliver(0, bytes, 3);
        };
        const auto cycle = [&] {
            if (cycles)
                handoff.beginCycle();
        };

        cycle();
        listener.open.store(false); // an edit holds the presets
        note(1);
        note(2);
        cycle(); // still held: handed over too
        note(3);
        listener.open.store(true);
        cycle();
        note(4);
        cycle();
        note(5);

        const auto delivered = listener.take();
        ASSERT_EQ(delivered.size(), 5u);
        for (int n = 0; n < 5; ++n) {
            EXPECT_EQ(delivered[n].first, n + 1);
            EXPECT_EQ(delivered[n].second, inputThread);
        }
    }
}

} // namespace
