#include "project/RegisterAllActions.h"

#include "actions/RegisterProgramActions.h"
#include "engine/TActionRegistry.h"
#include "midi/TTransMidiAction.h"

namespace Tr {

void registerAllActions() {
    registerEngineActions();
    registerMidiActions();
    registerProgramActions();
}

} // namespace Tr
