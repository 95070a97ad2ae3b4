/*
 * Drives TTransEngine through the ManualEngineTest fixture, which supplies the engine, a manual
 * clock, the recorded activity flags and preset() for adding translator lists. Each test builds
 * translators from FakeActions incoming and outgoing strings. It then feeds an event through
 * processEvent or raw bytes through midiData. It checks the returned activity flags and the ids
 * the Recorder singleton logged for executed outgoing actions. Deferred work shows up only after
 * the clock advances and runDue is called on the dispatcher.
 */
#include "engine/TTransEngine.h"
#include "engine/TPresetHandler.h"
#include "engine/TRuntimeDispatcher.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "foundation/SystemClock.h"
#include "platform/fake/ManualClock.h"

#include "FakeActions.h"
#include "ManualEngineTest.h"

#include <gtest/gtest.h>

namespace {

using FakeActions::Recorder;
using Tr::TTransEngine;
using Tr::TTransList;
using Vorn::VString;

class TTransEngineTest : public ManualEngineTest {
protected:
    // Every translator is named "t"; the returned pointer stays owned by the list it was added to.
    Tr::TTransMsg* add(TTransList* target, const VString& in, const VString& out,
                       const VString& options = "") {
        Tr::TTransMsgPtr t = Tr::makeTranslator();
        t->build("t", in, out, options, nullptr);
        return target->addTranslator(std::move(t));
    }
    static Tr::TTransEvent event(int type, int key, int level = 0) {
        Tr::TTransEvent result;
        // Cleared first so locals and any field not set here start from their reset values.
        result.clear();
        result.type = type;
        result.key = key;
        result.level = level;
        return result;
    }
    uint32_t process(Tr::TTransEvent e) {
        uint32_t flags = 0;
        engine->processEvent(e, flags);
        return flags;
    }
    std::vector<int> ids() { return Recorder::instance().ids(); }
};

// Walk for key 1: the first Stop translator listens for key 2 and is passed over. The second runs
// id 1. The third matches, runs id 2 and its Stop ends everything, so the last translator of the
// first preset and the whole second preset are skipped.
TEST_F(TTransEngineTest, StopEndsTheWalkOnlyWhenItsTranslatorMatches) {
    TTransList* first = preset();
    add(first, FakeActions::incoming(1, 2), FakeActions::outgoing(9), "Stop01");
    add(first, FakeActions::incoming(1, 1), FakeActions::outgoing(1));
    add(first, FakeActions::incoming(1, 1), FakeActions::outgoing(2), "Stop01");
    add(first, FakeActions::incoming(1, 1), FakeActions::outgoing(3));
    TTransList* second = preset();
    add(second, FakeActions::incoming(1, 1), FakeActions::outgoing(4));
    add(second, FakeActions::incoming(1, 3), FakeActions::outgoing(5));

    EXPECT_EQ(process(event(1, 1)),
              Tr::kActivityMatched | Tr::kActivityMidiIn | Tr::kActivityMidiOut);
    EXPECT_EQ(ids(), (std::vector<int>{1, 2}));
    Recorder::instance().clear();
    process(event(1, 3)); // the later preset still sees what the stopping translator ignores
    EXPECT_EQ(ids(), std::vector<int>{5});
    // Key 4 matches no translator, so only the input flag is reported.
    EXPECT_EQ(process(event(1, 4)), Tr::kActivityMidiIn);
}

TEST_F(TTransEngineTest, LastMatchingTranslatorDecidesSwallowing) {
    struct Case {
        const char* firstOptions;
        const char* secondOptions;
        int key;
        bool swallowedBefore;
        bool swallowedAfter;
    };
    // In each row the last enabled translator that matches sets the result: OutO00 leaves
    // swallowed true, OutO01 leaves it false. Row four starts true, matches nothing and stays
    // true. In row five the second translator is disabled, so the first one's OutO00 decides.
    const Case cases[] = {
        {"OutO01", "OutO00", 1, false, true},
        {"OutO00", "OutO01", 1, true, false},
        {"OutO00", "OutO00", 9, false, false}, // nothing matched: unchanged
        {"OutO00", "OutO00", 9, true, true},
        // rules that skip the outgoing action would also leave it alone; a disabled one does
        {"OutO00", "Actv00OutO01", 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondOptions);
        engine->presetHandler().clearPresets();
        TTransList* p = preset();
        add(p, FakeActions::incoming(1, 1), "", c.firstOptions);
        add(p, FakeActions::incoming(1, 1), "", c.secondOptions);
        const uint8_t noteOn[3] = {0x90, 60, 100};
        bool swallowed = c.swallowedBefore;
        engine->midiData(c.key, 0, noteOn, 3, swallowed);
        EXPECT_EQ(swallowed, c.swallowedAfter);
    }
}

TEST_F(TTransEngineTest, MidiDataIgnoresEmptyInputAndFlagsRealtimeBytes) {
    const uint8_t clockByte[1] = {0xF8};
    bool swallowed = true;
    // A null buffer with a nonzero length and a real buffer of zero length are both dropped before
    // any statistics or activity are recorded.
    engine->midiData(0, 0, nullptr, 3, swallowed);
    engine->midiData(0, 0, clockByte, 0, swallowed);
    EXPECT_EQ(engine->globals().stats().events(), 0);
    EXPECT_TRUE(activity.flags.empty());
    engine->midiData(0, 0, clockByte, 1, swallowed);
    EXPECT_EQ(activity.flags, std::vector<uint32_t>{Tr::kActivityMidiIn | Tr::kActivityMidiClock});
}

TEST_F(TTransEngineTest, DisabledProcessingRunsOnlyEnableActions) {
    TTransList* p = preset();
    add(p, FakeActions::incoming(1, 1), FakeActions::outgoing(1, 0, 1));
    add(p, FakeActions::incoming(1, 1), FakeActions::outgoing(2, 0, 6));
    add(p, FakeActions::incoming(1, 1), FakeActions::outgoing(3, 0, 1));
    // With processing off, all three translators still count as matched, yet only the one whose
    // outgoing was built with 6 as its third argument runs.
    engine->globals().setProcessingEnabled(0);
    const uint32_t flags = process(event(1, 1));
    EXPECT_EQ(ids(), std::vector<int>{2});
    EXPECT_TRUE(flags & Tr::kActivityMatched);
    EXPECT_EQ(engine->globals().stats().matched(), 3);
}

TEST_F(TTransEngineTest, DeactivatedPresetSeesItsOwnDeactivationOnly) {
    TTransList* first = preset();
    add(first, FakeActions::incoming(5, 0), FakeActions::outgoing(1));
    TTransList* second = preset(false);
    add(second, FakeActions::incoming(5, 0), FakeActions::outgoing(2));
    TTransList* third = preset();
    add(third, FakeActions::incoming(5, 1), FakeActions::outgoing(3));

    Recorder::instance().clear(); // building the second preset deactivated it
    // Only the first preset's own translator runs; the second listens for the same event but is
    // inactive.
    first->setActive(false);
    const auto executions = Recorder::instance().executions();
    ASSERT_EQ(executions.size(), 1u);
    EXPECT_EQ(executions[0].id, 1);
    EXPECT_EQ(executions[0].locals[1], 0); // pp: the preset's index
    Recorder::instance().clear();
    // Activating the second preset runs the third preset's translator, and locals[1] carries 1,
    // the index of the preset that changed.
    second->setActive(true);
    EXPECT_EQ(ids(), std::vector<int>{3});
    EXPECT_EQ(Recorder::instance().executions()[0].locals[1], 1);
}

TEST_F(TTransEngineTest, ActionsAboveTheEventLevelRunOnTheDispatcher) {
    struct Case {
        int eventLevel;
        int actionLevel;
        bool inline_;
    };
    // An action runs inline only when its level is not above the event's: 0 on 0 and 1 on 1 run at
    // once, while 1 over 0, 3 over 0 and 3 over 2 wait. Either way exactly one execution exists
    // after runDue.
    const Case cases[] = {{0, 0, true}, {0, 1, false}, {0, 3, false}, {1, 1, true}, {2, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actionLevel);
        Recorder::instance().clear();
        engine->presetHandler().clearPresets();
        add(preset(), FakeActions::incoming(1, 1), FakeActions::outgoing(7, c.actionLevel));
        process(event(1, 1, c.eventLevel));
        EXPECT_EQ(ids().size(), c.inline_ ? 1u : 0u);
        engine->dispatcher().runDue();
        const auto executions = Recorder::instance().executions();
        ASSERT_EQ(executions.size(), 1u);
        EXPECT_EQ(executions[0].onDispatcher, !c.inline_);
    }
}

TEST_F(TTransEngineTest, DelayedActionSeesTheLocalsOfItsTrigger) {
    TTransList* p = preset();
    // Delays are a fixed 10 ms for the first, oo for the second, which the test sets to 25 through
    // locals[0], and one second for the third; nothing runs at processing time.
    add(p, FakeActions::incoming(1, 1), FakeActions::outgoing(1), "Dlay10:Millis");
    add(p, FakeActions::incoming(1, 2), FakeActions::outgoing(2), "Dlayoo:Millis");
    add(p, FakeActions::incoming(1, 3), FakeActions::outgoing(3), "Dlay1:Seconds");
    Tr::TTransEvent first = event(1, 1);
    first.locals[0] = 7;
    process(first);
    Tr::TTransEvent second = event(1, 2);
    second.locals[0] = 25; // also its delay
    process(second);
    process(event(1, 3));
    EXPECT_TRUE(ids().empty());

    // At 9 ms the 10 ms delay is not reached, so nothing runs. At 10 ms id 1 runs, at 25 ms id 2
    // runs and at 1000 ms id 3 runs.
    clock.advance(9);
    engine->dispatcher().runDue();
    EXPECT_TRUE(ids().empty());
    clock.advance(1);
    engine->dispatcher().runDue();
    clock.advance(15);
    engine->dispatcher().runDue();
    const auto executions = Recorder::instance().executions();
    ASSERT_EQ(executions.size(), 2u);
    EXPECT_EQ(executions[0].locals[0], 7);
    EXPECT_EQ(executions[0].locals[3], 1); // captured by the match
    EXPECT_EQ(executions[1].locals[0], 25);
    clock.advance(975);
    engine->dispatcher().runDue();
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));
}

