#pragma once

#include "foundation/VString.h"

#include <string>
#include <vector>

namespace Tr {

// Splits a parameter text into the argument vector of a program, as a command line is read:
// blanks (space, tab, line ends) separate arguments; a double quote starts or ends a quoted
// stretch in which blanks belong to the argument, and is itself dropped; a backslash before a
// double quote makes that quote a character of the argument. Every other character, single
// quotes, semicolons, dollar signs and backquotes among them, is taken as it stands: no shell
// ever reads the result. "" gives an empty argument; a quote left open runs to the end.
std::vector<std::string> splitArguments(const Vorn::VString& text);

} // namespace Tr
