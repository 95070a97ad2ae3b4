#include "actions/ArgumentSplitter.h"

namespace Tr {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::vector<std::string> splitArguments(const Vorn::VString& text) {
    const std::string_view input = text.view();
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false; // also true for an argument of nothing but quotes
    bool quoted = false;
    for (size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == '\\' && i + 1 < input.size() && input[i + 1] == '"') {
            current += '"';
            inArgument = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (isBlank(c) && !quoted) {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(current);
    return arguments;
}

} // namespace Tr
