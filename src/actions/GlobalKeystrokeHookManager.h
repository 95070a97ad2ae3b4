#pragma once

#include "actions/MsgCaptureManager.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TProjectRawListener.h"

#include <array>
#include <atomic>
#include <mutex>

namespace Tr {

class TEventProcessor;
class TTransEngine;

// Brings the keys typed anywhere on the desktop into the engine, as keystroke events of the
// keyboard-hook level, while an active preset has an incoming keystroke translator. A held key
// counts once: its auto-repeat is dropped, key by key, and so are the engine's own injected keys.
// Processing switched off, and the end of the link, release every key the engine holds down.
//
// Threads: connect() and disconnect() on the host's thread; the project notifications on the
// thread that caused them; keyEvent() on the capture thread, which runs the engine there.
class GlobalKeystrokeHookManager : public MsgCapture_KeyListener,
                                   public TProjectRawListener,
                                   public TEngineEnabledListener {
public:
    static GlobalKeystrokeHookManager& instance();

    // Links the engine; captures while its presets need it. The engine outlives the link. One
    // engine at a time: a second link replaces the first.
    void connect(TTransEngine* engine);
    // Ends the link of this engine, if it is the linked one, before the engine goes away: waits
    // for a keystroke being processed.
    void disconnect(TTransEngine* engine);

    void keyEvent(const CapturedKeyRecord& record) override;

    void projectOpened(TPresetHandler* handler) override;
    void projectReset(TPresetHandler* handler) override;
    void presetListChanged(TPresetHandler* handler) override;
    void presetActivationChanged(TPresetHandler* handler, TTransList* preset, int index) override;
    void presetChanged(TPresetHandler* handler, TTransList* preset) override;
    void translatorChanged(TPresetHandler* handler, TTransList* preset,
                           TTransMsg* translator) override;
    void processingEnabledChanged(int enabled) override;

private:
    // Registers with the capture while an active preset has an incoming keystroke translator.
    void update(TPresetHandler* handler);
    void setRegistered(bool needed);

    std::mutex engineLock_; // held while a keystroke is processed, and to end the link
    std::atomic<TTransEngine*> engine_{nullptr};
    std::mutex registrationLock_;
    bool registered_ = false;
    std::atomic<bool> reportedFailure_{false};
    std::array<bool, 512> held_{}; // capture thread only: per scan code (+256 extended)
};

} // namespace Tr
