#include "project/RegisterAllActions.h"

#include "devices/SerialPortAction.h"
#include "engine/TActionRegistry.h"
#include "midi/TTransMidiAction.h"

namespace Tr {

void registerAllActions() {
    registerEngineActions();
    registerMidiActions();
    registerSerialActions();
}

} // namespace Tr
