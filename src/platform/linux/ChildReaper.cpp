/*
 * Reaps children it is given on a single thread that starts with the first adopt. That thread
 * polls an eventfd plus one pidfd per child. If any child has no pidfd, the poll times out every
 * kPollMillis; after each wake, every child is checked with a non-blocking waitpid. adopt writes
 * to the eventfd so that the next poll includes the new child.
 */
#include "platform/linux/ChildReaper.h"

#include <cerrno>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform {

namespace {

int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    // Returns -1 when the kernel refuses or lacks pidfd_open, which makes that child polled by
    // time.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Without process descriptors, a child is looked at this often.
constexpr int kPollMillis = 250;

} // namespace

ChildReaper::~ChildReaper() {
    if (!thread_.joinable())
        return;
    // Stopping is set before the wake-up so the thread sees it as soon as poll returns; the write
    // is retried only on EINTR.
    stopping_.store(true);
    const uint64_t one = 1;
    while (::write(wakeUp_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(wakeUp_);
    for (const Child& child : children_)
        if (child.descriptor >= 0)
            ::close(child.descriptor);
}

void ChildReaper::adopt(pid_t child) {
    std::lock_guard<std::mutex> hold(lock_);
    children_.push_back({child, openProcessDescriptor(child)});
    if (!thread_.joinable()) {
        // Created under lock_ and before the thread, so run() always finds a valid eventfd.
        wakeUp_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread_ = std::thread([this] { run(); });
        return;
    }
    const uint64_t one = 1;
    // Wakes a poll that is already running so that it rebuilds its set with the new child's
    // descriptor.
    while (::write(wakeUp_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

size_t ChildReaper::pending() const {
    std::lock_guard<std::mutex> hold(lock_);
    return children_.size();
}

void ChildReaper::run() {
    pthread_setname_np(pthread_self(), "CV Child Reaper");
    std::vector<pollfd> watched;
    while (!stopping_.load()) {
        bool timed = false;
        // Rebuilt each round because children come and go; entry 0 is always the eventfd.
        watched.assign(1, pollfd{wakeUp_, POLLIN, 0});
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (const Child& child : children_) {
                if (child.descriptor >= 0)
                    watched.push_back(pollfd{child.descriptor, POLLIN, 0});
                else
                    timed = true;
            }
        }
        // With every child on a descriptor the wait has no limit; a poll error other than EINTR
        // ends the thread.
        if (::poll(watched.data(), watched.size(), timed ? kPollMillis : -1) < 0 && errno != EINTR)
            break;
        if (watched[0].revents & POLLIN) {
            uint64_t count = 0;
            // Reading resets the eventfd's counter; it is non-blocking, so nothing waits here.
            while (::read(wakeUp_, &count, sizeof count) < 0 && errno == EINTR) {
            }
        }
        reapEnded();
    }
}

void ChildReaper::reapEnded() {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto child = children_.begin(); child != children_.end();) {
        int status = 0;
        pid_t result = 0;
        do {
            result = ::waitpid(child->pid, &status, WNOHANG);
        } while (result < 0 && errno == EINTR);
        // 0: still running. -1 (ECHILD): somebody else reaped it; it is gone either way.
        if (result == 0) {
            ++child;
            continue;
        }
        if (child->descriptor >= 0)
            ::close(child->descriptor);
        // Erased on any non-zero result, an exit or -1 alike.
        child = children_.erase(child);
    }
}

} // namespace Platform
