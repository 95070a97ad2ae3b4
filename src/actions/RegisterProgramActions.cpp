#include "actions/RegisterProgramActions.h"

#include "actions/AppleScriptAction.h"
#include "actions/TTransExecuteFileAction.h"
#include "engine/ActionTypes.h"
#include "engine/TActionRegistry.h"

#include <mutex>

namespace Tr {

namespace {

template <typename Action> std::unique_ptr<TTransAction> create(bool incoming) {
    return std::make_unique<Action>(incoming);
}

} // namespace

void registerProgramActions() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerAction({TTransExecuteFileAction::kTag, &create<TTransExecuteFileAction>,
                        kTypeExecuteFile, kCapabilityOutgoing});
        registerAction({AppleScriptAction::kTag, &create<AppleScriptAction>, kTypeAppleScript,
                        kCapabilityOutgoing});
    });
}

} // namespace Tr
