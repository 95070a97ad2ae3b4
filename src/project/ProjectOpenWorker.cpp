/*
 * Runs project opens on one worker thread, started by the first post, keeping at most one waiting
 * file name that each post overwrites. The worker takes that name, marks itself busy and calls
 * open without the lock, so posts made meanwhile only replace the next request; waitIdle waits
 * until nothing is pending and nothing busy.
 */
#include "project/ProjectOpenWorker.h"

#include "platform/ThreadControl.h"

namespace Tr {

ProjectOpenWorker::ProjectOpenWorker(Open open) : open_(std::move(open)) {}

ProjectOpenWorker::~ProjectOpenWorker() {
    stop();
}

bool ProjectOpenWorker::post(const Vorn::VString& fileName) {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_)
        return false;
    pending_ = fileName;
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
    changed_.notify_all();
    return true;
}

void ProjectOpenWorker::stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        pending_.reset();
        changed_.notify_all();
    }
    // A stop called from inside open runs on the worker itself, which must not join itself; the
    // loop then returns once open is done.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void ProjectOpenWorker::waitIdle() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !pending_ && !busy_; });
}

void ProjectOpenWorker::run() {
    Platform::systemThreadControl().setCurrentThreadName("CV Project Opener");
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return stopping_ || pending_.has_value(); });
        if (stopping_)
            return;
        const Vorn::VString fileName = *pending_;
        pending_.reset();
        busy_ = true;
        hold.unlock();
        open_(fileName);
        hold.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

} // namespace Tr
