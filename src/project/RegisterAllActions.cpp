#include "project/RegisterAllActions.h"

#include "engine/TActionRegistry.h"
#include "midi/TTransMidiAction.h"

namespace Tr {

void registerAllActions() {
    registerEngineActions();
    registerMidiActions();
}

} // namespace Tr
