/*
 * Stands in for a process launcher: each launch is appended to a list under the lock, even while
 * failing, and after setFailing(true) each launch fails with "launch refused".
 */
#pragma once

#include "platform/ProcessLauncher.h"

#include <mutex>

namespace Platform {

// Records every launch instead of starting anything. Thread-safe.
class FakeProcessLauncher final : public ProcessLauncher {
public:
    struct Launch {
        std::string program;
        std::vector<std::string> arguments;
        std::string workingDirectory;
    };

    bool launch(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingDirectory, std::string& error) override {
        std::lock_guard<std::mutex> hold(lock_);
        launches_.push_back({program, arguments, workingDirectory});
        if (fail_)
            error = "launch refused";
        return !fail_;
    }
    // Returns a copy, so the caller may keep it while launches go on.
    std::vector<Launch> launches() const {
        std::lock_guard<std::mutex> hold(lock_);
        return launches_;
    }
    void setFailing(bool fail) { fail_ = fail; }

private:
    mutable std::mutex lock_;
    std::vector<Launch> launches_;
    bool fail_ = false;
};

} // namespace Platform
