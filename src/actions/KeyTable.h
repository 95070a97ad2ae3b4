#pragma once

#include <cstdint>

namespace Tr {

// The 257 keys the engine names, indexed by virtual-key code; 256 is the pseudo key "Num Enter"
// (virtual key 13 with scan code 28 and the extended flag).
struct KeyTableEntry {
    uint16_t virtualKey;
    uint16_t scanCode; // 0: none
    bool extended;
    const char* name; // empty for unnamed codes
};

constexpr int kKeyTableSize = 257;
constexpr uint16_t kVirtualKeyByScan = 255;
constexpr uint16_t kVirtualKeyNumEnter = 256;

// The entry of a virtual key 0-256; the empty entry 0 for any other code.
const KeyTableEntry& keyTableEntry(int virtualKey);
// The first entry with this scan code and extended flag, or null.
const KeyTableEntry* keyTableEntryByScan(int scanCode, bool extended);

// Modifier bits by virtual key.
constexpr uint32_t kModShift = 0x1;
constexpr uint32_t kModCtrl = 0x2;
constexpr uint32_t kModAlt = 0x4;
constexpr uint32_t kModWindows = 0x8;
constexpr uint32_t kModFn = 0x20;
constexpr uint32_t kModRightShift = 0x40;
constexpr uint32_t kModRightCtrl = 0x80;
constexpr uint32_t kModRightAlt = 0x100;
constexpr uint32_t kModRightWindows = 0x200;
constexpr uint32_t kModLeftShift = 0x400;
constexpr uint32_t kModLeftCtrl = 0x800;
constexpr uint32_t kModLeftAlt = 0x1000;
constexpr uint32_t kModLeftWindows = 0x2000;

// The modifier bit of a virtual key, 0 for keys that are no modifier.
uint32_t modifierBit(int virtualKey);
// Equal after folding: where either mask has a generic bit, the left, right and generic bits of
// that modifier count as the generic one in both.
bool modifierMasksEqual(uint32_t first, uint32_t second);

} // namespace Tr
