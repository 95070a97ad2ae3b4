/*
 * Tests recording global keystrokes into a translator's outgoing key action, which the recorder
 * finds through its registry handle. The fixture builds an engine with one preset holding a
 * translator with a key action, a fake desktop whose capture the test types into, and a queue with
 * kToFront enabled. start begins key capture and destroying the recorder ends it. In between,
 * recorded keystrokes update the action, and the test counts the bring-to-front records queued. A
 * failed capture makes start return false, and an action replaced after start is not written to.
 */
#include "host/KeystrokeRecorder.h"

#include "actions/TTransKeyAction.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "foundation/HandleRegistry.h"
#include "host/TMBEventQueue.h"
#include "project/RegisterAllActions.h"

#include "../actions/FakeDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Platform::GlobalInputCapture;
using Tr::KeystrokeRecorder;

constexpr uint16_t kScanCtrl = 29;
constexpr uint16_t kScanA = 30;
constexpr uint16_t kScanB = 48;

// A translator whose outgoing keystroke action the recorder writes into, the fake capture
// typing, and the GUI event queue with type 2 on.
class KeystrokeRecorderTest : public ::testing::Test {
protected:
    KeystrokeRecorderTest() {
        Tr::registerAllActions();
        engine = std::make_unique<Tr::TTransEngine>(Tr::TTransEngine::Options{true, 0, 0});
        Tr::TTransList* preset = engine->presetHandler().addPreset(0);
        Tr::TTransMsgPtr made = Tr::makeTranslator();
        made->build("t", "MID190ppqq", "KAM10000KSQ10000", "", nullptr);
        translator = preset->addTranslator(std::move(made));
        queue.setEventTypeEnabled(Tr::TMBEventQueue::kToFront, true);
    }

    Tr::TTransKeyAction& action() {
        return dynamic_cast<Tr::TTransKeyAction&>(*translator->outgoing());
    }
    int64_t handle() { return Vorn::HandleRegistry::instance().idOf(translator->outgoing()); }
    void type(uint16_t scanCode, bool down, bool repeat = false) {
        desktop.fake.typeKey(GlobalInputCapture::CapturedKey{scanCode, false, down, repeat});
    }
    // The type-2 records queued, each checked to carry value 0.
    int frontRequests() {
        int count = 0;
        // Drains the queue, so a second call counts only records queued since the first.
        for (Tr::TMBEventQueue::Event event; queue.getLogEvent(event); ++count) {
            EXPECT_EQ(event.fields[0], 2);
            EXPECT_EQ(event.fields[1], 0);
        }
        return count;
    }

    FakeDesktop desktop;
    std::unique_ptr<Tr::TTransEngine> engine;
    Tr::TTransMsg* translator = nullptr;
    Tr::TMBEventQueue queue;
};

TEST_F(KeystrokeRecorderTest, RecordsEachKeyOnceInOrderAndAsksTheFrontEndForward) {
    auto recorder = std::make_unique<KeystrokeRecorder>(engine->presetHandler(), queue, handle());
    ASSERT_TRUE(recorder->start());
    EXPECT_TRUE(desktop.fake.capturing(GlobalInputCapture::kKeys));

    // Only changes that follow the start count: a release with no recorded press and a repeat of a
    // key held before the start are ignored, as are the repeats of A below.
    type(kScanB, false);      // released before anything was pressed: not recorded
    type(kScanB, true, true); // held since before the start: not recorded
    type(kScanCtrl, true);
    type(kScanA, true);
    type(kScanA, true); // auto-repeat
    type(kScanA, true, true);
    type(kScanA, false);
    type(kScanCtrl, false);
    EXPECT_EQ(action().toString(), "KAM10000KSQ10004011041241211");
    EXPECT_EQ(action().getDescription(), "Physical Keys: Ctrl(A)");
    // Four queued requests are expected for Ctrl and A each pressed and released.
    EXPECT_EQ(frontRequests(), 4);

    // Destroying the recorder ends the capture, so later typing leaves the action as it was.
    recorder.reset();
    EXPECT_FALSE(desktop.fake.capturing(GlobalInputCapture::kKeys));
    type(kScanA, true);
    EXPECT_EQ(action().toString(), "KAM10000KSQ10004011041241211");
}

TEST_F(KeystrokeRecorderTest, AOneKeyActionKeepsTheLastKeyPressed) {
    // In down-only mode the action keeps a single key, so after A and then B only B remains.
    action().setKeyType(Tr::TTransKeyAction::kDownOnly);
    KeystrokeRecorder recorder(engine->presetHandler(), queue, handle());
    ASSERT_TRUE(recorder.start());
    for (uint16_t scan : {kScanA, kScanB}) {
        type(scan, true);
        type(scan, false);
    }
    EXPECT_EQ(action().toString(), "KAM11000KSQ10001042");
    EXPECT_EQ(frontRequests(), 2);
}

TEST_F(KeystrokeRecorderTest, ACaptureThatFailsOrAnActionThatWentAwayRecordsNothing) {
    desktop.fake.setCaptureFailing(true);
    {
        KeystrokeRecorder refused(engine->presetHandler(), queue, handle());
        EXPECT_FALSE(refused.start());
    }
    desktop.fake.setCaptureFailing(false);
    for (Tr::TMBEventQueue::Event reported; queue.getLogEvent(reported);) {
    } // the capture's error line

    KeystrokeRecorder recorder(engine->presetHandler(), queue, handle());
    ASSERT_TRUE(recorder.start());
    // The handle given to the recorder still names the replaced action, so keystrokes reach no
    // action and the new one stays empty.
    translator->setOutgoing(std::make_unique<Tr::TTransKeyAction>(false));
    type(kScanA, true);
    type(kScanA, false);
    EXPECT_TRUE(action().keys().isEmpty());
    EXPECT_EQ(frontRequests(), 0);
}

} // namespace
