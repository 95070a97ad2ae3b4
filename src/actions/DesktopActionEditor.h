#pragma once

#include "engine/TProjectEditor.h"
#include "engine/VarOrNumber.h"
#include "foundation/VString.h"
#include "foundation/VStringList.h"

#include <vector>

namespace Tr {

// What the GUI does to the keystroke and mouse actions of one project, through the project
// editor: presets and translators by index, an action by its slot. Every change is made under
// the exclusive preset lock and fires the translator notification; messages are thrown as
// Vorn::VException.
//
// Threads: as TProjectEditor.
class DesktopActionEditor {
public:
    // Key data, one value per key event: 0x001-0x7FF a key as the stored sequence form writes
    // it (bit 10: bits 0-7 are a scan code, else a virtual key; bit 9 release; bit 8 extended);
    // kTypedCharacter plus a Unicode code point a typed character.
    static constexpr int kTypedCharacter = 0x1000000;

    explicit DesktopActionEditor(TProjectEditor editor) : editor_(editor) {}

    // Puts a keystroke action with these keys, type and repeat values into the slot (one there
    // is changed in place and keeps its target window); returns its description. A value that
    // is no key throws "Invalid key data: %d" and changes nothing; a type outside 0-3 installs
    // a Text action and then throws "Internal Error: invalid key action type: %d". Delay and
    // speed are clamped to what the action holds.
    Vorn::VString createKeyAction(int preset, int translator, bool incoming,
                                  const std::vector<int>& keyData, int type, bool repeat,
                                  int repeatDelay, int repeatSpeed);
    // Empties the keys (and the target window) of the slot's keystroke action.
    void clearKeys(int preset, int translator, bool incoming);
    // Removes the last key press or typed character; returns the new description.
    Vorn::VString removeLastKey(int preset, int translator, bool incoming);
    // The keys the user may add by name: the named ones among virtual keys 27-47 except Space,
    // 93-146, 166-183, 250, 251 and Num Enter.
    static Vorn::VStringList specialKeyNames();
    // Adds the named key (compared ignoring case), pressed and released, as a typed key;
    // returns the new description. An unknown name throws "Unknown key name: '%s'".
    Vorn::VString addSpecialKey(int preset, int translator, bool incoming,
                                const Vorn::VString& name);

    // Puts a mouse action with these values into the slot (one there is changed in place and
    // keeps its target window). A type outside 0-6 or a button outside 0-15 throws "corrupt
    // mouse event" and changes nothing.
    void createMouseAction(int preset, int translator, bool incoming, int type, VarOrNumber x,
                           VarOrNumber y, int button, VarOrNumber wheel);

private:
    TProjectEditor editor_;
};

} // namespace Tr
