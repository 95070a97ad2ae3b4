/*
 * Checks how the user folder lookups read the environment: configuration and state folders come
 * from XDG_CONFIG_HOME and XDG_STATE_HOME when those are absolute, otherwise from HOME, and the
 * documents folder from XDG_DOCUMENTS_DIR, then user-dirs.dirs in the config folder, then
 * HOME/Documents. ScopedEnv sets each variable for one table row and puts back its earlier state
 * afterwards.
 */
#include "platform/UserFolders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Sets (or with nullopt unsets) an environment variable for one scope.
class ScopedEnv {
public:
    // The previous value is copied before anything changes, because the pointer getenv returns may
    // not survive setenv.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // name_ is kept as given, so the string must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(LinuxUserFoldersTest, FoldersFollowTheXdgVariablesAndHome) {
    struct Case {
        std::optional<std::string> xdg; // the same value for XDG_CONFIG_HOME and XDG_STATE_HOME
        std::optional<std::string> home;
        std::string config;
        std::string state;
    };
    // An empty or relative XDG value falls back to HOME; with neither set, both folders come back
    // empty.
    const Case cases[] = {
        {"/xdg", "/home/u", "/xdg", "/xdg"},
        {std::nullopt, "/home/u", "/home/u/.config", "/home/u/.local/state"},
        {"", "/home/u", "/home/u/.config", "/home/u/.local/state"},
        {"relative/dir", "/home/u", "/home/u/.config", "/home/u/.local/state"},
        {std::nullopt, std::nullopt, "", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.state);
        ScopedEnv config("XDG_CONFIG_HOME", row.xdg);
        ScopedEnv state("XDG_STATE_HOME", row.xdg);
        ScopedEnv home("HOME", row.home);
        const Platform::UserFolders folders = Platform::systemUserFolders();
        EXPECT_EQ(folders.configHome, row.config);
        EXPECT_EQ(folders.stateHome, row.state);
    }
}

// The documents folder as user-dirs.dirs names it (a quoted path, absolute or under $HOME),
// unless the environment names one; $HOME/Documents otherwise.
TEST(LinuxUserFoldersTest, DocumentsFollowUserDirsAndTheEnvironment) {
    const std::string config =
        (std::filesystem::temp_directory_path() / ("corvane-userdirs-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(config);
    struct Case {
        const char* userDirs; // null: no user-dirs.dirs
        std::optional<std::string> variable;
        std::string documents;
    };
    // Rows run in order in one folder, and user-dirs.dirs is removed first each time so no row
    // sees the previous row's file; a relative entry is ignored, and the environment variable wins
    // over the file.
    const Case cases[] = {
        {nullptr, std::nullopt, "/home/u/Documents"},
        {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", std::nullopt, "/home/u/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/data/docs\"\n", std::nullopt, "/data/docs"},
        {"XDG_DOCUMENTS_DIR=\"/data/docs\"\n", "/env/docs", "/env/docs"},
        {"XDG_DOCUMENTS_DIR=\"relative\"\n", std::nullopt, "/home/u/Documents"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.documents);
        std::filesystem::remove(config + "/user-dirs.dirs");
        if (row.userDirs)
            std::ofstream(config + "/user-dirs.dirs") << row.userDirs;
        ScopedEnv configHome("XDG_CONFIG_HOME", config);
        ScopedEnv variable("XDG_DOCUMENTS_DIR", row.variable);
        ScopedEnv home("HOME", "/home/u");
        EXPECT_EQ(Platform::userDocumentsFolder(), row.documents);
    }
    std::filesystem::remove_all(config);
}

} // namespace
