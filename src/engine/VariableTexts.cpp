/*
 * Produces the editor's texts for variables: name=value lines, the full list of names, a name
 * lookup from the first two characters, and a whole-text number parse built on parseInteger.
 */
#include "engine/VariableTexts.h"

#include "engine/TGlobalTranslateParams.h"
#include "engine/VarOrNumber.h"
#include "engine/Variables.h"

namespace Tr {

using Vorn::VString;
using Vorn::VStringList;

VStringList variableValueTexts(const TGlobalTranslateParams& globals, bool globalsWanted,
                               bool nonZeroOnly) {
    VStringList texts;
    // Without globals, only the indexes below kFirstGlobalVariable are listed, each as "=0".
    if (!globalsWanted) {
        for (int i = 0; i < TGlobalTranslateParams::kFirstGlobalVariable; ++i)
            texts.add(VString::format("%s=0", variableName(i).c_str()));
        return texts;
    }
    for (int i = 0; i < TGlobalTranslateParams::kGlobalVariableCount; ++i) {
        const int32_t value = globals.globalVariable(i);
        if (!nonZeroOnly || value != 0)
            texts.add(VString::format(
                "%s=%d", variableName(TGlobalTranslateParams::kFirstGlobalVariable + i).c_str(),
                value));
    }
    return texts;
}

VStringList allVariableNames() {
    VStringList names;
    for (int i = 0; i < kVariableIndexCount; ++i)
        names.add(variableName(i));
    return names;
}

int variableIndexOfText(const VString& text) {
    return text.length() < 2 ? -1 : variableIndex(text.charAt(0), text.charAt(1));
}

// True only when parseInteger consumes the whole text: "12x" consumes 2 of 3 characters, so it is
// false, and value is left at 12.
bool parseWholeNumber(const VString& text, int32_t& value) {
    value = 0;
    return text.isEmpty() || parseInteger(text, 0, value) == text.length();
}

} // namespace Tr
