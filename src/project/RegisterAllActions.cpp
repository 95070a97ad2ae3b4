/*
 * Calls each module's registration in turn, so the engine, MIDI, program, key, mouse and serial
 * action kinds are all registered.
 */
#include "project/RegisterAllActions.h"

#include "actions/RegisterProgramActions.h"
#include "actions/TTransKeyAction.h"
#include "actions/TTransMouseAction.h"
#include "devices/SerialPortAction.h"
#include "engine/TActionRegistry.h"
#include "midi/TTransMidiAction.h"

namespace Tr {

void registerAllActions() {
    registerEngineActions();
    registerMidiActions();
    registerProgramActions();
    registerKeyActions();
    registerMouseActions();
    registerSerialActions();
}

} // namespace Tr
