/*
 * Caches, per character, the key and modifiers that type it on the current layout. entryFor looks
 * in the shared map under the mutex, asks the platform layout on a miss, and stores the answer,
 * even an entry with no key. Each character therefore costs at most one layout query until reset
 * clears the map.
 */
#include "actions/TextKeyManager.h"

#include "actions/DesktopInputChoice.h"
#include "actions/KeyTable.h"
#include "platform/DesktopInput.h"
#include "platform/KeyboardLayout.h"

namespace Tr {

uint32_t TextKeyEntry::modifiers() const {
    return ((flags & kShift) ? kModShift : 0) | ((flags & kCtrl) ? kModCtrl : 0) |
           ((flags & kAlt) ? kModAlt : 0) | ((flags & kExtraLevel) ? kModRightAlt : 0);
}

TextKeyManager& TextKeyManager::instance() {
    static TextKeyManager manager;
    return manager;
}

TextKeyEntry TextKeyManager::entryFor(char32_t character) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto found = entries_.find(character);
        if (found != entries_.end())
            return found->second;
    }
    // The layout is asked without the lock: a backend may take its time.
    TextKeyEntry entry;
    entry.character = character;
    Platform::KeyboardLayout::CharacterKey key;
    // Characters above 0xFFFF are never passed to the layout, so they are cached with virtual key
    // 0. A layout answer that names only a scan code gets its virtual key from the key table.
    if (character <= 0xFFFF && desktopInput().layout->keyForCharacter(character, key)) {
        if (key.virtualKey == 0) {
            if (const KeyTableEntry* byScan = keyTableEntryByScan(key.scanCode, key.extended))
                key.virtualKey = byScan->virtualKey;
        }
    }
    if (key.virtualKey != 0 && key.virtualKey < 0xFF) {
        entry.virtualKey = key.virtualKey;
        entry.flags = key.modifiers;
    }
    std::lock_guard<std::mutex> hold(lock_);
    // emplace leaves in place an entry that another thread stored meanwhile; this call still
    // returns its own result.
    entries_.emplace(character, entry);
    return entry;
}

void TextKeyManager::reset() {
    std::lock_guard<std::mutex> hold(lock_);
    entries_.clear();
}

} // namespace Tr
