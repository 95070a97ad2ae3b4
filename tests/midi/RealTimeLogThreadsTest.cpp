// Log lines of a MIDI translation on a real-time thread (the JACK process thread): that thread
// neither formats them nor allocates for them nor waits for them, and the log thread makes of the
// records exactly the text a thread that may wait makes at once.
#include "engine/ActionTypes.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"
#include "engine/TTransEvent.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "engine/TTransStepMath.h"
#include "foundation/VStringList.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MidiManager.h"
#include "midi/TTransMidiAction.h"
#include "platform/RealTimeThread.h"

#include "../support/ThreadAllocations.h"
#include "../support/WaitUntil.h"
#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace MidiTestSupport;
using Log = Tr::TGlobalTranslateParams;

class RecordingLog : public Tr::TLogListener {
public:
    void logMessage(const Vorn::VString& text) override { add("message", text, 0, 0, 0); }
    void logIncoming(const Vorn::VString& text, int a, int b, int c) override {
        add("in", text, a, b, c);
    }
    void logOutgoing(const Vorn::VString& text, int a, int b, int c) override {
        add("out", text, a, b, c);
    }
    void logRule(const Vorn::VString& text, int a, int b, int c) override {
        add("rule", text, a, b, c);
    }
    size_t count() {
        std::lock_guard<std::mutex> hold(mutex_);
        return lines_.size();
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> hold(mutex_);
        std::vector<std::string> result;
        result.swap(lines_);
        return result;
    }

private:
    void add(const char* kind, const Vorn::VString& text, int a, int b, int c) {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(std::string(kind) + " " + std::to_string(a) + "/" + std::to_string(b) +
                         "/" + std::to_string(c) + " " + str(text));
    }
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

Tr::TTransMsgPtr translator(const Vorn::VString& in, const Vorn::VString& out, const char* rules) {
    Tr::TTransStepMath program;
    Vorn::VStringList errors;
    EXPECT_TRUE(program.parseCode(rules, errors)) << rules;
    Tr::TTransMsgPtr made = Tr::makeTranslator();
    made->build("t", in, out, program.toStored(), nullptr);
    return made;
}

class RealTimeLogThreadsTest : public ::testing::Test {
protected:
    RealTimeLogThreadsTest() {
        Tr::registerMidiActions();
        Tr::MidiManager::instance(); // the program's manager is there before any input

        engine.globals().setLogListener(&log);
        for (int kind : {Log::kLogMessages, Log::kLogIncoming, Log::kLogOutgoing, Log::kLogRules})
            engine.globals().setLogSwitch(kind, 1);
    }

    void deliver() {
        Tr::TTransEvent event;
        event.clear();
        event.type = Tr::kTypeMidi;
        event.level = Tr::kLevelInput;
        event.data = noteOn.data();
        event.dataLength = static_cast<int>(noteOn.size());
        uint32_t flags = 0;
        engine.processEvent(event, flags);
    }

    // deliver() on a thread marked real-time; returns what it allocated.
    int64_t deliverInRealTime() {
        int64_t allocations = -1;
        std::thread realTime([&] {
            Platform::RealTimeScope mark;
            const int64_t before = TestSupport::allocationsOfThisThread;
            deliver();
            allocations = TestSupport::allocationsOfThisThread - before;
        });
        realTime.join();
        return allocations;
    }

    Tr::MIDIAliasManager aliases;
    Tr::TTransEngine engine{Tr::TTransEngine::Options{true, 0, 0}};
    RecordingLog log;
    // The output alias names no open port: the sends fail, and their lines say so.
    Tr::MIDIAlias* nowhere = aliases.getAlias("Nowhere", Tr::MIDIAlias::kOut, true, 0);
    Tr::TTransList* preset = engine.presetHandler().addPreset(0);
    const std::vector<uint8_t> noteOn = bytes("90 3C 40");
};

TEST_F(RealTimeLogThreadsTest, EveryLogLineOfATranslationReadsTheSameFromTheLogThread) {
    Tr::TTransMidiAction rawIn(true);
    rawIn.setRaw("90 pp qq", nullptr);
    Tr::TTransMidiAction rawOut(false);
    rawOut.setRaw("B0 qq pp F0 01 02 F7", nullptr);
    rawOut.ports().add(nowhere);
    const NoteToControlChangeActions simple(nowhere);
    preset->addTranslator(translator(rawIn.toString(), rawOut.toString(),
                                     "rr=qq*2\nif pp>1 then ss=rr\nexit rules, execute Outgoing "
                                     "Action"));
    preset->addTranslator(
        translator(simple.in.toString(), simple.out.toString(), "goto \"nowhere\""));

    deliver(); // on a thread that may wait: the lines are told at once
    const std::vector<std::string> expected = log.take();
    ASSERT_EQ(expected.size(), 10u) << ::testing::PrintToString(expected);

    EXPECT_EQ(deliverInRealTime(), 0);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return log.count() >= expected.size(); }))
        << log.count() << " of " << expected.size();
    EXPECT_EQ(log.take(), expected);
    EXPECT_EQ(engine.globals().lostLogLines(), 0u);
}

// A hundred thousand rule lines at once (rules that jump until the limit): the ring takes what
// fits, the rest is counted, and the real-time thread neither allocates nor waits for room.
TEST_F(RealTimeLogThreadsTest, AFullRingDropsAndCountsTheRest) {
    const NoteToControlChangeActions simple(nowhere);
    preset->addTranslator(
        translator(simple.in.toString(), simple.out.toString(), "label \"a\"\ngoto \"a\""));
    EXPECT_EQ(deliverInRealTime(), 0);
    const uint64_t lost = engine.globals().lostLogLines();
    EXPECT_GT(lost, 0u);
    // in, the jump statement each time it runs (the last one finds the limit reached), the loop
    // and error lines, out
    const uint64_t made = 1 + (Tr::TTransStepMath::kMaxJumps + 1) + 2 + 1;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return log.count() + lost >= made; }));
    EXPECT_EQ(log.count() + lost, made);
}

} // namespace
