/*
 * Reads and evaluates operands that are either a constant or a variable index. parse tries a
 * two-character variable name first and falls back to parseInteger; currentValue resolves the
 * number through the local array or the global parameters.
 */
#include "engine/VarOrNumber.h"

#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransEvent.h"
#include "engine/Variables.h"
#include "foundation/HexDigit.h"
#include "platform/HotCode.h"

#include <limits>

namespace Tr {

namespace {

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// Returns the characters consumed from position and sets value to 0 first, so a failed read leaves
// 0. "-0x10" and "0x-10" both give -16; "+0x-10" stops after the zero, since a second sign is not
// read, and gives 0 with 2 consumed.
int parseInteger(const Vorn::VString& text, int position, int32_t& value) {
    value = 0;
    if (position < 0 || position >= text.length())
        return 0;
    int index = position;
    bool negative = false;
    bool signed_ = false;
    if (text.charAt(index) == '+' || text.charAt(index) == '-') {
        negative = text.charAt(index) == '-';
        signed_ = true;
        ++index;
    }
    if (text.charAt(index) == '0' &&
        (text.charAt(index + 1) == 'x' || text.charAt(index + 1) == 'X')) {
        int digits = index + 2;
        bool hexNegative = negative;
        if (!signed_ && (text.charAt(digits) == '+' || text.charAt(digits) == '-')) {
            hexNegative = text.charAt(digits) == '-';
            ++digits;
        }
        if (Vorn::hexDigitValue(text.charAt(digits)) >= 0) {
            // Hexadecimal is a bit pattern: the low 32 bits are kept.
            uint32_t bits = 0;
            for (; Vorn::hexDigitValue(text.charAt(digits)) >= 0; ++digits)
                bits = bits * 16 + static_cast<uint32_t>(Vorn::hexDigitValue(text.charAt(digits)));
            if (hexNegative)
                bits = 0u - bits;
            value = static_cast<int32_t>(bits);
            return digits - position;
        }
        // "0x" without digits: only the zero counts.
        return index + 1 - position;
    }
    if (!isDecimalDigit(text.charAt(index)))
        return 0;
    // Once the magnitude passes 2^31 it stops growing, so int64 cannot overflow, while the
    // remaining digits are still consumed. "-2147483648" lands exactly on the int32 minimum, and
    // "3000000000" saturates to the maximum.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; isDecimalDigit(text.charAt(index)); ++index) {
        if (magnitude <= kLimit)
            magnitude = magnitude * 10 + (text.charAt(index) - '0');
    }
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    else if (result < std::numeric_limits<int32_t>::min())
        value = std::numeric_limits<int32_t>::min();
    else
        value = static_cast<int32_t>(result);
    return index - position;
}

int VarOrNumber::parse(const Vorn::VString& text, int position) {
    // A variable name wins over digits, and it takes two characters, so parse returns 2 with the
    // index as the value.
    const int index = variableIndexAt(text, position);
    if (index >= 0) {
        isVariable = true;
        value = index;
        return 2;
    }
    isVariable = false;
    return parseInteger(text, position, value);
}

Vorn::VString VarOrNumber::toString() const {
    return isVariable ? variableName(value) : Vorn::VString::fromInt(value);
}

// Indexes below kLocalVariableCount read locals directly; the rest up to kVariableIndexCount go
// through globals, which also receive locals. Constants return at once, and out-of-range indexes
// give 0.
CORVANE_HOT int32_t VarOrNumber::currentValue(const int32_t* locals,
                                              const TGlobalTranslateParams* globals) const {
    if (!isVariable)
        return value;
    if (value >= 0 && value < kLocalVariableCount)
        return locals != nullptr ? locals[value] : 0;
    if (value < kVariableIndexCount && globals != nullptr)
        return globals->getVariable(value, locals);
    return 0;
}

} // namespace Tr
