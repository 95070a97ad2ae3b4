/*
 * Feeds key captures from the whole desktop into one keystroke action. start() joins the shared
 * capture manager, which starts watching keys for its first listener. keyEvent drops repeats and
 * unmatched releases, adds the key under the preset write lock and asks the front end forward. The
 * destructor leaves the manager and stops watching if no listener remains.
 */
#include "host/KeystrokeRecorder.h"

#include "actions/KeyTable.h"
#include "actions/TTransKeyAction.h"
#include "engine/TPresetHandler.h"
#include "foundation/HandleRegistry.h"
#include "foundation/VRWLock.h"
#include "host/TMBEventQueue.h"
#include "platform/GlobalInputCapture.h"

namespace Tr {

KeystrokeRecorder::KeystrokeRecorder(TPresetHandler& presets, TMBEventQueue& events, int64_t action)
    : presets_(presets), events_(events), action_(action) {}

KeystrokeRecorder::~KeystrokeRecorder() {
    if (!listening_)
        return;
    MsgCaptureManager& capture = MsgCaptureManager::instance();
    // Watching stops only when this listener was removed and was the last one, since other
    // listeners share the capture.
    if (capture.removeKeyListener(this) && !capture.hasKeyListeners())
        capture.stopWatching(Platform::GlobalInputCapture::kKeys);
}

bool KeystrokeRecorder::start() {
    MsgCaptureManager& capture = MsgCaptureManager::instance();
    const bool first = !capture.hasKeyListeners();
    capture.addKeyListener(this);
    // On a failed start the listener is taken out again, so the manager keeps no listener for a
    // capture that is not running.
    if (first && !capture.startWatching(Platform::GlobalInputCapture::kKeys)) {
        capture.removeKeyListener(this);
        return false;
    }
    listening_ = true;
    return true;
}

void KeystrokeRecorder::keyEvent(const CapturedKeyRecord& record) {
    const bool down = record.down != 0;
    // One slot per scan code, with extended keys in the upper half: extended scan code 0x1D uses
    // slot 285.
    bool& held = held_[(record.extended ? 256 : 0) + (record.scanCode & 0xFF)];
    // A press flagged as a repeat before any was seen: the key went down before the start.
    if (down ? held || record.repeat != 0 : !held)
        return;
    held = down;
    const int kind =
        record.virtualKey == kVirtualKeyByScan ? TKeyEvent::kByScanCode : TKeyEvent::kByVirtualKey;
    const TKeyEvent key(record.virtualKey, record.scanCode, record.extended != 0, !down, kind);
    {
        Vorn::WriteLockGuard guard(presets_.presetLock());
        auto* action = dynamic_cast<TTransKeyAction*>(
            Vorn::HandleRegistry::instance().find<TTransAction>(action_));
        // The action may be gone or may refuse the key; then nothing is posted, and the guard
        // releases the lock on return.
        if (!action || !action->addTypedKey(key))
            return;
    }
    if (events_.isEventTypeEnabled(TMBEventQueue::kToFront))
        events_.post(TMBEventQueue::kToFront, 0, 0, 0, 0);
}

} // namespace Tr
