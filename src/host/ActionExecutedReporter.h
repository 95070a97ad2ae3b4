#pragma once

#include "engine/TGlobalTranslateParams.h"
#include "foundation/VBoundedQueue.h"

namespace Tr {

class TMBEventQueue;
class TPresetHandler;

// Event type 25: each outgoing action that ran, with the action's host id (value3), 3 (value4)
// and its description, while the type is enabled. Off a real-time thread the record is posted at
// once. A real-time thread must not format the description (that allocates), so it hands the
// translator (with one more reference) and the action to a lock-free ring instead, and the
// poller posts them before it takes its next event; a full ring drops and counts.
//
// Threads: actionExecuted on any engine thread; postPending and discardPending on the host's
// thread, one at a time.
class ActionExecutedReporter : public TActionExecutedListener {
public:
    static constexpr size_t kPendingCapacity = 256;

    explicit ActionExecutedReporter(TMBEventQueue& queue) : queue_(queue) {}
    ~ActionExecutedReporter() override { discardPending(); }
    ActionExecutedReporter(const ActionExecutedReporter&) = delete;
    ActionExecutedReporter& operator=(const ActionExecutedReporter&) = delete;

    void actionExecuted(TTransMsg& translator, TTransAction& action) override;
    // Posts what real-time threads left, for actions their translators still hold.
    void postPending(TPresetHandler& presets);
    // Lets go of what real-time threads left (before the engine goes).
    void discardPending();
    int dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    struct Pending {
        TTransMsg* translator;
        TTransAction* action;
    };
    void post(TTransAction& action);

    TMBEventQueue& queue_;
    Vorn::VBoundedQueue<Pending, kPendingCapacity> pending_;
    std::atomic<int> dropped_{0};
};

} // namespace Tr
