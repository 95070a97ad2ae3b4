#include "actions/DesktopActionEditor.h"

#include "actions/KeyTable.h"
#include "actions/TTransKeyAction.h"
#include "actions/TTransMouseAction.h"
#include "foundation/VException.h"

namespace Tr {

using Vorn::VException;
using Vorn::VString;
using Vorn::VStringList;

namespace {

constexpr int kLargestKeyCode = 0x7FF;
constexpr int kLargestCharacter = 0x10FFFF;

VString notKeyAction(const char* operation) {
    return VString::format("internal error: Not a key action [%s]", operation);
}

bool isSpecialKey(int virtualKey) {
    const bool listed = (virtualKey >= 27 && virtualKey <= 47 && virtualKey != 32) ||
                        (virtualKey >= 93 && virtualKey <= 146) ||
                        (virtualKey >= 166 && virtualKey <= 183) || virtualKey == 250 ||
                        virtualKey == 251 || virtualKey == kVirtualKeyNumEnter;
    return listed && *keyTableEntry(virtualKey).name != '\0';
}

TKeyEvent keyFromData(int value) {
    if (value >= DesktopActionEditor::kTypedCharacter) {
        const int character = value - DesktopActionEditor::kTypedCharacter;
        const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
        if (character > 0 && character <= kLargestCharacter && !surrogate)
            return TKeyEvent::typedCharacter(static_cast<char32_t>(character));
    } else if (value > 0 && value <= kLargestKeyCode && (value & 0xFF) != 0) {
        return TKeyEvent::fromCode(VString::format("%03X", value), 0);
    }
    throw VException(VString::format("Invalid key data: %d", value));
}

} // namespace

VString DesktopActionEditor::createKeyAction(int preset, int translator, bool incoming,
                                             const std::vector<int>& keyData, int type, bool repeat,
                                             int repeatDelay, int repeatSpeed) {
    std::vector<TKeyEvent> keys;
    keys.reserve(keyData.size());
    for (int value : keyData)
        keys.push_back(keyFromData(value));
    const bool knownType = type >= TTransKeyAction::kText && type <= TTransKeyAction::kUpOnly;
    VString description;
    editor_.installAction<TTransKeyAction>(
        preset, translator, incoming, [&](TTransKeyAction& action) {
            TKeySequence sequence;
            sequence.setTargetWindow(action.targetWindow());
            for (const TKeyEvent& key : keys)
                sequence.append(key);
            action.keys() = sequence;
            action.setKeyType(knownType ? type : TTransKeyAction::kText);
            action.setRepeatEnabled(repeat);
            action.setRepeatDelay(repeatDelay);
            action.setRepeatSpeed(repeatSpeed);
            description = action.getDescription();
        });
    if (!knownType)
        throw VException(VString::format("Internal Error: invalid key action type: %d", type));
    return description;
}

void DesktopActionEditor::clearKeys(int preset, int translator, bool incoming) {
    editor_.changeAction<TTransKeyAction>(preset, translator, incoming, 0,
                                          notKeyAction("clearKeyTranslation"),
                                          [](TTransKeyAction& action) {
                                              action.keys().clear();
                                              return 0;
                                          });
}

VString DesktopActionEditor::removeLastKey(int preset, int translator, bool incoming) {
    return editor_.changeAction<TTransKeyAction>(preset, translator, incoming, VString(),
                                                 notKeyAction("removeLastKeySequence"),
                                                 [](TTransKeyAction& action) {
                                                     action.keys().removeLast();
                                                     return action.getDescription();
                                                 });
}

VStringList DesktopActionEditor::specialKeyNames() {
    VStringList names;
    for (int virtualKey = 0; virtualKey < kKeyTableSize; ++virtualKey) {
        if (isSpecialKey(virtualKey))
            names.add(keyTableEntry(virtualKey).name);
    }
    return names;
}

VString DesktopActionEditor::addSpecialKey(int preset, int translator, bool incoming,
                                           const VString& name) {
    int found = -1;
    for (int virtualKey = 0; virtualKey < kKeyTableSize && found < 0; ++virtualKey) {
        if (isSpecialKey(virtualKey) && name.equals(keyTableEntry(virtualKey).name, true))
            found = virtualKey;
    }
    if (found < 0)
        throw VException(VString::format("Unknown key name: '%s'", name.c_str()));
    return editor_.changeAction<TTransKeyAction>(
        preset, translator, incoming, VString(), notKeyAction("addSpecialKey"),
        [found](TTransKeyAction& action) {
            const TKeyEvent press(found, 0, false, false, TKeyEvent::kByVirtualKey);
            TKeyEvent release = press;
            release.setRelease(true);
            action.addTypedKey(press);
            action.addTypedKey(release);
            return action.getDescription();
        });
}

void DesktopActionEditor::createMouseAction(int preset, int translator, bool incoming, int type,
                                            VarOrNumber x, VarOrNumber y, int button,
                                            VarOrNumber wheel) {
    if (type < TTransMouseAction::kMovement || type > TTransMouseAction::kWheel2 || button < 0 ||
        button > TTransMouseAction::kMaxButton)
        throw VException("corrupt mouse event");
    editor_.installAction<TTransMouseAction>(preset, translator, incoming,
                                             [&](TTransMouseAction& action) {
                                                 action.setMouseType(type);
                                                 action.setPosition(x, y);
                                                 action.setButton(button);
                                                 action.setWheel(wheel);
                                             });
}

} // namespace Tr
