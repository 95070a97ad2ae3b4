/*
 * Forwards the MIDI manager's callbacks to the translation engine. Each incoming message goes to
 * the engine's midiDataHeld; a message inside a cycle also carries the cycle's pending statistics.
 * enter, tryEnter and leave take and release the preset handler's lock for reading. midiThru
 * ignores the message and only tells the engine that thru activity happened.
 */
#include "midi/MidiEngineLink.h"

#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"
#include "platform/HotCode.h"

namespace Tr {

void MidiEngineLink::midiData(int slot, int64_t timestamp, const uint8_t* data, int length,
                              bool& swallowed) {
    engine_.midiDataHeld(slot, timestamp, data, length, swallowed);
}

CORVANE_HOT void MidiEngineLink::midiDataInCycle(int slot, int64_t timestamp, const uint8_t* data,
                                                 int length, bool& swallowed,
                                                 TTransStats::Pending& pending) {
    engine_.midiDataHeld(slot, timestamp, data, length, swallowed, &pending);
}

// The cycle's statistics are added while the read lock is still held, and only then does leave()
// release it.
CORVANE_HOT void MidiEngineLink::leaveCycle(TTransStats::Pending& pending) {
    engine_.addPending(pending);
    leave();
}

void MidiEngineLink::enter() {
    engine_.presetHandler().presetLock().lockRead();
}

CORVANE_HOT bool MidiEngineLink::tryEnter() {
    return engine_.presetHandler().presetLock().tryLockRead();
}

CORVANE_HOT void MidiEngineLink::leave() {
    engine_.presetHandler().presetLock().unlockRead();
}

void MidiEngineLink::midiThru(int /*slot*/, int64_t /*timestamp*/, const uint8_t* /*data*/,
                              int /*length*/) {
    engine_.midiThru();
}

} // namespace Tr
