/*
 * Checks the Linux autostart entry: how a command becomes the Exec value of a desktop entry, and
 * how installing writes a single "<name>.desktop" file into the given folder, creating the folder,
 * while uninstalling removes the file.
 */
#include "platform/linux/XdgAutostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Platform::XdgAutostart;

// An argument without reserved characters passes as it is. One with a space, percent, quote,
// dollar, backslash, or one that is empty, is wrapped in double quotes with each percent doubled.
// Once the C++ escapes are decoded, the expected strings put two backslashes before each quote or
// dollar inside quotes and turn each backslash into four.
TEST(XdgAutostartTest, ExecValueQuotesAndEscapesWhatTheEntryRulesReserve) {
    const struct {
        std::vector<std::string> command;
        const char* exec;
    } cases[] = {
        {{"/usr/bin/corvane", "run"}, "/usr/bin/corvane run"},
        {{"/opt/My Apps/corvane"}, "\"/opt/My Apps/corvane\""},
        {{"/c", "50% \"loud\""}, "/c \"50%% \\\\\"loud\\\\\"\""},
        {{"/c", "$HOME", "a\\b"}, "/c \"\\\\$HOME\" \"a\\\\\\\\b\""},
        {{"/c", ""}, "/c \"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XdgAutostart::execValue(c.command), c.exec) << c.command.back();
}

TEST(XdgAutostartTest, InstallWritesTheEntryAndUninstallRemovesIt) {
    std::string pattern = (fs::temp_directory_path() / "corvane-autostart-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then names the new directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = fs::path(pattern) / "autostart"; // created on install
    XdgAutostart autostart(folder.string(), "corvane");
    EXPECT_FALSE(autostart.isInstalled());
    // Uninstalling when no entry exists still reports success.
    EXPECT_TRUE(autostart.uninstall());

    ASSERT_TRUE(autostart.install({"/usr/bin/corvane", "run"}));
    EXPECT_TRUE(autostart.isInstalled());
    std::ifstream in(folder / "corvane.desktop");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[Desktop Entry]\nType=Application\nName=corvane\n"
                          "Exec=/usr/bin/corvane run\nTerminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n");
    // The install leaves exactly one file in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    EXPECT_TRUE(autostart.uninstall());
    EXPECT_FALSE(autostart.isInstalled());

    // A folder that cannot be created (a file in its place) makes install fail.
    XdgAutostart blocked((folder / "corvane.desktop" / "x").string(), "corvane");
    std::ofstream(folder / "corvane.desktop") << "x";
    EXPECT_FALSE(blocked.install({"/usr/bin/corvane"}));
    fs::remove_all(pattern);
}

} // namespace
