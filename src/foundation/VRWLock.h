#pragma once

#include "foundation/VLock.h"

#include <atomic>
#include <cstdint>
#include <mutex> // std::adopt_lock_t
#include <thread>

namespace Vorn {

// A readers-writer lock. Recursive for the writing thread, which may also take read locks.
// Writers are serialised by an entry lock; a writer waiting for readers to drain does not hold
// new readers back (readers are admitted until the writer actually holds the lock).
// Every operation may be called from any thread; unlock on the thread that locked.
class VRWLock {
public:
    VRWLock() = default;
    VRWLock(const VRWLock&) = delete;
    VRWLock& operator=(const VRWLock&) = delete;

    void lockRead();
    // Never blocks (for real-time threads): fails only while another thread holds the write lock.
    // A writer still waiting for readers to drain does not make it fail.
    bool tryLockRead();
    // Never blocks either: the last reader wakes a waiting writer without taking a lock.
    void unlockRead();
    void lockWrite();
    void unlockWrite();

private:
    // state_ holds the reader count, plus kWriter while a writer holds the lock.
    static constexpr int64_t kWriter = int64_t(1) << 40;

    bool callerIsWriter() const;
    void wakeWaiters();
    // Sleeps until ready() holds, woken by every change of the generation.
    template <class Ready> void sleepUntil(Ready ready);

    VLock entry_;
    std::atomic<int64_t> state_{0};
    std::atomic<int> writerCount_{0};
    std::atomic<std::thread::id> writer_{};
    // Sleeping waiters, and what they sleep on: a changer moves the generation (a futex, never a
    // lock) only when someone sleeps.
    std::atomic<int> sleepers_{0};
    std::atomic<int> generation_{0};
};

// Holds the lock shared for a scope.
class ReadLockGuard {
public:
    explicit ReadLockGuard(VRWLock& lock) : lock_(lock) { lock_.lockRead(); }
    // Takes over a read lock the caller already holds (a successful tryLockRead).
    ReadLockGuard(VRWLock& lock, std::adopt_lock_t) : lock_(lock) {}
    ~ReadLockGuard() { lock_.unlockRead(); }
    ReadLockGuard(const ReadLockGuard&) = delete;
    ReadLockGuard& operator=(const ReadLockGuard&) = delete;

private:
    VRWLock& lock_;
};

// Holds the lock exclusively for a scope.
class WriteLockGuard {
public:
    explicit WriteLockGuard(VRWLock& lock) : lock_(lock) { lock_.lockWrite(); }
    ~WriteLockGuard() { lock_.unlockWrite(); }
    WriteLockGuard(const WriteLockGuard&) = delete;
    WriteLockGuard& operator=(const WriteLockGuard&) = delete;

private:
    VRWLock& lock_;
};

} // namespace Vorn
