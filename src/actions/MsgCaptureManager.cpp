#include "actions/MsgCaptureManager.h"

#include "actions/DesktopInputChoice.h"
#include "actions/KeyTable.h"
#include "foundation/ErrorMessages.h"
#include "platform/DesktopInput.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace Tr {

MsgCaptureManager& MsgCaptureManager::instance() {
    static MsgCaptureManager manager;
    return manager;
}

template <class Listener, class Call>
void MsgCaptureManager::dispatch(const std::vector<Listener*>& list, const Call& call) {
    std::vector<Listener*> snapshot;
    {
        std::lock_guard<std::mutex> hold(lock_);
        snapshot = list;
        ++dispatching_;
        dispatchThread_ = std::this_thread::get_id();
    }
    for (auto listener = snapshot.rbegin(); listener != snapshot.rend(); ++listener) {
        {
            // A listener removed meanwhile is not called any more.
            std::lock_guard<std::mutex> hold(lock_);
            if (std::find(list.begin(), list.end(), *listener) == list.end())
                continue;
        }
        call(**listener);
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (--dispatching_ == 0)
        idle_.notify_all();
}

template <class Listener>
bool MsgCaptureManager::remove(std::vector<Listener*>& list, Listener* listener) {
    std::unique_lock<std::mutex> hold(lock_);
    const auto found = std::find(list.begin(), list.end(), listener);
    const bool listed = found != list.end();
    if (listed)
        list.erase(found);
    // The capture thread may be inside the listener, even one that removed itself there; from
    // that thread itself it is not.
    if (dispatchThread_ != std::this_thread::get_id())
        idle_.wait(hold, [this] { return dispatching_ == 0; });
    return listed;
}

void MsgCaptureManager::addKeyListener(MsgCapture_KeyListener* listener) {
    std::lock_guard<std::mutex> hold(lock_);
    if (std::find(keyListeners_.begin(), keyListeners_.end(), listener) == keyListeners_.end())
        keyListeners_.push_back(listener);
}

bool MsgCaptureManager::removeKeyListener(MsgCapture_KeyListener* listener) {
    return remove(keyListeners_, listener);
}

bool MsgCaptureManager::hasKeyListeners() {
    std::lock_guard<std::mutex> hold(lock_);
    return !keyListeners_.empty();
}

void MsgCaptureManager::addMouseListener(MsgCapture_MouseListener* listener) {
    std::lock_guard<std::mutex> hold(lock_);
    if (std::find(mouseListeners_.begin(), mouseListeners_.end(), listener) ==
        mouseListeners_.end())
        mouseListeners_.push_back(listener);
}

bool MsgCaptureManager::removeMouseListener(MsgCapture_MouseListener* listener) {
    return remove(mouseListeners_, listener);
}

bool MsgCaptureManager::hasMouseListeners() {
    std::lock_guard<std::mutex> hold(lock_);
    return !mouseListeners_.empty();
}

bool MsgCaptureManager::startWatching(int kind) {
    if (kind == 0)
        return true; // no window notifications to watch on Linux
    std::string error;
    if (desktopInput().capture->start(kind, this, error))
        return true;
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        Vorn::reportError("Input capture: %s", error.c_str());
    return false;
}

void MsgCaptureManager::stopWatching(int kind) {
    if (kind != 0)
        desktopInput().capture->stop(kind);
}

void MsgCaptureManager::keyCaptured(const Platform::GlobalInputCapture::CapturedKey& key) {
    CapturedKeyRecord record{};
    record.scanCode = key.scanCode;
    record.extended = key.extended ? 1 : 0;
    record.down = key.down ? 1 : 0;
    record.repeat = key.repeat ? 1 : 0;
    const KeyTableEntry& numEnter = keyTableEntry(kVirtualKeyNumEnter);
    if (key.scanCode == numEnter.scanCode && key.extended) {
        record.virtualKey = kVirtualKeyNumEnter;
    } else if (const KeyTableEntry* entry = keyTableEntryByScan(key.scanCode, key.extended)) {
        record.virtualKey = entry->virtualKey;
    } else {
        record.virtualKey = kVirtualKeyByScan;
    }
    dispatch(keyListeners_,
             [&record](MsgCapture_KeyListener& listener) { listener.keyEvent(record); });
}

void MsgCaptureManager::mouseButton(bool pressed, int button, int x, int y) {
    dispatch(mouseListeners_, [&](MsgCapture_MouseListener& listener) {
        listener.mouseButton(pressed ? 1 : 0, button, pressed ? 1 : 0, x, y);
    });
}

void MsgCaptureManager::mouseMove(int x, int y) {
    dispatch(mouseListeners_,
             [&](MsgCapture_MouseListener& listener) { listener.mouseMove(x, y); });
}

void MsgCaptureManager::mouseWheel(int delta, bool vertical, int x, int y) {
    dispatch(mouseListeners_, [&](MsgCapture_MouseListener& listener) {
        listener.mouseWheel(delta, vertical ? 1 : 0, x, y);
    });
}

} // namespace Tr
