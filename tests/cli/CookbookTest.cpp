// Every cookbook example of the documentation is a project under examples/cookbook with a MIDI
// file to play into it and the lines `corvane translate` prints for it (MIDI, and an ACTION line
// for each key, mouse, program or serial action), and the cookbook page shows both as they are:
// the documents cannot drift from what the program does.
#include "CorvaneProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

using namespace CorvaneProgram;

const std::filesystem::path kCookbook = std::filesystem::path(CORVANE_EXAMPLES) / "cookbook";
const std::filesystem::path kCookbookPage =
    std::filesystem::path(CORVANE_EXAMPLES) / ".." / "docs" / "cookbook.md";

std::string withoutFinalNewline(std::string text) {
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

TEST(Cookbook, EveryExampleTranslatesAsDocumented) {
    const std::string page = readFile(kCookbookPage);
    ASSERT_FALSE(page.empty());
    for (const char* name :
         {"note-to-cc", "channel-remap", "velocity-curve", "program-change-presets", "metronome",
          "fader-14bit", "sysex-parameter", "key-on-pad", "wheel-on-knob", "program-launch",
          "serial-message"}) {
        SCOPED_TRACE(name);
        const std::string project =
            "'" + (kCookbook / (std::string(name) + ".crvp")).string() + "'";
        const std::string input = "'" + (kCookbook / (std::string(name) + ".mid")).string() + "'";
        const Result check = run("check " + project);
        EXPECT_EQ(check.status, 0) << check.out;
        const Result translated = run("translate " + project + " " + input);
        EXPECT_EQ(translated.status, 0) << translated.err;
        const std::string expected = readFile(kCookbook / (std::string(name) + ".expected"));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(translated.out, expected);
        const std::string text = readFile(kCookbook / (std::string(name) + ".crvp"));
        // The loader skips a line that is neither a section nor a key without a word: a comment
        // written over two lines would lose its second.
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(line.empty() || line[0] == '[' || line.find('=') != std::string::npos)
                << "a line the loader skips: " << line;
        EXPECT_NE(page.find("```ini\n" + withoutFinalNewline(text) + "\n```"), std::string::npos)
            << "the page shows another project";
        EXPECT_NE(page.find("```\n" + expected + "```"), std::string::npos)
            << "the page shows another output";
    }
}

} // namespace
