#include "platform/UserFolders.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

// Sets (or with nullopt unsets) an environment variable for one scope.
class ScopedEnv {
public:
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

} // namespace
