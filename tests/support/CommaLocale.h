#pragma once

// The C locale of a host process that writes a decimal comma (German), for one scope. The locale
// is compiled into a temporary folder with localedef (Debian's "locales" package), so the
// machine's own list of locales is neither needed nor changed.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace TestSupport {

class CommaLocale {
public:
    CommaLocale() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("corvane-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + folder_.string() + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        ::setenv("LOCPATH", folder_.c_str(), 1);
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
                  std::localeconv()->decimal_point == std::string(",");
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // False when the locale could not be made (localedef or its German sources missing).
    bool active() const { return active_; }

private:
    std::filesystem::path folder_;
    bool active_ = false;
};

} // namespace TestSupport