TEST_F(TTransEngineTest, EngineNotificationsPostTheirEvents) {
    TTransList* p = preset();
    add(p, FakeActions::incoming(6, 2), FakeActions::outgoing(1));
    add(p, FakeActions::incoming(6, 0), FakeActions::outgoing(2, 0, 6));
    add(p, FakeActions::incoming(6, 1), FakeActions::outgoing(3));
    engine->globals().setGlobalVariable(0, 42);

    // Opening a project clears global variable 0 at once but only queues its event, so its
    // translator runs after runDue.
    engine->presetHandler().notifyProjectOpened();
    EXPECT_EQ(engine->globals().globalVariable(0), 0);
    engine->dispatcher().runDue();
    auto executions = Recorder::instance().executions();
    ASSERT_EQ(executions.size(), 1u);
    EXPECT_EQ(executions[0].locals[0], 1);

    // Turning processing off and back on queues two more events; after runDue the ids read 1, 2, 3
    // across all three notifications.
    engine->setProcessing(false);
    engine->setProcessing(true);
    engine->dispatcher().runDue();
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));
}

TEST_F(TTransEngineTest, PanicSilencesEveryChannelAndPausesOutput) {
    class Output : public Tr::TEngineMidiOutput {
    public:
        void sendToAllOutputs(const uint8_t* data, int length) override {
            sent.emplace_back(data, data + length);
        }
        void setOutputPaused(bool value) override { paused = value; }
        std::vector<std::vector<uint8_t>> sent;
        bool paused = false;
    } output;
    engine->setMidiOutput(&output);
    // Panic turns processing off and sends controllers 120 and 123 on each of the 16 channels,
    // from channel 1 to channel 16, 32 messages in all. It also pauses the output until processing
    // is turned back on.
    engine->panic();
    EXPECT_EQ(engine->globals().processingEnabled(), 0);
    ASSERT_EQ(output.sent.size(), 32u);
    EXPECT_EQ(output.sent[0], (std::vector<uint8_t>{0xB0, 120, 0}));
    EXPECT_EQ(output.sent[31], (std::vector<uint8_t>{0xBF, 123, 0}));
    EXPECT_TRUE(output.paused);
    engine->setProcessing(true);
    EXPECT_FALSE(output.paused);
    // Detached before the local output object goes out of scope, so the engine keeps no pointer to
    // it.
    engine->setMidiOutput(nullptr);
}

} // namespace
