#pragma once

#include "foundation/VString.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace Tr {

// Opens projects that actions asked for on a thread of its own ("CV Project Opener"): opening a
// project replaces the presets the dispatcher and the input threads walk, so it must wait for
// them, and may never run on one of them.
//
// Threads: post() from any thread (typically the dispatcher), returns at once. stop() and the
// destructor from the owner's thread; open runs on the worker thread.
class ProjectOpenWorker {
public:
    using Open = std::function<void(const Vorn::VString& fileName)>;

    explicit ProjectOpenWorker(Open open);
    ~ProjectOpenWorker();
    ProjectOpenWorker(const ProjectOpenWorker&) = delete;
    ProjectOpenWorker& operator=(const ProjectOpenWorker&) = delete;

    // Asks for fileName to be opened. Only the latest request not yet started is kept: a
    // translator firing again and again switches once, to the project it named last. False once
    // stopped.
    bool post(const Vorn::VString& fileName);
    // Drops a waiting request, waits for an open in progress and ends the thread. Idempotent.
    void stop();
    // Waits until no request is waiting or in progress (tests, and the owner before it goes on).
    void waitIdle();

private:
    void run();

    Open open_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<Vorn::VString> pending_; // guarded by lock_
    bool busy_ = false;                    // guarded by lock_
    bool stopping_ = false;                // guarded by lock_
    std::thread thread_;                   // started with the first request
};

} // namespace Tr
