// What a translation on a real-time thread (the JACK process thread) starts beside it — a delayed
// action, a timer start, a preset change, an action queued while the dispatcher is busy, log
// lines of every kind, all while an edit waits for the presets — costs that thread no allocation
// and no wait: the dispatcher's lock is held by another thread throughout, and the thread still
// gets through. (The log lines of MIDI actions: tests/midi/RealTimeLogThreadsTest.cpp.)
#include "ManualEngineTest.h"

#include "engine/TRuntimeDispatcher.h"
#include "engine/TTransAction.h"
#include "engine/TTransMsg.h"
#include "engine/TTransStepMath.h"
#include "engine/VarOrNumber.h"
#include "foundation/VStringList.h"
#include "platform/RealTimeThread.h"

#include "../support/ThreadAllocations.h"
#include "../support/WaitUntil.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using FakeActions::Recorder;

// The log lines as they are handed over.
class LogLines : public Tr::TLogListener {
public:
    void logMessage(const Vorn::VString& text) override { add("", text); }
    void logIncoming(const Vorn::VString& text, int, int, int) override { add("IN ", text); }
    void logOutgoing(const Vorn::VString& text, int, int, int) override { add("OUT ", text); }
    void logRule(const Vorn::VString& text, int, int, int) override { add("RULE ", text); }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> hold(mutex_);
        std::vector<std::string> taken;
        taken.swap(lines_);
        return taken;
    }
    size_t count() {
        std::lock_guard<std::mutex> hold(mutex_);
        return lines_.size();
    }

private:
    void add(const char* prefix, const Vorn::VString& text) {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(prefix + std::string(text.view()));
    }
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class RealTimeProbeTest : public ManualEngineTest {
protected:
    // A translator of the one preset: incoming fake key, then the outgoing text.
    Tr::TTransMsg* add(int key, const Vorn::VString& outgoing, const char* rules = "") {
        Tr::TTransStepMath program;
        Vorn::VStringList errors;
        EXPECT_TRUE(program.parseCode(rules, errors)) << rules;
        Tr::TTransMsgPtr translator = Tr::makeTranslator();
        translator->build("t", FakeActions::incoming(1, key), outgoing, program.toStored(),
                          nullptr);
        Tr::TTransMsg* added = translator.get();
        presets_->addTranslator(std::move(translator));
        return added;
    }

    Tr::TTransList* presets_ = preset();
};

TEST_F(RealTimeProbeTest, SidePathsOfATranslationNeitherAllocateNorWait) {
    add(1, FakeActions::outgoing(11))->outgoing()->setDelay(2, Tr::VarOrNumber::number(100));
    add(2, "Tim0TimS0004Beat4:0:250");
    add(3, "Pres000000");
    add(4, FakeActions::outgoing(14, Tr::kLevelDispatcherOnly));
    add(5, "EnDi01", "pp=5\nif pp>1 then qq=pp*2\nlabel \"a\"\ngoto \"b\"");
    preset()->setActive(false); // the preset change's target
    LogLines log;
    Tr::TGlobalTranslateParams& globals = engine->globals();
    globals.setLogListener(&log);
    for (int kind :
         {Tr::TGlobalTranslateParams::kLogMessages, Tr::TGlobalTranslateParams::kLogIncoming,
          Tr::TGlobalTranslateParams::kLogOutgoing, Tr::TGlobalTranslateParams::kLogRules})
        globals.setLogSwitch(kind, 1);

    // The dispatcher is busy (its lock held) and an edit waits for the presets (a reader holds
    // them, a writer queues behind it).
    Vorn::VRWLock& presetLock = engine->presetHandler().presetLock();
    presetLock.lockRead();
    std::atomic<bool> release{false};
    std::atomic<bool> writerDone{false};
    std::thread busyDispatcher([&] {
        Vorn::ScopedLock hold(engine->dispatcher().getLock());
        while (!release.load())
            std::this_thread::yield();
    });
    std::thread editor([&] {
        presetLock.lockWrite();
        presetLock.unlockWrite();
        writerDone.store(true);
    });

    std::atomic<bool> delivered{false};
    int64_t allocations = -1;
    std::thread realTime([&] {
        Platform::RealTimeScope mark;
        const int64_t before = TestSupport::allocationsOfThisThread;
        for (int key = 1; key <= 5; ++key) {
            Tr::TTransEvent event;
            event.clear();
            event.type = 1;
            event.key = key;
            uint32_t flags = 0;
            engine->processEvent(event, flags);
        }
        allocations = TestSupport::allocationsOfThisThread - before;
        delivered.store(true);
    });
    const bool gotThrough = TestSupport::waitUntil([&] { return delivered.load(); });
    EXPECT_FALSE(writerDone.load()); // the edit was still waiting all along
    release.store(true);
    presetLock.unlockRead();
    busyDispatcher.join();
    editor.join();
    realTime.join();
    ASSERT_TRUE(gotThrough) << "the real-time thread waited for a lock another thread held";
    EXPECT_EQ(allocations, 0);
    // its lines, made on the log thread once the presets were free again
    const std::vector<std::string> expected{"RULE assignment: (pp=5) = 5",
                                            "RULE condition satisfied: if pp>1 then qq=pp*2",
                                            "RULE expression: (if pp>1 then qq=pp*2) = 10",
                                            "RULE Goto \"b\"",
                                            "RULE Error: Cannot find jump destination: \"b\"",
                                            "OUT enabled processing"};
    EXPECT_TRUE(TestSupport::waitUntil([&] { return log.count() >= expected.size(); }));
    EXPECT_EQ(log.take(), expected);

    // Everything it started is there: the timer start, the preset change and the queued action
    // now, the delayed action 100 ms later.
    EXPECT_EQ(engine->dispatcher().runDue(), 3);
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"OUT Timer 4 times \"Beat\": 250 ms (initial delay: 0 ms)",
                                        "OUT activate only next preset",
                                        "Deactivated preset: ", "Activated preset: "}));
    EXPECT_EQ(Recorder::instance().ids(), std::vector<int>{14});
    EXPECT_TRUE(engine->presetHandler().preset(1)->isActive());
    clock.advance(100);
    EXPECT_EQ(engine->dispatcher().runDue(), 1);
    EXPECT_EQ(Recorder::instance().ids(), (std::vector<int>{14, 11}));
}

} // namespace
