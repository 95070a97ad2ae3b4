#include "actions/GlobalKeystrokeHookManager.h"

#include "actions/KeySimManager.h"
#include "engine/ActionTypes.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"
#include "engine/TTransEvent.h"
#include "engine/TTransList.h"
#include "foundation/ErrorMessages.h"

namespace Tr {

GlobalKeystrokeHookManager& GlobalKeystrokeHookManager::instance() {
    static GlobalKeystrokeHookManager manager;
    return manager;
}

void GlobalKeystrokeHookManager::connect(TTransEngine* engine) {
    if (TTransEngine* linked = engine_.load(); linked && linked != engine)
        disconnect(linked);
    engine_.store(engine);
    engine->presetHandler().addRawListener(this);
    engine->globals().addEnabledListener(this);
    update(&engine->presetHandler());
}

void GlobalKeystrokeHookManager::disconnect(TTransEngine* engine) {
    {
        std::lock_guard<std::mutex> hold(engineLock_);
        TTransEngine* linked = engine;
        if (!engine || !engine_.compare_exchange_strong(linked, nullptr))
            return;
    }
    engine->presetHandler().removeRawListener(this);
    engine->globals().removeEnabledListener(this);
    setRegistered(false);
    KeySimManager& keys = KeySimManager::instance();
    keys.releaseAll();
    keys.forgetEchoes();
    held_.fill(false); // the capture no longer calls: no key is known to be held
}

void GlobalKeystrokeHookManager::update(TPresetHandler* handler) {
    bool needed = false;
    // Offline nothing is captured: the engine only describes what it would do.
    TTransEngine* engine = engine_.load();
    if (!engine || engine->globals().offlineActionListener())
        return;
    for (int index = 0; index < handler->presetCount() && !needed; ++index) {
        const TTransList* preset = handler->preset(index);
        needed = preset && preset->isActive() && preset->incomingCount(kTypeKeystroke) > 0;
    }
    setRegistered(needed);
}

void GlobalKeystrokeHookManager::setRegistered(bool needed) {
    std::lock_guard<std::mutex> hold(registrationLock_);
    MsgCaptureManager& capture = MsgCaptureManager::instance();
    if (needed && !registered_) {
        const bool first = !capture.hasKeyListeners();
        capture.addKeyListener(this);
        if (first && !capture.startWatching(Platform::GlobalInputCapture::kKeys)) {
            capture.removeKeyListener(this);
            if (!reportedFailure_.exchange(true))
                Vorn::reportError("Error registering keystroke incoming action.");
            return;
        }
        registered_ = true;
    } else if (!needed && registered_) {
        registered_ = false;
        if (capture.removeKeyListener(this) && !capture.hasKeyListeners())
            capture.stopWatching(Platform::GlobalInputCapture::kKeys);
    }
}

void GlobalKeystrokeHookManager::keyEvent(const CapturedKeyRecord& record) {
    const bool down = record.down != 0;
    if (KeySimManager::instance().takeOwnEcho(record.scanCode, record.extended != 0, down))
        return;
    bool& held = held_[(record.extended ? 256 : 0) + (record.scanCode & 0xFF)];
    const bool repeat = down && (held || record.repeat != 0);
    held = down;
    if (repeat)
        return; // a held key counts once, whatever else is held
    std::lock_guard<std::mutex> hold(engineLock_);
    TTransEngine* engine = engine_.load();
    if (!engine)
        return;
    TTransEvent event;
    event.clear();
    event.type = kTypeKeystroke;
    event.level = kLevelKeyboardHook;
    event.keyEvent.key = record.virtualKey;
    event.keyEvent.scanCode = record.scanCode;
    event.keyEvent.extended = record.extended ? 1 : 0;
    event.keyEvent.down = down ? 1 : 0;
    engine->processEventAndNotify(event);
}

void GlobalKeystrokeHookManager::projectOpened(TPresetHandler* handler) {
    update(handler);
}

void GlobalKeystrokeHookManager::projectReset(TPresetHandler* handler) {
    update(handler);
}

void GlobalKeystrokeHookManager::presetListChanged(TPresetHandler* handler) {
    update(handler);
}

void GlobalKeystrokeHookManager::presetActivationChanged(TPresetHandler* handler, TTransList*,
                                                         int) {
    update(handler);
}

void GlobalKeystrokeHookManager::presetChanged(TPresetHandler* handler, TTransList*) {
    update(handler);
}

void GlobalKeystrokeHookManager::translatorChanged(TPresetHandler* handler, TTransList*,
                                                   TTransMsg*) {
    update(handler);
}

void GlobalKeystrokeHookManager::processingEnabledChanged(int enabled) {
    if (!enabled)
        KeySimManager::instance().releaseAll();
}

} // namespace Tr
