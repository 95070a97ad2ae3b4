#pragma once

#include "foundation/VString.h"

#include <cstdint>

namespace Vorn {
class ErrorMessageCallback;
class XmlElement;
} // namespace Vorn

namespace Tr {

// One key going down or up, or one typed character. A value: copies are deep.
class TKeyEvent {
public:
    enum Kind {
        kByVirtualKey = 1,
        kByScanCode = 2,
        kTypedCharacter = 3, // described by the character itself
        kCharacterByCode = 4 // compared by its virtual-key field; no stored form produces it
    };

    TKeyEvent() = default;
    // Kinds 1 and 2 are completed from the key table (missing scan code or virtual key,
    // description).
    TKeyEvent(int virtualKey, int scanCode, bool extended, bool release, int kind);
    // A typed character (kind 3, key down).
    static TKeyEvent typedCharacter(char32_t character);
    // The three hexadecimal digits of the stored sequence form at position (an invalid value
    // reads as 0).
    static TKeyEvent fromCode(const Vorn::VString& text, int position);

    uint16_t virtualKey() const { return virtualKey_; }
    uint16_t scanCode() const { return scanCode_; }
    bool isExtended() const { return extended_; }
    bool isRelease() const { return release_; }
    void setRelease(bool release) { release_ = release; }
    int kind() const { return kind_; }
    char32_t character() const { return character_; }
    bool isCharacter() const { return kind_ == kTypedCharacter || kind_ == kCharacterByCode; }
    const Vorn::VString& description() const { return description_; }

    // The stored sequence form's value: bit 10 for a key given by scan code, bit 9 release,
    // bit 8 extended, then the scan code or the virtual key.
    int code() const;
    // Kind 3 compares descriptions; a kind-4 event or a virtual key 1-254 compares virtual keys;
    // anything else scan code and extended flag. The direction is not compared.
    bool sameKey(const TKeyEvent& other) const;

    // The element "Key"; false (nothing written) for kind 4 and keys with neither code.
    bool writeElement(Vorn::XmlElement& element) const;
    // False, with the message reported, for a corrupt element.
    bool readElement(const Vorn::XmlElement& element, Vorn::ErrorMessageCallback* errors);

private:
    void complete();

    uint16_t virtualKey_ = 0;
    uint16_t scanCode_ = 0;
    bool extended_ = false;
    bool release_ = false;
    int kind_ = kByVirtualKey;
    char32_t character_ = 0;
    Vorn::VString description_;
};

} // namespace Tr
