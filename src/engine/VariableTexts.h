#pragma once

#include "foundation/VString.h"
#include "foundation/VStringList.h"

#include <cstdint>

namespace Tr {

class TGlobalTranslateParams;

// The variables as the editor lists them: "name=value" per variable. The locals exist only
// while an event is processed, so they always list as 0; the globals in index order, all of
// them or only those that are not 0.
Vorn::VStringList variableValueTexts(const TGlobalTranslateParams& globals, bool globalsWanted,
                                     bool nonZeroOnly);
// The names of all variables in index order.
Vorn::VStringList allVariableNames();
// The index of the variable the first two characters name (case ignored); -1 when the text is
// shorter or they name none.
int variableIndexOfText(const Vorn::VString& text);
// Reads an integer covering the whole text (sign, decimal or "0x" hexadecimal); the empty text
// is 0. False when characters remain.
bool parseWholeNumber(const Vorn::VString& text, int32_t& value);

} // namespace Tr
