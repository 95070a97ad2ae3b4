/*
 * Holds the fixed tables behind screen controls. The first has one row per parameter id, giving
 * its storage kind, display name and XML attribute name. The second has one row per control type,
 * giving its code, names and the parameter ids it uses. Lookups by id or by code index these
 * tables directly, and the type table is also searched by XML name. stripScreenText trims the
 * texts kept as names and file names.
 */
#include "project/ScreenParams.h"

namespace Tr {

namespace {

// Indexed by SCParam id, so the rows must stay in enum order: row 8 is Value and row 9 is Value 2,
// matching kSCValue and kSCValue2.
constexpr SCParamInfo kParams[kSCParamCount] = {
    {SCParamKind::Text, "Name", "Name"},
    {SCParamKind::Double, "X", "X"},
    {SCParamKind::Double, "Y", "Y"},
    {SCParamKind::Double, "Width", "Width"},
    {SCParamKind::Double, "Height", "Height"},
    {SCParamKind::Text, "Caption", "Caption"},
    {SCParamKind::Colour, "Color", "Color"},
    {SCParamKind::Flag, "Visible", "Visible"},
    {SCParamKind::Integer, "Value", "Value"},
    {SCParamKind::Integer, "Value 2", "Value2"},
    {SCParamKind::Flag, "Disabled", "Disabled"},
    {SCParamKind::Text, "Description", "Description"},
    {SCParamKind::Integer, "Min Value", "MinValue"},
    {SCParamKind::Integer, "Max Value", "MaxValue"},
    {SCParamKind::Flag, "Horizontal", "Horizontal"},
    {SCParamKind::Text, "Filename", "Filename"},
    {SCParamKind::Flag, "Circular", "Circular"},
    {SCParamKind::Integer, "Count", "Count"},
};

// Every type starts with the same eight ids and then adds its own. Image, for example, yields
// those eight followed by Filename, nine ids in all.
std::vector<int> withCommonParams(std::initializer_list<int> own) {
    std::vector<int> params = {kSCName,   kSCX,       kSCY,        kSCWidth,
                               kSCHeight, kSCVisible, kSCDisabled, kSCDescription};
    params.insert(params.end(), own);
    return params;
}

const std::vector<ScreenControlType>& types() {
    // A function-local static, built on the first call and kept for the program's life. Each row's
    // code equals its position, which screenControlType relies on.
    static const std::vector<ScreenControlType> table = {
        {0, "Region", "Region", withCommonParams({kSCCaption, kSCColor})},
        {1, "Label", "Label", withCommonParams({kSCCaption, kSCColor})},
        {2, "Edit Field", "EditField", withCommonParams({kSCCaption, kSCColor})},
        {3, "Button", "Button", withCommonParams({kSCCaption, kSCColor})},
        {4, "Toggle Button", "ToggleButton",
         withCommonParams({kSCCaption, kSCColor, kSCValue, kSCMinValue, kSCMaxValue})},
        {5, "Slider", "Slider",
         withCommonParams({kSCColor, kSCValue, kSCMinValue, kSCMaxValue, kSCHorizontal})},
        {6, "Knob", "Knob",
         withCommonParams({kSCColor, kSCValue, kSCMinValue, kSCMaxValue, kSCCircular})},
        {7, "X/Y Area", "XYArea",
         withCommonParams({kSCColor, kSCValue, kSCValue2, kSCMinValue, kSCMaxValue})},
        {8, "VU Meter", "VUMeter", withCommonParams({kSCValue, kSCMinValue, kSCMaxValue})},
        {9, "Image", "Image", withCommonParams({kSCFilename})},
        {10, "Image Control", "ImageControl",
         withCommonParams(
             {kSCValue, kSCMinValue, kSCMaxValue, kSCHorizontal, kSCFilename, kSCCount})},
    };
    return table;
}

} // namespace

const SCParamInfo& scParamInfo(int param) {
    return kParams[param];
}

const ScreenControlType& screenControlType(int code) {
    // Indexes by position, so code must be 0-10, since each row's code equals its index.
    return types()[code];
}

Vorn::VString stripScreenText(const Vorn::VString& text) {
    std::string_view view = text.view();
    // Bytes 1-32 are trimmed, but byte 0 and bytes outside that range are kept. For example, "
    // \tKnob\n" becomes "Knob".
    while (!view.empty() && view.front() >= 1 && view.front() <= 32)
        view.remove_prefix(1);
    while (!view.empty() && view.back() >= 1 && view.back() <= 32)
        view.remove_suffix(1);
    return Vorn::VString(view);
}

int screenControlTypeCode(const Vorn::VString& xmlName) {
    // A linear search in code order that ignores case, so "slider" returns 5. The first match
    // wins.
    for (const ScreenControlType& type : types())
        if (xmlName.equals(type.xmlName, true))
            return type.code;
    return -1;
}

} // namespace Tr
