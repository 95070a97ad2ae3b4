/*
 * Checks splitArguments, which turns a parameter text into the argument vector handed to a
 * program, against a table of inputs and expected results.
 */
#include "actions/ArgumentSplitter.h"

#include <gtest/gtest.h>

namespace {

using Arguments = std::vector<std::string>;

// What a program receives for each parameter text: quotes group and vanish, nothing else is read.
TEST(ArgumentSplitterTest, SplitsLikeACommandLineAndKeepsShellCharactersLiteral) {
    // An unclosed quote runs to the end, and a backslash only escapes a quote, so Windows paths
    // stay whole. Line breaks separate arguments like spaces do.
    const struct {
        const char* text;
        Arguments expected;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"-v  --out x.txt", {"-v", "--out", "x.txt"}},
        {"\"my file.txt\" next", {"my file.txt", "next"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"\"open ended", {"open ended"}},
        {"C:\\dir\\file", {"C:\\dir\\file"}},
        {"'single quoted' ;rm -rf x; $(id) `id` $HOME | > <",
         {"'single", "quoted'", ";rm", "-rf", "x;", "$(id)", "`id`", "$HOME", "|", ">", "<"}},
        {"line\nbreak\r\nend", {"line", "break", "end"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tr::splitArguments(c.text), c.expected) << c.text;
}

} // namespace
