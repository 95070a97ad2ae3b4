#pragma once

#include "foundation/VString.h"

#include <vector>

namespace Tr {

// The parameters a screen control is described by, one id each.
enum SCParam {
    kSCName = 0,
    kSCX = 1,
    kSCY = 2,
    kSCWidth = 3,
    kSCHeight = 4,
    kSCCaption = 5,
    kSCColor = 6,
    kSCVisible = 7,
    kSCValue = 8,
    kSCValue2 = 9,
    kSCDisabled = 10,
    kSCDescription = 11,
    kSCMinValue = 12,
    kSCMaxValue = 13,
    kSCHorizontal = 14,
    kSCFilename = 15,
    kSCCircular = 16,
    kSCCount = 17,
};
inline constexpr int kSCParamCount = 18;

// How a parameter's value is held: a double, a 32-bit integer, a text, a flag, or a 24-bit RGB
// colour in an integer.
enum class SCParamKind { Double = 0, Integer = 1, Text = 2, Flag = 3, Colour = 4 };

struct SCParamInfo {
    SCParamKind kind;
    const char* displayName;
    const char* attributeName; // in the XML form
};

// The row of a parameter id 0-17; the caller checks the range (isSCParam).
const SCParamInfo& scParamInfo(int param);
inline bool isSCParam(int param) {
    return param >= 0 && param < kSCParamCount;
}

// A kind of control: its code, names and the parameters it uses, in order.
struct ScreenControlType {
    int code;
    const char* displayName;
    const char* xmlName;
    std::vector<int> params;
};
inline constexpr int kScreenControlTypeCount = 11;

// The type of a code 0-10; the caller checks the range.
const ScreenControlType& screenControlType(int code);
// The text without the bytes 1-32 (control characters and space) at either end, as names and
// file names of screens are kept.
Vorn::VString stripScreenText(const Vorn::VString& text);

// The code whose XML name equals name ignoring case, the first in code order; -1 for none.
int screenControlTypeCode(const Vorn::VString& xmlName);

} // namespace Tr
