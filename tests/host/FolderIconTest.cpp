// The folder icon as the ".directory" file file managers read.
#include "host/FolderIcon.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace Tr {
namespace {

namespace fs = std::filesystem;

class FolderIconTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder_); }
    void TearDown() override { fs::remove_all(folder_); }

    // Returns the whole .directory file in the test folder, or an empty string when it cannot be
    // read.
    std::string directoryFile() {
        std::ifstream file(folder_ + "/.directory");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    const std::string folder_ =
        (fs::temp_directory_path() / ("corvane-folder-icon-" + std::to_string(getpid()))).string();
};

TEST_F(FolderIconTest, TheIconPathIsWrittenAbsoluteAndOtherLinesStay) {
    struct Case {
        const char* icon;
        const char* written;
    };
    // Absolute paths stay as they are, a relative one is resolved against the executable's folder,
    // and surrounding spaces and quotes are stripped.
    const Case cases[] = {
        {"/usr/share/icons/presets.png", "/usr/share/icons/presets.png"},
        {"icons/presets.png", "/opt/corvane/bin/icons/presets.png"},
        {" \"/with quotes/presets.png\" ", "/with quotes/presets.png"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.icon);
        ASSERT_TRUE(setFolderIcon(folder_.c_str(), item.icon, "/opt/corvane/bin/corvane"));
        EXPECT_EQ(directoryFile(), std::string("[Desktop Entry]\nIcon=") + item.written + "\n\n");
    }

    // With an existing file, the Icon line is replaced and placed after the section's other keys,
    // the other section is kept, and each section ends with a blank line.
    std::ofstream(folder_ + "/.directory")
        << "[Desktop Entry]\nIcon=old.png\nComment=mine\n[Settings]\nViewMode=1\n";
    ASSERT_TRUE(setFolderIcon(folder_.c_str(), "/new.png", "/opt/corvane/bin/corvane"));
    EXPECT_EQ(directoryFile(),
              "[Desktop Entry]\nComment=mine\nIcon=/new.png\n\n[Settings]\nViewMode=1\n\n");
}

TEST_F(FolderIconTest, AMissingFolderOrAnEmptyIconFails) {
    EXPECT_FALSE(setFolderIcon((folder_ + "/missing").c_str(), "/icon.png", "/bin/corvane"));
    // An icon that is empty once spaces and quotes are stripped fails, and neither failure leaves
    // a file behind.
    EXPECT_FALSE(setFolderIcon(folder_.c_str(), " \"\" ", "/bin/corvane"));
    EXPECT_FALSE(fs::exists(folder_ + "/.directory"));
}

} // namespace
} // namespace Tr
