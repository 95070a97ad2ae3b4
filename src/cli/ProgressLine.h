#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace Cli {

// Tells a person at a terminal that a slow step is still under way: once the step has taken
// longer than a second, standard error shows "corvane: loading FILE... 3 s", rewritten in place
// until the step ends, and the line is cleared then. When standard error is not a terminal
// (redirected to a file or a pipe) nothing is printed and no thread is started.
//
// Threads: made and destroyed on the thread doing the step; the line is written by a thread of
// its own, "cv progress".
class ProgressLine {
public:
    // what: "loading" or "saving".
    ProgressLine(const char* what, const std::string& path);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

private:
    void show();

    const std::string text_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace Cli
