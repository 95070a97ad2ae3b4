/*
 * Tests the global keystroke hook against a fake desktop. The hook starts the fake key capture
 * only while a connected engine has a preset with a keystroke incoming translator. Captured keys
 * go to the translators, and the keys they inject reach the fake, whose event log each test
 * compares.
 */
#include "actions/GlobalKeystrokeHookManager.h"
#include "actions/TTransKeyAction.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "project/RegisterAllActions.h"

#include "FakeDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Platform::GlobalInputCapture;
using Tr::GlobalKeystrokeHookManager;

// Scan codes fed to the capture; the fake logs injected keys under other numbers, as the expected
// events show.
constexpr uint16_t kScanCtrl = 29;
constexpr uint16_t kScanShift = 42;
constexpr uint16_t kScanA = 30;
constexpr uint16_t kScanB = 48;
constexpr uint16_t kScanC = 46;

// An engine whose translators the fake capture feeds, linked to the keystroke hook.
class GlobalKeystrokeHookTest : public ::testing::Test {
protected:
    GlobalKeystrokeHookTest() {
        Tr::registerAllActions();
        engine = std::make_unique<Tr::TTransEngine>(Tr::TTransEngine::Options{true, 0, 0});
        Tr::TPresetHandler& handler = engine->presetHandler();
        preset = handler.addPreset(0);
        preset->setActive(true);
    }
    ~GlobalKeystrokeHookTest() override {
        // Disconnected while the engine still exists, since the manager was given its address in
        // connect.
        GlobalKeystrokeHookManager::instance().disconnect(engine.get());
        engine.reset();
    }

    void translator(const char* incoming, const char* outgoing) {
        Tr::TTransMsgPtr made = Tr::makeTranslator();
        made->build("t", incoming, outgoing, "", nullptr);
        preset->addTranslator(std::move(made));
    }
    void type(uint16_t scanCode, bool down, bool repeat = false) {
        desktop.fake.typeKey(GlobalInputCapture::CapturedKey{scanCode, false, down, repeat});
    }

    // Declared first, so it is built before the engine and destroyed after it, and the fake
    // desktop stays installed until the engine is gone.
    FakeDesktop desktop;
    std::unique_ptr<Tr::TTransEngine> engine;
    Tr::TTransList* preset = nullptr;
};

TEST_F(GlobalKeystrokeHookTest, CapturesOnlyWhileAPresetHasAnIncomingKeystrokeTranslator) {
    translator("MID1903Cpp", "KAM10000KSQ10002042242");
    GlobalKeystrokeHookManager::instance().connect(engine.get());
    // A translator with a MIDI incoming text alone does not start the capture.
    EXPECT_FALSE(desktop.fake.capturing(GlobalInputCapture::kKeys));
    GlobalKeystrokeHookManager::instance().disconnect(engine.get());

    translator("KAM10000KSQ10004011041241211", "KAM10000KSQ10002042242");
    GlobalKeystrokeHookManager::instance().connect(engine.get());
    EXPECT_TRUE(desktop.fake.capturing(GlobalInputCapture::kKeys));
    GlobalKeystrokeHookManager::instance().disconnect(engine.get());
    EXPECT_FALSE(desktop.fake.capturing(GlobalInputCapture::kKeys));
}

TEST_F(GlobalKeystrokeHookTest, AHeldKeyCountsOnceAlsoWithAModifierHeld) {
    translator("KAM10000KSQ10004011041241211", "KAM10000KSQ10002042242"); // Ctrl(A) -> B
    translator("KAM11000KSQ10001043", "KAM10000KSQ10002044244");          // C down -> D
    GlobalKeystrokeHookManager::instance().connect(engine.get());
    type(kScanCtrl, true);
    type(kScanA, true);
    // Neither the unflagged repeat nor the flagged one fires again, so Ctrl(A) sends B once; C
    // held with Shift likewise sends D once.
    type(kScanA, true); // auto-repeat, not flagged by the capture
    type(kScanA, true, true);
    type(kScanA, false);
    type(kScanCtrl, false);
    type(kScanShift, true);
    type(kScanC, true);
    type(kScanC, true);
    type(kScanC, true);
    type(kScanC, false);
    type(kScanShift, false);
    const std::vector<std::string> sent = {"key 66 down", "key 66 up", "key 68 down", "key 68 up"};
    EXPECT_EQ(desktop.fake.events(), sent);
}

TEST_F(GlobalKeystrokeHookTest, TheEnginesOwnKeysDoNotComeBackAsInput) {
    translator("KAM11000KSQ10001042", "KAM10000KSQ10002042242"); // B down -> B
    GlobalKeystrokeHookManager::instance().connect(engine.get());
    type(kScanB, true);
    // Typed by the test in place of the echo of the injected key. It must not fire the translator
    // again, while the later press by the user does.
    type(kScanB, true); // the echo of the injected B
    type(kScanB, false);
    type(kScanB, false);
    type(kScanB, true); // the user again
    type(kScanB, false);
    const std::vector<std::string> sent = {"key 66 down", "key 66 up", "key 66 down", "key 66 up"};
    EXPECT_EQ(desktop.fake.events(), sent);
}

TEST_F(GlobalKeystrokeHookTest, ACaptureThatCannotStartIsReportedAndNothingBreaks) {
    desktop.fake.setCaptureFailing(true);
    translator("KAM11000KSQ10001042", "KAM10000KSQ10002042242");
    GlobalKeystrokeHookManager::instance().connect(engine.get());
    // A capture that cannot start leaves the hook inactive: typed keys reach no translator and
    // connect does not throw.
    EXPECT_FALSE(desktop.fake.capturing(GlobalInputCapture::kKeys));
    type(kScanB, true);
    EXPECT_TRUE(desktop.fake.events().empty());
}

TEST_F(GlobalKeystrokeHookTest, SwitchingProcessingOffReleasesTheKeysTheEngineHolds) {
    translator("KAM11000KSQ10001042", "KAM11000KSQ10001011"); // B down -> Ctrl down
    GlobalKeystrokeHookManager::instance().connect(engine.get());
    type(kScanB, true);
    // Ctrl was injected as held down, so switching processing off must send its key-up.
    engine->setProcessing(false);
    const std::vector<std::string> sent = {"key 17 down", "key 17 up"};
    EXPECT_EQ(desktop.fake.events(), sent);
}

} // namespace
