#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace Tr {

// The key and modifiers that type a character on the current keyboard layout.
struct TextKeyEntry {
    static constexpr uint32_t kShift = 0x1;
    static constexpr uint32_t kCtrl = 0x2;
    static constexpr uint32_t kAlt = 0x4;
    static constexpr uint32_t kExtraLevel = 0x10; // the layout's extra shift state (AltGr)

    uint32_t flags = 0;
    char32_t character = 0;
    uint16_t virtualKey = 0; // 0: the layout cannot type the character

    // The modifier bits (KeyTable.h) to hold while the key is typed; the extra level is the right
    // Alt key.
    uint32_t modifiers() const;
};

// Maps characters to the keys that type them, asking the keyboard layout once per character
// (also for a character the layout cannot type).
//
// Threads: any thread.
class TextKeyManager {
public:
    static TextKeyManager& instance();

    TextKeyEntry entryFor(char32_t character);
    // Forgets every entry (the layout changed, or another one was installed).
    void reset();

private:
    std::mutex lock_;
    std::unordered_map<char32_t, TextKeyEntry> entries_;
};

} // namespace Tr
