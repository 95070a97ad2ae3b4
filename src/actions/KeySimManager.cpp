#include "actions/KeySimManager.h"

#include "actions/DesktopInputChoice.h"
#include "actions/KeyTable.h"
#include "foundation/SystemClock.h"
#include "platform/DesktopInput.h"
#include "platform/KeyInjector.h"
#include "platform/WindowMessenger.h"

#include <algorithm>
#include <string>

namespace Tr {

using Vorn::VString;

namespace {

constexpr int64_t kEchoLifetime = 1000; // ms; an echo not seen by then never comes
constexpr size_t kMaxEchoes = 256;

// The modifier keys in the order they are pressed, with every bit that names each.
struct ModifierKey {
    int virtualKey;
    uint32_t bits;
    uint32_t generic;
};

constexpr ModifierKey kModifierKeys[] = {
    {16, kModShift | kModLeftShift | kModRightShift, kModShift},
    {17, kModCtrl | kModLeftCtrl | kModRightCtrl, kModCtrl},
    {18, kModAlt | kModLeftAlt, kModAlt},
    {165, kModRightAlt, kModRightAlt}, // AltGr: the right Alt key itself
    {91, kModWindows | kModLeftWindows | kModRightWindows, kModWindows},
    {147, kModFn, kModFn},
};

} // namespace

KeySimManager& KeySimManager::instance() {
    static KeySimManager manager;
    return manager;
}

uint32_t KeySimManager::heldModifiers(const VString& targetWindow) {
    std::lock_guard<std::mutex> hold(lock_);
    if (targetWindow.isEmpty())
        return heldModifiers_;
    const auto found = heldModifiersPerTarget_.find(targetWindow);
    return found == heldModifiersPerTarget_.end() ? 0 : found->second;
}

bool KeySimManager::sendRawKey(uint16_t virtualKey, uint16_t scanCode, bool extended, bool release,
                               const VString& targetWindow) {
    const Platform::DesktopInput& input = desktopInput();
    std::string error;
    bool sent = false;
    if (targetWindow.isEmpty()) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (echoes_.size() < kMaxEchoes)
                echoes_.push_back({scanCode, extended, !release, Vorn::systemMillis()});
        }
        sent = input.keys->sendKey(virtualKey, scanCode, extended, release, error);
    } else {
        sent = input.windows->sendKey(std::string(targetWindow.view()), virtualKey, scanCode,
                                      extended, release, heldModifiers(targetWindow), error);
    }
    if (!sent && !error.empty())
        reportDesktopFailure(error);
    return sent;
}

bool KeySimManager::sendKey(const TKeyEvent& key, bool release, const VString& targetWindow) {
    uint16_t virtualKey = key.virtualKey();
    uint16_t scanCode = key.scanCode();
    bool extended = key.isExtended();
    // Num Enter is the Return key with the extended flag, whichever way it goes.
    if (virtualKey == kVirtualKeyNumEnter) {
        const KeyTableEntry& numEnter = keyTableEntry(kVirtualKeyNumEnter);
        virtualKey = 13;
        scanCode = numEnter.scanCode;
        extended = true;
    }
    if (scanCode > 255)
        scanCode = 0;
    const bool sent = sendRawKey(virtualKey, scanCode, extended, release, targetWindow);
    if (sent && !key.isCharacter())
        remember(key, release, targetWindow);
    return sent;
}

void KeySimManager::remember(const TKeyEvent& key, bool release, const VString& targetWindow) {
    std::lock_guard<std::mutex> hold(lock_);
    if (const uint32_t bit = modifierBit(key.virtualKey())) {
        uint32_t& mask =
            targetWindow.isEmpty() ? heldModifiers_ : heldModifiersPerTarget_[targetWindow];
        mask = release ? mask & ~bit : mask | bit;
    }
    for (auto held = heldKeys_.begin(); held != heldKeys_.end(); ++held) {
        if (held->key.sameKey(key) && held->targetWindow == targetWindow) {
            heldKeys_.erase(held);
            break;
        }
    }
    if (!release) {
        HeldKey held{key, targetWindow};
        held.key.setRelease(true);
        heldKeys_.push_back(held);
    }
}

bool KeySimManager::pressModifiers(uint32_t mask, uint32_t& sent, bool release,
                                   const VString& targetWindow) {
    bool ok = true;
    for (const ModifierKey& modifier : kModifierKeys) {
        if ((mask & modifier.bits) == 0)
            continue;
        if (!release && (heldModifiers(targetWindow) & modifier.bits) != 0)
            continue;
        const TKeyEvent key(modifier.virtualKey, 0, false, release, TKeyEvent::kByVirtualKey);
        ok = sendKey(key, release, targetWindow) && ok;
        sent |= modifier.generic;
    }
    return ok;
}

bool KeySimManager::takeOwnEcho(uint16_t scanCode, bool extended, bool down) {
    const int64_t now = Vorn::systemMillis();
    std::lock_guard<std::mutex> hold(lock_);
    std::erase_if(echoes_, [now](const Echo& echo) { return now - echo.sentAt > kEchoLifetime; });
    const auto found = std::find_if(echoes_.begin(), echoes_.end(), [&](const Echo& echo) {
        return echo.scanCode == scanCode && echo.extended == extended && echo.down == down;
    });
    if (found == echoes_.end())
        return false;
    echoes_.erase(found);
    return true;
}

void KeySimManager::forgetEchoes() {
    std::lock_guard<std::mutex> hold(lock_);
    echoes_.clear();
}

void KeySimManager::releaseAll() {
    releaseCount_.fetch_add(1); // first, so that no repeat presses again after the release
    std::vector<HeldKey> held;
    {
        std::lock_guard<std::mutex> hold(lock_);
        held.swap(heldKeys_);
        heldModifiers_ = 0;
        heldModifiersPerTarget_.clear();
    }
    for (auto key = held.rbegin(); key != held.rend(); ++key)
        sendKey(key->key, true, key->targetWindow);
    std::lock_guard<std::mutex> hold(lock_);
    heldKeys_.clear();
    heldModifiers_ = 0;
    heldModifiersPerTarget_.clear();
}

} // namespace Tr
