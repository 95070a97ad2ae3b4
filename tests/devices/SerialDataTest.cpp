/*
 * Tests compiling serial data text into slots for each of its three types: ASCII,
 * whitespace-separated numbers, and hexdump with %xx% variables. A byte slot holds its value, and
 * a variable slot is kVariable combined with the variable's index. On failure the error names the
 * first fault followed by the rest of the text, and the slots are left empty. Type-name lookup and
 * hex formatting are checked too.
 */
#include "devices/SerialData.h"

#include "engine/Variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tr::SerialData;

uint32_t variableSlot(const char* name) {
    // Builds the slot that compile is expected to produce for a two-letter variable name.
    return SerialData::kVariable | uint32_t(Tr::variableIndex(name[0], name[1]));
}

struct Valid {
    int type;
    const char* text;
    std::vector<uint32_t> slots;
};

TEST(SerialDataTest, CompilesEverySyntax) {
    const uint32_t oo = variableSlot("oo");
    const uint32_t ga = variableSlot("ga");
    // Numbers keep their low 8 bits: -1 gives 0xFF, 256 gives 0x00, 0X-1 gives 0xFF and -0x02
    // gives 0xFE. Variable names ignore case, so GA gives the same slot as ga.
    const Valid cases[] = {
        {SerialData::kAscii, "Hi !", {'H', 'i', ' ', '!'}},
        {SerialData::kAscii, "", {}},
        {SerialData::kNumbers, "1 2 0x10 -1", {0x01, 0x02, 0x10, 0xFF}},
        {SerialData::kNumbers, "\t+255\n256 0X-1 -0x02 oo GA", {0xFF, 0x00, 0xFF, 0xFE, oo, ga}},
        // The low 8 bits of any number, however long.
        {SerialData::kNumbers, "99999999999999999999", {0xFF}},
        {SerialData::kHexdump, "F0 %oo% F7", {0xF0, oo, 0xF7}},
        {SerialData::kHexdump, "f0%ga%0a 0B", {0xF0, ga, 0x0A, 0x0B}},
        {SerialData::kHexdump, "  ", {}},
    };
    for (const Valid& c : cases) {
        SerialData data;
        Vorn::VString error;
        ASSERT_TRUE(SerialData::compile(c.type, c.text, data, error))
            << c.text << ": " << error.c_str();
        EXPECT_EQ(data.slots, c.slots) << c.text;
    }
}

struct Invalid {
    int type;
    const char* text;
    const char* error;
};

TEST(SerialDataTest, ReportsTheFirstFault) {
    // The error repeats the text from the fault onward. In "1 oox 3" the variable oo is read, and
    // "x 3" is what is left.
    const Invalid cases[] = {
        {SerialData::kNumbers, "1 2x", "unexpected number or variable: x"},
        {SerialData::kNumbers, "1 oox 3", "unexpected number or variable: x 3"},
        // "he" is a global variable.
        {SerialData::kNumbers, "1 hello", "unexpected number or variable: llo"},
        {SerialData::kNumbers, "1 @x 2", "not a number or variable: @x 2"},
        {SerialData::kNumbers, "0x", "not a number or variable: 0x"},
        {SerialData::kNumbers, "- 1", "not a number or variable: - 1"},
        {SerialData::kHexdump, "F0 F", "not a valid hexadecimal number: F"},
        {SerialData::kHexdump, "F0 G1", "not a valid hexadecimal number: G1"},
        {SerialData::kHexdump, "F0 %oo F7", "variable not terminated: %oo F7"},
        {SerialData::kHexdump, "F0 %ab% F7", "not a valid variable: ab"},
        {SerialData::kHexdump, "%ooo%", "not a valid variable: ooo"},
        {7, "1", "unknown type: 7"},
    };
    for (const Invalid& c : cases) {
        SerialData data;
        // The slots start non-empty so the test can show that a failed compile clears them.
        data.slots = {1};
        Vorn::VString error;
        EXPECT_FALSE(SerialData::compile(c.type, c.text, data, error)) << c.text;
        EXPECT_EQ(std::string(error.c_str()), c.error) << c.text;
        EXPECT_TRUE(data.slots.empty()) << c.text;
    }
}

TEST(SerialDataTest, NamesTypesAndFormatsBytes) {
    // Lookup by name ignores case ("hexdump", "Numbers"). An unknown name gives -1, and an unknown
    // type gives an empty name.
    EXPECT_EQ(SerialData::typeOf("hexdump"), SerialData::kHexdump);
    EXPECT_EQ(SerialData::typeOf("Numbers"), SerialData::kNumbers);
    EXPECT_EQ(SerialData::typeOf("binary"), -1);
    EXPECT_STREQ(SerialData::typeName(SerialData::kAscii), "ASCII");
    EXPECT_STREQ(SerialData::typeName(3), "");
    const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    // The third argument caps how many bytes are shown, so only 2 of the 4 appear in the second
    // call.
    EXPECT_STREQ(SerialData::hexText(bytes, 4, 4).c_str(), "00 0F A5 FF");
    EXPECT_STREQ(SerialData::hexText(bytes, 4, 2).c_str(), "00 0F");
}

} // namespace
