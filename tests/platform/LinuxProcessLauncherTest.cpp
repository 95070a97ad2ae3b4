/*
 * Tests that the launcher hands a document path to the opener program as one argv entry after the
 * extra arguments, and reports the spawn error text when the opener is missing. A shell script
 * opener records its arguments one per line.
 */
#include "../support/WaitUntil.h"
#include "platform/ProcessLauncher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The opener gets the document as one argument exactly as given: no shell ever sees it.
TEST(LinuxProcessLauncherTest, DocumentReachesTheOpenerAsOneArgument) {
    const fs::path dir = fs::temp_directory_path() / ("corvane-launch-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path opener = dir / "opener";
    const fs::path record = dir / "record";
    // The script writes to record.part and then renames it, so record never exists half-written
    // when the wait below sees it.
    std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                 record.string() + ".part\"\nmv \"" + record.string() +
                                 ".part\" \"" + record.string() + "\"\n";
    fs::permissions(opener, fs::perms::owner_all);

    Platform::ProcessLauncher& launcher = Platform::systemProcessLauncher();
    EXPECT_EQ(launcher.opener(), "xdg-open");
    launcher.setOpener(opener.string(), {"--new-window"});
    const std::string document = "/tmp/my docs/it's $HOME; `touch x` | y.pdf";
    std::string error;
    ASSERT_TRUE(launcher.openDocument(document, error)) << error;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fs::exists(record); }));
    EXPECT_EQ(readFile(record), "--new-window\n" + document + "\n");

    launcher.setOpener((dir / "missing").string());
    EXPECT_FALSE(launcher.openDocument(document, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    // The opener is reset to the default so later use of the shared launcher starts from xdg-open.
    launcher.setOpener(Platform::ProcessLauncher::kDefaultOpener);
    fs::remove_all(dir);
}

} // namespace
