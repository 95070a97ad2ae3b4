#include "actions/TKeyEvent.h"

#include "actions/KeyTable.h"
#include "engine/ActionFields.h"
#include "foundation/ErrorMessages.h"
#include "foundation/Utf.h"
#include "foundation/XmlElement.h"

namespace Tr {

using Vorn::VString;

namespace {

constexpr int kCodeByScan = 0x400;
constexpr int kCodeRelease = 0x200;
constexpr int kCodeExtended = 0x100;

void reportError(Vorn::ErrorMessageCallback* errors, const VString& text) {
    if (errors)
        errors->message(Vorn::kLevelError, text);
}

VString characterText(char32_t character) {
    const char32_t text[] = {character, 0};
    return VString(Vorn::utf32ToUtf8(text));
}

} // namespace

TKeyEvent::TKeyEvent(int virtualKey, int scanCode, bool extended, bool release, int kind)
    : virtualKey_(static_cast<uint16_t>(virtualKey)), scanCode_(static_cast<uint16_t>(scanCode)),
      extended_(extended), release_(release), kind_(kind) {
    if (kind == kCharacterByCode)
        character_ = static_cast<char32_t>(virtualKey);
    complete();
}

TKeyEvent TKeyEvent::typedCharacter(char32_t character) {
    TKeyEvent event;
    event.kind_ = kTypedCharacter;
    event.character_ = character;
    event.description_ = characterText(character);
    return event;
}

TKeyEvent TKeyEvent::fromCode(const VString& text, int position) {
    const int value = readHexDigits(text, position, 3);
    const int code = value < 0 ? 0 : value;
    const bool byScan = (code & kCodeByScan) != 0;
    return TKeyEvent(byScan ? kVirtualKeyByScan : code & 0xFF, byScan ? code & 0xFF : 0,
                     (code & kCodeExtended) != 0, (code & kCodeRelease) != 0,
                     byScan ? kByScanCode : kByVirtualKey);
}

void TKeyEvent::complete() {
    if (isCharacter()) {
        if (kind_ == kCharacterByCode)
            description_ = characterText(character_);
        return;
    }
    if (virtualKey_ == kVirtualKeyNumEnter) {
        scanCode_ = keyTableEntry(kVirtualKeyNumEnter).scanCode;
        extended_ = true;
    }
    const bool noVirtualKey = virtualKey_ == 0 || virtualKey_ == kVirtualKeyByScan;
    if (scanCode_ == 0 && !noVirtualKey) {
        const KeyTableEntry& entry = keyTableEntry(virtualKey_);
        scanCode_ = entry.scanCode;
        if (scanCode_ != 0)
            extended_ = entry.extended;
    }
    if (noVirtualKey) {
        if (const KeyTableEntry* entry = keyTableEntryByScan(scanCode_, extended_))
            virtualKey_ = entry->virtualKey;
    }
    const KeyTableEntry& numEnter = keyTableEntry(kVirtualKeyNumEnter);
    if (virtualKey_ == 13 && scanCode_ == numEnter.scanCode && extended_)
        virtualKey_ = kVirtualKeyNumEnter;
    if (virtualKey_ > 255)
        kind_ = kByScanCode;

    const char* name = kind_ != kByScanCode ? keyTableEntry(virtualKey_).name : "";
    if (*name == 0) {
        if (const KeyTableEntry* entry = keyTableEntryByScan(scanCode_, extended_))
            name = entry->name;
    }
    if (*name != 0)
        description_ = name;
    else if (virtualKey_ >= 1 && virtualKey_ <= 254 && kind_ != kByScanCode)
        description_ = VString::format("[VK %d%s]", virtualKey_, extended_ ? "X" : "");
    else
        description_ = VString::format("[scan %d%s]", scanCode_, extended_ ? "X" : "");
}

int TKeyEvent::code() const {
    const bool byScan = virtualKey_ == 0 || virtualKey_ >= 255 || kind_ == kByScanCode;
    return (byScan ? kCodeByScan | (scanCode_ & 0xFF) : (virtualKey_ & 0xFF)) |
           (release_ ? kCodeRelease : 0) | (extended_ ? kCodeExtended : 0);
}

bool TKeyEvent::sameKey(const TKeyEvent& other) const {
    if (kind_ == kTypedCharacter)
        return other.kind_ == kTypedCharacter && description_ == other.description_;
    if (kind_ == kCharacterByCode || (virtualKey_ >= 1 && virtualKey_ <= 254))
        return virtualKey_ == other.virtualKey_;
    return scanCode_ == other.scanCode_ && extended_ == other.extended_;
}

bool TKeyEvent::writeElement(Vorn::XmlElement& element) const {
    if (kind_ == kTypedCharacter) {
        if (character_ >= 32 && character_ <= 127)
            element.setAttribute("Char", description_);
        else
            element.setIntAttribute("Unicode", static_cast<int>(character_));
        return true;
    }
    if (kind_ == kCharacterByCode)
        return false;
    if (kind_ == kByScanCode || virtualKey_ == 0 || virtualKey_ > 255) {
        if (scanCode_ == 0)
            return false;
        element.setIntAttribute("Scan", scanCode_);
    } else {
        element.setIntAttribute("VK", virtualKey_);
    }
    if (release_)
        element.setAttribute("Release", "Y");
    if (extended_)
        element.setAttribute("Ext", "Y");
    return true;
}

bool TKeyEvent::readElement(const Vorn::XmlElement& element, Vorn::ErrorMessageCallback* errors) {
    if (element.hasAttribute("Char")) {
        const std::u32string text = Vorn::utf8ToUtf32(element.attribute("Char").view());
        if (text.empty()) {
            reportError(errors, "Corrupt key action: either scan code or virtual key code must "
                                "be specified.");
            return false;
        }
        *this = typedCharacter(text[0]);
        return true;
    }
    if (element.hasAttribute("Unicode")) {
        const int code = element.intAttribute("Unicode", 0);
        if (code <= 0 || code > 0x10FFFF) {
            reportError(errors, "Corrupt key action: either scan code or virtual key code must "
                                "be specified.");
            return false;
        }
        *this = typedCharacter(static_cast<char32_t>(code));
        return true;
    }
    const bool release = element.boolAttribute("Release");
    const bool extended = element.boolAttribute("Ext");
    if (element.hasAttribute("VK")) {
        const int virtualKey = element.intAttribute("VK", -1);
        if (virtualKey < 0 || virtualKey > 255) {
            reportError(errors, VString::format("Virtual Key Code out of bounds: %d.", virtualKey));
            return false;
        }
        *this = TKeyEvent(virtualKey, 0, extended, release, kByVirtualKey);
        return true;
    }
    if (element.hasAttribute("Scan")) {
        const int scanCode = element.intAttribute("Scan", -1);
        if (scanCode < 0 || scanCode > 255) {
            reportError(errors, VString::format("Key scan code out of bounds: %d.", scanCode));
            return false;
        }
        *this = TKeyEvent(kVirtualKeyByScan, scanCode, extended, release, kByScanCode);
        return true;
    }
    reportError(errors,
                "Corrupt key action: either scan code or virtual key code must be specified.");
    return false;
}

} // namespace Tr
