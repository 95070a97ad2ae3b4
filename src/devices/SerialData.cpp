/*
 * Compiles a serial action's data text into slots, one per byte, in one of three syntaxes. ASCII
 * takes each character as a byte, Numbers takes whitespace-separated numbers or variables, and
 * Hexdump takes hexadecimal pairs with variables between percent signs. compile clears its
 * outputs, dispatches on the type to a syntax reader, and empties the slots again on any error.
 * Constants are limited to 8 bits, so the kVariable bit marks variable slots only.
 */
#include "devices/SerialData.h"

#include "engine/Variables.h"
#include "foundation/HexDigit.h"

namespace Tr {

using Vorn::VString;

namespace {

constexpr const char* kTypeNames[] = {"ASCII", "Numbers", "Hexdump"};

bool isSpace(char c) {
    // Every byte below 0x21, control characters as well as space, counts as a separator; bytes
    // from 0x80 up do not.
    return static_cast<unsigned char>(c) < 0x21;
}

bool isDecimal(char c) {
    return c >= '0' && c <= '9';
}

// One number of the Numbers syntax at position: an optional sign, then decimal digits or "0x"
// and hexadecimal digits (with the sign after "0x" when none came before). Its low 8 bits go to
// value; returns the position after it, or -1 when there is no number.
int readNumber(std::string_view text, int position, uint32_t& value) {
    const int length = int(text.size());
    bool negative = false;
    bool signed_ = false;
    if (position < length && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        signed_ = true;
        ++position;
    }
    uint32_t number = 0; // unsigned: wraps, and the low 8 bits stay right
    int digits = 0;
    if (position + 1 < length && text[position] == '0' &&
        (text[position + 1] == 'x' || text[position + 1] == 'X')) {
        position += 2;
        // Only one sign is taken. "-0x10" and "0x-10" both read 16 negated, while "-0x-10" stops
        // at the second sign with no digits and fails.
        if (!signed_ && position < length && (text[position] == '+' || text[position] == '-')) {
            negative = text[position] == '-';
            ++position;
        }
        for (; position < length && Vorn::hexDigitValue(text[position]) >= 0; ++position, ++digits)
            number = number * 16 + uint32_t(Vorn::hexDigitValue(text[position]));
    } else {
        for (; position < length && isDecimal(text[position]); ++position, ++digits)
            number = number * 10 + uint32_t(text[position] - '0');
    }
    if (digits == 0)
        return -1;
    // Worked: "-1" gives 0 - 1 masked to 255, "300" gives 44, and "0x1FF" gives 255.
    value = (negative ? 0u - number : number) & 0xFF;
    return position;
}

bool compileNumbers(const VString& text, std::vector<uint32_t>& slots, VString& error) {
    const std::string_view view = text.view();
    const int length = int(view.size());
    int position = 0;
    while (true) {
        while (position < length && isSpace(view[position]))
            ++position;
        if (position >= length)
            return true;
        const int start = position;
        // A variable is tried before a number, and it takes two characters.
        const int variable = variableIndexAt(text, position);
        uint32_t value = 0;
        if (variable >= 0) {
            slots.push_back(SerialData::kVariable | uint32_t(variable));
            position += 2;
        } else if ((position = readNumber(view, start, value)) >= 0) {
            slots.push_back(value);
        } else {
            error = "not a number or variable: " + text.substring(start);
            return false;
        }
        // A token must end at a separator or at the end of the text: "12ab" reads 12, then fails
        // on "ab".
        if (position < length && !isSpace(view[position])) {
            error = "unexpected number or variable: " + text.substring(position);
            return false;
        }
    }
}

bool compileHexdump(const VString& text, std::vector<uint32_t>& slots, VString& error) {
    const std::string_view view = text.view();
    const int length = int(view.size());
    int position = 0;
    while (true) {
        while (position < length && isSpace(view[position]))
            ++position;
        if (position >= length)
            return true;
        // A variable is written between percent signs with exactly two characters inside; anything
        // else there is an error.
        if (view[position] == '%') {
            const size_t end = view.find('%', size_t(position) + 1);
            if (end == std::string_view::npos) {
                error = "variable not terminated: " + text.substring(position);
                return false;
            }
            const VString name = text.substring(position + 1, int(end) - position - 1);
            const int variable = name.length() == 2 ? variableIndexAt(name, 0) : -1;
            if (variable < 0) {
                error = "not a valid variable: " + name;
                return false;
            }
            slots.push_back(SerialData::kVariable | uint32_t(variable));
            position = int(end) + 1;
            continue;
        }
        const int high = Vorn::hexDigitValue(view[position]);
        const int low = position + 1 < length ? Vorn::hexDigitValue(view[position + 1]) : -1;
        // Pairs need no separators: "0A0B" gives 10 and 11, while an odd digit count such as "ABC"
        // fails at "C".
        if (high < 0 || low < 0) {
            error = "not a valid hexadecimal number: " + text.substring(position, 2);
            return false;
        }
        slots.push_back(uint32_t(high * 16 + low));
        position += 2;
    }
}

} // namespace

const char* SerialData::typeName(int type) {
    return type >= 0 && type < kTypeCount ? kTypeNames[type] : "";
}

int SerialData::typeOf(const VString& name) {
    for (int type = 0; type < kTypeCount; ++type)
        if (name.equals(kTypeNames[type], true))
            return type;
    return -1;
}

Vorn::VString SerialData::hexText(const uint8_t* bytes, int count, int shown) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Only min(count, shown) bytes appear; the bytes 0x0A and 0xFF give "0A FF".
    const int n = count < shown ? count : shown;
    VString text = VString::withCapacity(n * 3);
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

bool SerialData::compile(int type, const VString& text, SerialData& data, VString& error) {
    // The outputs are reset first, so reused data or error objects hold nothing from a previous
    // compile.
    data.slots.clear();
    error = VString();
    bool valid = true;
    switch (type) {
    case kAscii:
        for (char c : text.view())
            data.slots.push_back(static_cast<unsigned char>(c));
        break;
    case kNumbers:
        valid = compileNumbers(text, data.slots, error);
        break;
    case kHexdump:
        valid = compileHexdump(text, data.slots, error);
        break;
    default:
        error = VString::format("unknown type: %d", type);
        valid = false;
        break;
    }
    if (!valid)
        data.slots.clear();
    return valid;
}

} // namespace Tr
