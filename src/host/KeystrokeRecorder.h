#pragma once

#include "actions/MsgCaptureManager.h"

#include <array>
#include <cstdint>

namespace Tr {

class TMBEventQueue;
class TPresetHandler;

// Writes the keys the user types anywhere on the desktop into one keystroke action, named by its
// host handle, while it listens: each press and release in order, a held key once (its
// auto-repeat is dropped), a release only of a key pressed since the start. A one-key action
// takes the last key pressed. After each key written, event type 2 (value 0) asks the front end
// to come forward, where the keys typed may have moved the focus, and to show the new keys. The
// translator notification is not fired from the capture thread: the front end reads the action
// again on that event.
//
// Threads: made, started and destroyed on the host's thread, which holds no preset lock
// meanwhile; keyEvent on the capture thread.
class KeystrokeRecorder : public MsgCapture_KeyListener {
public:
    KeystrokeRecorder(TPresetHandler& presets, TMBEventQueue& events, int64_t action);
    // Stops listening; waits for a key being written.
    ~KeystrokeRecorder() override;
    KeystrokeRecorder(const KeystrokeRecorder&) = delete;
    KeystrokeRecorder& operator=(const KeystrokeRecorder&) = delete;

    // Listens to the desktop's keys; false when they cannot be captured.
    bool start();
    int64_t action() const { return action_; }

    void keyEvent(const CapturedKeyRecord& record) override;

private:
    TPresetHandler& presets_;
    TMBEventQueue& events_;
    const int64_t action_;
    bool listening_ = false;
    std::array<bool, 512> held_{}; // capture thread only: per scan code (+256 extended)
};

} // namespace Tr
