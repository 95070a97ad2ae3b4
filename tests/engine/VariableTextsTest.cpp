/*
 * Checks the text forms of translator variables: the value listings built from
 * TGlobalTranslateParams, the full name list, the lookup of a name's index and the whole-number
 * parser.
 */
#include "engine/VariableTexts.h"
#include "engine/TGlobalTranslateParams.h"

#include "VStringPrinter.h"

#include <gtest/gtest.h>

namespace {

using Vorn::VStringList;

// Joins a list with '|' so a whole listing compares as one string.
std::string joined(const VStringList& list) {
    return list.getText("|").c_str();
}

TEST(VariableTextsTest, ValuesNamesAndNumbers) {
    Tr::TGlobalTranslateParams globals;
    EXPECT_EQ(joined(Tr::variableValueTexts(globals, false, false)),
              "oo=0|pp=0|qq=0|rr=0|ss=0|tt=0|uu=0|vv=0|ww=0|xx=0");
    globals.setGlobalVariable(0, 5);
    EXPECT_EQ(joined(Tr::variableValueTexts(globals, true, true)), "ga=5");
    const VStringList all = Tr::variableValueTexts(globals, true, false);
    // With arguments true, false the listing has 360 entries, ten fewer than the 370 names, and
    // its second is gb=0; in the name list ga sits at index 10.
    EXPECT_EQ(all.count(), 360);
    EXPECT_EQ(all.get(1), "gb=0");
    EXPECT_EQ(Tr::allVariableNames().count(), 370);
    EXPECT_EQ(Tr::allVariableNames().get(10), "ga");

    struct Case {
        const char* text;
        int index;
    };
    // Lookup ignores letter case, so GA gives 10; g and ab give -1.
    for (const Case& c : {Case{"GA", 10}, Case{"pp1", 1}, Case{"g", -1}, Case{"ab", -1}})
        EXPECT_EQ(Tr::variableIndexOfText(c.text), c.index) << c.text;

    struct Number {
        const char* text;
        bool ok;
        int32_t value;
    };
    for (const Number& c : {Number{"", true, 0}, Number{"0x1F", true, 31}, Number{"-12", true, -12},
                            Number{"12x", false, 0}, Number{"x", false, 0}}) {
        // Starts at -1 so a successful parse that wrote nothing would show; the empty text
        // succeeds with 0, and trailing bytes as in 12x fail.
        int32_t value = -1;
        EXPECT_EQ(Tr::parseWholeNumber(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

} // namespace
