/*
 * Tests the reporter that turns an executed action into a kActionExecuted record on the event
 * queue. Off a real-time thread it posts the record at once, provided that event type is enabled.
 * Inside a RealTimeScope it only holds the translator in a fixed ring, and postPending later posts
 * the record and releases the hold. If the action was replaced in the meantime, postPending drops
 * the record instead. The reference counts checked here show that each hold is released exactly
 * once.
 */
#include "host/ActionExecutedReporter.h"

#include "engine/TActionRegistry.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransAction.h"
#include "engine/TTransMsg.h"
#include "foundation/HandleRegistry.h"
#include "host/TMBEventQueue.h"
#include "platform/RealTimeThread.h"

#include <memory>

#include <gtest/gtest.h>

namespace Tr {
namespace {

class ActionExecutedReporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerEngineActions();
        translator_->build("t", "EnDi02", "EnDi01", "", nullptr);
        ASSERT_NE(nullptr, translator_->outgoing());
        ASSERT_TRUE(queue_->setEventTypeEnabled(TMBEventQueue::kActionExecuted, true));
    }

    int pending() const { return queue_->pendingCount(); }

    TGlobalTranslateParams globals_;
    TPresetHandler presets_{&globals_};
    std::unique_ptr<TMBEventQueue> queue_ = std::make_unique<TMBEventQueue>();
    ActionExecutedReporter reporter_{*queue_};
    TTransMsgPtr translator_ = makeTranslator();
};

TEST_F(ActionExecutedReporterTest, OffARealTimeThreadTheRecordIsPostedAtOnce) {
    TTransAction& action = *translator_->outgoing();
    reporter_.actionExecuted(*translator_, action);
    TMBEventQueue::Event event;
    ASSERT_TRUE(queue_->getLogEvent(event));
    EXPECT_EQ(TMBEventQueue::kActionExecuted, event.fields[0]);
    // The record carries the action's registry handle and its description.
    EXPECT_EQ(Vorn::HandleRegistry::instance().idOf(&action), event.fields[3]);
    EXPECT_EQ(3, event.fields[4]);
    EXPECT_EQ(action.getDescription(), event.text);

    ASSERT_TRUE(queue_->setEventTypeEnabled(TMBEventQueue::kActionExecuted, false));
    reporter_.actionExecuted(*translator_, action);
    // With the type disabled, nothing is queued.
    EXPECT_EQ(0, pending());
}

TEST_F(ActionExecutedReporterTest, ARealTimeThreadLeavesItForThePollerHoldingTheTranslator) {
    TTransAction& action = *translator_->outgoing();
    {
        Platform::RealTimeScope realTime;
        reporter_.actionExecuted(*translator_, action);
    }
    EXPECT_EQ(0, pending());
    // The pending entry holds one reference on the translator until postPending runs.
    EXPECT_EQ(1, translator_->referenceCount());
    reporter_.postPending(presets_);
    EXPECT_EQ(1, pending());
    EXPECT_EQ(0, translator_->referenceCount());
}

TEST_F(ActionExecutedReporterTest, AnActionReplacedBeforeThePollerCameIsNotShown) {
    TTransAction* ran = translator_->outgoing();
    {
        Platform::RealTimeScope realTime;
        reporter_.actionExecuted(*translator_, *ran);
    }
    // Replacing the actions makes the held action stale, so postPending posts nothing but still
    // releases the hold.
    translator_->setActions("EnDi02", "EnDi00", nullptr);
    reporter_.postPending(presets_);
    EXPECT_EQ(0, pending());
    EXPECT_EQ(0, translator_->referenceCount());
}

TEST_F(ActionExecutedReporterTest, AFullRingDropsAndCounts) {
    Platform::RealTimeScope realTime;
    for (size_t i = 0; i < ActionExecutedReporter::kPendingCapacity + 3; ++i)
        reporter_.actionExecuted(*translator_, *translator_->outgoing());
    // The three calls beyond kPendingCapacity are refused and counted; discardPending then
    // releases every held reference without posting.
    EXPECT_EQ(3, reporter_.dropped());
    reporter_.discardPending();
    EXPECT_EQ(0, translator_->referenceCount());
}

} // namespace
} // namespace Tr
