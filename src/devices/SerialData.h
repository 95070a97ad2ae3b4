#pragma once

#include "foundation/VString.h"

#include <cstdint>
#include <vector>

namespace Tr {

// The bytes of a serial action's data text, compiled. Each slot is a constant byte, or a rules
// variable (kVariable plus the variable's index) whose value fills the byte when sending and
// takes the byte when matching.
struct SerialData {
    enum Type { kAscii = 0, kNumbers = 1, kHexdump = 2 };
    static constexpr int kTypeCount = 3;
    static constexpr uint32_t kVariable = 0x80000000u;

    std::vector<uint32_t> slots;

    static bool isVariable(uint32_t slot) { return (slot & kVariable) != 0; }
    static int variableOf(uint32_t slot) { return int(slot & ~kVariable); }

    // "ASCII", "Numbers", "Hexdump"; "" for another value.
    static const char* typeName(int type);
    // The type of a name (any case), or -1.
    static int typeOf(const Vorn::VString& name);

    // The first `shown` bytes as upper-case hexadecimal pairs separated by single spaces.
    static Vorn::VString hexText(const uint8_t* bytes, int count, int shown);

    // Compiles text of the type. On an error, false with the message in error and slots
    // empty. Pure: no globals, no I/O.
    static bool compile(int type, const Vorn::VString& text, SerialData& data,
                        Vorn::VString& error);
};

} // namespace Tr
