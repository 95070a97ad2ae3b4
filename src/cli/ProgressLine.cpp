/*
 * Shows a terminal progress line for a slow step on a thread of its own. That thread waits up to
 * one second for the step to finish, then rewrites the elapsed seconds every 250 ms. The
 * destructor sets done_ under the mutex, wakes the thread and joins it. The thread then clears the
 * line before ending.
 */
#include "cli/ProgressLine.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>

namespace Cli {

namespace {

constexpr auto kQuietFor = std::chrono::seconds(1);
constexpr auto kRefresh = std::chrono::milliseconds(250);

} // namespace

ProgressLine::ProgressLine(const char* what, const std::string& path)
    : text_(std::string("corvane: ") + what + " " + path + "...") {
    // Without a terminal no thread starts, and the destructor then returns at once because the
    // thread is not joinable.
    if (::isatty(STDERR_FILENO) != 1)
        return;
    thread_ = std::thread([this] { show(); });
    ::pthread_setname_np(thread_.native_handle(), "cv progress");
}

ProgressLine::~ProgressLine() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // Set under the mutex so the thread cannot check the flag, miss the notify, and then sleep
        // a full interval.
        done_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ProgressLine::show() {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> hold(mutex_);
    // True when done_ became set within the first second: a quick step prints nothing at all.
    if (wake_.wait_for(hold, kQuietFor, [this] { return done_; }))
        return;
    do {
        // Truncated to whole seconds, so 1.9 s shows as "1 s".
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::steady_clock::now() - start);
        // "\r" and erase-to-end rewrite the line in place.
        std::fprintf(stderr, "\r%s %lld s\033[K", text_.c_str(),
                     static_cast<long long>(seconds.count()));
        std::fflush(stderr);
    } while (!wake_.wait_for(hold, kRefresh, [this] { return done_; }));
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

} // namespace Cli
