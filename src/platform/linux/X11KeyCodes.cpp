#include "platform/linux/X11KeyCodes.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cstring>

namespace Platform {

namespace {

constexpr int kEvdevOffset = 8;

// Extended (E0) set-1 scan codes and the Linux input codes of the same keys.
struct ExtendedKey {
    uint8_t scanCode;
    uint16_t inputCode;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {0x1C, 96},  {0x1D, 97},  {0x35, 98},  {0x37, 99},  {0x38, 100}, {0x45, 69},  {0x47, 102},
    {0x48, 103}, {0x49, 104}, {0x4B, 105}, {0x4D, 106}, {0x4F, 107}, {0x50, 108}, {0x51, 109},
    {0x52, 110}, {0x53, 111}, {0x5B, 125}, {0x5C, 126}, {0x5D, 127}, {0x5E, 116}, {0x5F, 142},
    {0x10, 165}, {0x19, 163}, {0x20, 113}, {0x22, 164}, {0x24, 166}, {0x2E, 114}, {0x30, 115},
    {0x32, 172}, {0x65, 217}, {0x66, 156}, {0x67, 173}, {0x68, 128}, {0x69, 159}, {0x6A, 158},
    {0x6B, 157}, {0x6C, 155}, {0x6D, 226},
};

// Plain set-1 scan codes whose input code differs from the scan code: F13-F24 as the engine's
// key table numbers them (124-135), and Pause.
constexpr int kFirstF13Scan = 124;
constexpr int kLastF24Scan = 135;
constexpr int kF13InputCode = 183;
constexpr uint16_t kPauseVirtualKey = 19;
constexpr uint16_t kPauseInputCode = 119;
constexpr int kLastPlainScan = 0x58;

// Virtual keys with a fixed keysym, for servers without evdev keycodes.
struct VirtualKeySym {
    uint16_t virtualKey;
    KeySym keysym;
};

constexpr VirtualKeySym kVirtualKeySyms[] = {
    {8, XK_BackSpace},
    {9, XK_Tab},
    {13, XK_Return},
    {16, XK_Shift_L},
    {17, XK_Control_L},
    {18, XK_Alt_L},
    {19, XK_Pause},
    {20, XK_Caps_Lock},
    {27, XK_Escape},
    {32, XK_space},
    {33, XK_Prior},
    {34, XK_Next},
    {35, XK_End},
    {36, XK_Home},
    {37, XK_Left},
    {38, XK_Up},
    {39, XK_Right},
    {40, XK_Down},
    {44, XK_Print},
    {45, XK_Insert},
    {46, XK_Delete},
    {91, XK_Super_L},
    {92, XK_Super_R},
    {93, XK_Menu},
    {106, XK_KP_Multiply},
    {107, XK_KP_Add},
    {109, XK_KP_Subtract},
    {110, XK_KP_Decimal},
    {111, XK_KP_Divide},
    {144, XK_Num_Lock},
    {145, XK_Scroll_Lock},
    {160, XK_Shift_L},
    {161, XK_Shift_R},
    {162, XK_Control_L},
    {163, XK_Control_R},
    {164, XK_Alt_L},
    {165, XK_Alt_R},
    {173, XF86XK_AudioMute},
    {174, XF86XK_AudioLowerVolume},
    {175, XF86XK_AudioRaiseVolume},
    {176, XF86XK_AudioNext},
    {177, XF86XK_AudioPrev},
    {179, XF86XK_AudioPlay},
    {186, XK_semicolon},
    {187, XK_equal},
    {188, XK_comma},
    {189, XK_minus},
    {190, XK_period},
    {191, XK_slash},
    {192, XK_grave},
    {219, XK_bracketleft},
    {220, XK_backslash},
    {221, XK_bracketright},
    {222, XK_apostrophe},
};

KeySym keysymForVirtualKey(uint16_t virtualKey) {
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return virtualKey >= 'A' ? XK_a + (virtualKey - 'A') : XK_0 + (virtualKey - '0');
    if (virtualKey >= 96 && virtualKey <= 105)
        return XK_KP_0 + (virtualKey - 96);
    if (virtualKey >= 112 && virtualKey <= 135)
        return XK_F1 + (virtualKey - 112);
    for (const VirtualKeySym& entry : kVirtualKeySyms) {
        if (entry.virtualKey == virtualKey)
            return entry.keysym;
    }
    return NoSymbol;
}

// True when the server names its keycodes after the Linux input codes.
bool askEvdevKeycodes(Display* display) {
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (!keyboard)
        return false;
    bool evdev = false;
    if (XkbGetNames(display, XkbKeycodesNameMask, keyboard) == Success && keyboard->names &&
        keyboard->names->keycodes != 0) {
        char* name = XGetAtomName(display, keyboard->names->keycodes);
        evdev = name && std::strstr(name, "evdev") != nullptr;
        XFree(name);
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return evdev;
}

// Asked once per connection.
bool usesEvdevKeycodes(Display* display) {
    thread_local Display* asked = nullptr;
    thread_local bool evdev = false;
    if (asked != display) {
        evdev = askEvdevKeycodes(display);
        asked = display;
    }
    return evdev;
}

int inputCodeForScan(uint16_t virtualKey, uint16_t scanCode, bool extended) {
    if (virtualKey == kPauseVirtualKey)
        return kPauseInputCode;
    if (extended) {
        for (const ExtendedKey& key : kExtendedKeys) {
            if (key.scanCode == scanCode)
                return key.inputCode;
        }
        return 0;
    }
    if (scanCode >= kFirstF13Scan && scanCode <= kLastF24Scan)
        return kF13InputCode + (scanCode - kFirstF13Scan);
    return scanCode <= kLastPlainScan ? scanCode : 0;
}

} // namespace

KeyCode keycodeForKey(Display* display, uint16_t virtualKey, uint16_t scanCode, bool extended) {
    if (scanCode != 0 && usesEvdevKeycodes(display)) {
        const int inputCode = inputCodeForScan(virtualKey, scanCode, extended);
        if (inputCode > 0)
            return static_cast<KeyCode>(inputCode + kEvdevOffset);
    }
    const KeySym keysym = keysymForVirtualKey(virtualKey);
    return keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
}

bool scanCodeForKeycode(Display* display, KeyCode keycode, uint16_t& scanCode, bool& extended) {
    const int inputCode = keycode - kEvdevOffset;
    if (inputCode <= 0 || !usesEvdevKeycodes(display))
        return false;
    for (const ExtendedKey& key : kExtendedKeys) {
        if (key.inputCode == inputCode && key.scanCode != 0x45) {
            scanCode = key.scanCode;
            extended = true;
            return true;
        }
    }
    if (inputCode >= kF13InputCode && inputCode < kF13InputCode + 12) {
        scanCode = static_cast<uint16_t>(kFirstF13Scan + (inputCode - kF13InputCode));
        extended = false;
        return true;
    }
    if (inputCode <= kLastPlainScan) {
        scanCode = static_cast<uint16_t>(inputCode);
        extended = false;
        return true;
    }
    return false;
}

} // namespace Platform
