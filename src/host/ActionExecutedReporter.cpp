#include "host/ActionExecutedReporter.h"

#include "engine/TPresetHandler.h"
#include "engine/TTransAction.h"
#include "engine/TTransMsg.h"
#include "foundation/HandleRegistry.h"
#include "foundation/VRWLock.h"
#include "host/TMBEventQueue.h"
#include "platform/RealTimeThread.h"

#include <vector>

namespace Tr {

namespace {
constexpr int kExecutedMarker = 3; // value4 of every type-25 record
}

void ActionExecutedReporter::actionExecuted(TTransMsg& translator, TTransAction& action) {
    if (!queue_.isEventTypeEnabled(TMBEventQueue::kActionExecuted))
        return;
    if (!Platform::isRealTimeThread()) {
        post(action);
        return;
    }
    translator.retain(); // the caller holds one too: this never deletes it here
    if (!pending_.push(Pending{&translator, &action})) {
        translator.release();
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
}

void ActionExecutedReporter::post(TTransAction& action) {
    const Vorn::VString description = action.getDescription();
    queue_.postText(TMBEventQueue::kActionExecuted, 0, 0,
                    static_cast<int>(Vorn::HandleRegistry::instance().idOf(&action)),
                    kExecutedMarker, 0, description.c_str(), description.length());
}

void ActionExecutedReporter::postPending(TPresetHandler& presets) {
    std::vector<TTransMsg*> done;
    {
        Vorn::ReadLockGuard hold(presets.presetLock());
        Pending next{};
        while (pending_.pop(next)) {
            // An edit may have replaced the action since it ran: then there is nothing to show.
            if (next.translator->outgoing() == next.action)
                post(*next.action);
            done.push_back(next.translator);
        }
    }
    for (TTransMsg* translator : done)
        translator->release(); // outside the lock: the last reference deletes the translator
}

void ActionExecutedReporter::discardPending() {
    Pending next{};
    while (pending_.pop(next))
        next.translator->release();
}

} // namespace Tr
