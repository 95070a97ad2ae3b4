/*
 * Conversions for the stored action forms: fixed-width hex numbers, length-prefixed text fields
 * handed to TIniFile, the tag-plus-XML element form, and number-or-variable attributes.
 * elementFormToString and elementFormFromString are counterparts wrapped around an action's
 * writeElement and readElement.
 */
#include "engine/ActionFields.h"

#include "engine/TTransAction.h"
#include "engine/Variables.h"
#include "foundation/HexDigit.h"
#include "foundation/TIniFile.h"
#include "foundation/VException.h"
#include "foundation/XmlElement.h"

namespace Tr {

using Vorn::VString;

namespace {

// Length of the tag at the start of the element form; the XML begins right after it.
constexpr int kTagLength = 4;

} // namespace

int readHexDigits(const VString& text, int position, int count) {
    // At most 7 digits, so the value fits an int: 0xFFFFFFF is the largest.
    if (position < 0 || count > 7 || position + count > text.length())
        return -1;
    int value = 0;
    for (int i = position; i < position + count; ++i) {
        const int digit = Vorn::hexDigitValue(text.charAt(i));
        if (digit < 0)
            return -1;
        // e.g. "1aF" gives (1 * 16 + 10) * 16 + 15 = 431.
        value = value * 16 + digit;
    }
    return value;
}

int readTextField(const VString& text, int position, VString& value) {
    try {
        return TIniFile::readItem(text, position, value);
    } catch (const Vorn::VException&) {
        throw Vorn::VException("Wrong string format");
    }
}

void appendTextField(VString& text, const VString& value) {
    TIniFile::appendItem(text, value);
}

VString elementFormToString(const TTransAction& action, const VString& tag) {
    Vorn::XmlElement element(action.isIncoming() ? "Incoming" : "Outgoing");
    action.writeElement(element);
    const VString xml = element.toString();
    VString result = VString::withCapacity(tag.length() + xml.length() + 16);
    result += tag;
    for (char c : xml.view()) {
        // Escaped as a character reference so the whole form stays on one line; an XML parser
        // reads it back as a newline.
        if (c == '\n')
            result += "&#10;";
        else
            result += c;
    }
    return result;
}

int elementFormFromString(TTransAction& action, const VString& text, const VString& kindName,
                          Vorn::ErrorMessageCallback* errors) {
    // Tag alone or shorter: reported as not read rather than thrown.
    if (text.length() <= kTagLength)
        return 0; // no XML at all
    VString error;
    int offset = 0;
    const std::unique_ptr<Vorn::XmlElement> root =
        Vorn::XmlElement::parse(text.substring(kTagLength), error, &offset);
    if (!root)
        throw Vorn::VException(VString::format("The XML after %s cannot be read: %s, at position "
                                               "%d of the value.",
                                               text.substring(0, kTagLength).c_str(), error.c_str(),
                                               kTagLength + offset + 1));
    // Another kind's element returns 0 without throwing.
    if (!root->attribute("Action").equals(kindName, true))
        return 0;
    return action.readElement(*root, errors) ? text.length() : 0;
}

void setVarOrNumberAttribute(Vorn::XmlElement& element, const VarOrNumber& value) {
    if (value.isVariable)
        element.setAttribute("var", variableName(value.value));
    else
        element.setAttribute("num", VString::fromInt(value.value));
}

bool getVarOrNumberAttribute(const Vorn::XmlElement& element, VarOrNumber& value) {
    if (element.hasAttribute("var")) {
        const VString name = element.attribute("var");
        const int index = variableIndexAt(name, 0);
        // The name must be exactly two characters, so a valid name followed by more text is
        // refused.
        if (index < 0 || name.length() != 2)
            return false;
        value = VarOrNumber::variable(index);
        return true;
    }
    if (!element.hasAttribute("num"))
        return false;
    const VString number = element.attribute("num");
    int32_t parsed = 0;
    // The whole text must parse, e.g. "12x" stops short of its length and is refused.
    if (number.isEmpty() || parseInteger(number, 0, parsed) != number.length())
        return false;
    value = VarOrNumber::number(parsed);
    return true;
}

} // namespace Tr
