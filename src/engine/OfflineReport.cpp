/*
 * Sends an action's description to the offline listener when the context's globals have one, and
 * tells the caller whether it did.
 */
#include "engine/OfflineReport.h"

#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransAction.h"
#include "engine/TTransContext.h"

namespace Tr {

bool reportedOffline(const TTransAction& action, TTransContext& context) {
    TOfflineActionListener* offline =
        context.globals ? context.globals->offlineActionListener() : nullptr;
    if (!offline)
        return false;
    offline->offlineAction(action.getDescription());
    return true;
}

} // namespace Tr
