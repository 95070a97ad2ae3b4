#include "midi/MidiEngineLink.h"

#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"

namespace Tr {

void MidiEngineLink::midiData(int slot, int64_t timestamp, const uint8_t* data, int length,
                              bool& swallowed) {
    engine_.midiDataHeld(slot, timestamp, data, length, swallowed);
}

[[gnu::hot]] void MidiEngineLink::midiDataInCycle(int slot, int64_t timestamp, const uint8_t* data,
                                                  int length, bool& swallowed,
                                                  TTransStats::Pending& pending) {
    engine_.midiDataHeld(slot, timestamp, data, length, swallowed, &pending);
}

[[gnu::hot]] void MidiEngineLink::leaveCycle(TTransStats::Pending& pending) {
    engine_.addPending(pending);
    leave();
}

void MidiEngineLink::enter() {
    engine_.presetHandler().presetLock().lockRead();
}

[[gnu::hot]] bool MidiEngineLink::tryEnter() {
    return engine_.presetHandler().presetLock().tryLockRead();
}

[[gnu::hot]] void MidiEngineLink::leave() {
    engine_.presetHandler().presetLock().unlockRead();
}

void MidiEngineLink::midiThru(int /*slot*/, int64_t /*timestamp*/, const uint8_t* /*data*/,
                              int /*length*/) {
    engine_.midiThru();
}

} // namespace Tr
