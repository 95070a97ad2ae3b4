#pragma once

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

// Waits for the programs this process started and nobody waits for, so that none stays a zombie.
// One thread ("CV Child Reaper", started with the first child) serves every child: it polls a
// process descriptor per child and reaps exactly those children, never one another part of the
// process waits for itself.
//
// Threads: adopt() from any thread; the destructor stops the reaper thread.
class ChildReaper {
public:
    ChildReaper() = default;
    ~ChildReaper();
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

    void adopt(pid_t child);
    // How many adopted children have not ended yet (or not been reaped yet).
    size_t pending() const;

private:
    struct Child {
        pid_t pid;
        int descriptor; // -1 where the kernel gives no process descriptor: polled by time
    };
    void run();
    // Reaps every child that ended; the rest stay in children_.
    void reapEnded();

    mutable std::mutex lock_;
    std::vector<Child> children_; // guarded by lock_
    int wakeUp_ = -1;             // eventfd, created with the thread
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace Platform
