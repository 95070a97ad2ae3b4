#pragma once

#include <cstdint>

namespace Platform {

// Which key of the current keyboard layout types a character.
//
// Threads: any thread.
class KeyboardLayout {
public:
    // The flags of CharacterKey::modifiers.
    static constexpr uint32_t kShift = 0x1;
    static constexpr uint32_t kCtrl = 0x2;
    static constexpr uint32_t kAlt = 0x4;
    static constexpr uint32_t kExtraLevel = 0x10; // the layout's extra shift state (AltGr)

    // The key by virtual key, or (virtual key 0) by set-1 scan code.
    struct CharacterKey {
        uint16_t virtualKey = 0;
        uint32_t modifiers = 0;
        uint16_t scanCode = 0;
        bool extended = false;
    };

    virtual ~KeyboardLayout() = default;
    // False when the layout has no key for the character.
    virtual bool keyForCharacter(char32_t character, CharacterKey& key) = 0;
};

} // namespace Platform
