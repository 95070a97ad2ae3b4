#pragma once

#include "engine/TLogLine.h"
#include "foundation/VBoundedQueue.h"

#include <atomic>
#include <cstdint>
#include <semaphore>
#include <thread>

namespace Tr {

class TGlobalTranslateParams;

// The log ring: where a real-time thread leaves its log lines. Such a thread never formats a
// line, never allocates for it and never waits for it: it copies a fixed-size record (TLogLine)
// into a lock-free ring of kLines, sized once with the engine, and a thread of the ring's own
// makes the text and hands it to the log listener. A full ring drops the line and
// counts it; the log thread reports the count at most once a second while lines are lost and
// once more when it is over.
//
// Order: the log thread hands lines over in the order they were left. A thread that may wait and
// logs a line of its own waits first (awaitEarlierLines) until the lines left before it are
// handed over, so that what a real-time translation logged comes before what the dispatcher logs
// of the work it posted.
//
// Threads: push and awaitEarlierLines from any thread; start and stop from the owner's thread.
class TLogRing {
public:
    static constexpr size_t kLines = 512;
    static constexpr int kReportMillis = 1000;
    // How long a waiting logger waits for earlier lines at most: the log thread may itself wait
    // for the presets while that logger holds them.
    static constexpr int kOrderWaitMillis = 100;

    explicit TLogRing(TGlobalTranslateParams& globals);
    // Stops the thread.
    ~TLogRing();
    TLogRing(const TLogRing&) = delete;
    TLogRing& operator=(const TLogRing&) = delete;

    // Leaves the line for the log thread, holding a reference to its translator meanwhile. A line
    // whose source cannot be resolved later (no translator) or that finds the ring full is
    // dropped and counted; false then.
    bool push(const TLogLine& line);
    // Starts the log thread unless it runs.
    void start();
    // Hands over what is still queued, then ends the thread.
    void stop();
    // Waits (at most kOrderWaitMillis) until every line pushed so far was handed over.
    void awaitEarlierLines() const;

    uint64_t droppedLines() const { return dropped_.load(std::memory_order_relaxed); }

private:
    void run();
    // Hands over every queued line; returns when the ring is empty.
    void drain();
    // The lines lost since the last report, unless (while not idle) that is under
    // kReportMillis old.
    void reportDrops(bool idle);

    TGlobalTranslateParams& globals_;
    Vorn::VBoundedQueue<TLogLine, kLines> lines_;
    std::atomic<int64_t> pending_{0}; // pushed and not yet handed over
    std::atomic<uint64_t> dropped_{0};
    uint64_t reported_ = 0; // log thread only
    int64_t lastReport_ = 0;
    std::counting_semaphore<> wakeup_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<std::thread::id> threadId_{};
    std::thread thread_;
};

} // namespace Tr
