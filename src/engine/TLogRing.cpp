/*
 * Runs the log ring: real-time threads push fixed records, and a thread of the ring's own wakes on
 * the semaphore, drains the bounded queue, resolves each record's parts under the preset read lock
 * and hands them to globals_.deliver. pending_ counts lines pushed and not yet handed over, which
 * awaitEarlierLines polls; each queued line holds a reference to its translator until it is handed
 * over. Lost lines are counted in dropped_ and reported by the ring's thread at a limited rate.
 */
#include "engine/TLogRing.h"

#include "engine/TGlobalTranslateParams.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransMsg.h"
#include "engine/TTransStepMath.h"
#include "foundation/ErrorMessages.h"
#include "foundation/SystemClock.h"
#include "foundation/VRWLock.h"

#include <chrono>
#include <optional>

namespace Tr {

namespace {

// Under the preset lock: what the line's formatter reads of its translator now.
TLogLine::Parts partsOf(const TLogLine& line) {
    TLogLine::Parts parts;
    const TTransMsg* translator = line.translator;
    if (!translator)
        return parts;
    // Reads the translator's current incoming, outgoing or rule part; a rule index outside the
    // current rules (numbers[0] 5 with 3 rules) leaves rule null.
    switch (line.source) {
    case TLogLine::kIncomingAction:
        parts.action = translator->incoming();
        break;
    case TLogLine::kOutgoingAction:
        parts.action = translator->outgoing();
        break;
    case TLogLine::kRule: {
        const TTransStepMath* rules = translator->rules();
        const int index = line.numbers[0];
        if (rules && index >= 0 && index < rules->count())
            parts.rule = &rules->entry(index);
        break;
    }
    case TLogLine::kNothing:
        break;
    }
    return parts;
}

} // namespace

TLogRing::TLogRing(TGlobalTranslateParams& globals) : globals_(globals) {}

TLogRing::~TLogRing() {
    stop();
}

bool TLogRing::push(const TLogLine& line) {
    // Pushes after stop began, and lines naming a source but no translator, are only counted.
    if (stopping_.load(std::memory_order_acquire) ||
        (line.source != TLogLine::kNothing && !line.translator)) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // Retained before queueing so the translator outlives the line's wait in the ring.
    if (line.translator)
        line.translator->retain();
    // Raised before the push, so drain's decrement can never come first and awaitEarlierLines
    // never misses a queued line.
    pending_.fetch_add(1, std::memory_order_acq_rel);
    const bool queued = lines_.push(line);
    if (!queued) {
        pending_.fetch_sub(1, std::memory_order_acq_rel);
        if (line.translator)
            line.translator->release(); // the walk holds the presets: never the last reference
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    // Released even on a failed push, so the ring's thread wakes and can report the drop.
    wakeup_.release();
    return queued;
}

void TLogRing::start() {
    if (thread_.joinable())
        return;
    // Cleared so a ring stopped earlier accepts lines again.
    stopping_.store(false, std::memory_order_release);
    thread_ = std::thread([this] { run(); });
}

void TLogRing::stop() {
    if (!thread_.joinable())
        return;
    stopping_.store(true, std::memory_order_release);
    wakeup_.release();
    thread_.join();
}

void TLogRing::awaitEarlierLines() const {
    // The ring's own thread returns at once: waiting on itself would only burn the timeout. Others
    // poll every 100 microseconds and go on unordered once kOrderWaitMillis passes.
    if (pending_.load(std::memory_order_acquire) == 0 ||
        threadId_.load(std::memory_order_relaxed) == std::this_thread::get_id())
        return;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kOrderWaitMillis);
    while (pending_.load(std::memory_order_acquire) > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void TLogRing::run() {
    threadId_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    for (;;) {
        // While lost lines wait for their report, the wait ends after a second to give it.
        const bool lost = dropped_.load(std::memory_order_relaxed) != reported_;
        // True when the bounded wait timed out with no new line, which lets reportDrops skip its
        // rate limit.
        bool idle = false;
        if (lost)
            idle = !wakeup_.try_acquire_for(std::chrono::milliseconds(kReportMillis));
        else
            wakeup_.acquire();
        // Extra semaphore counts are swallowed, since one drain serves every line queued so far.
        while (wakeup_.try_acquire()) {
        } // one round serves every line left so far
        // Read before draining, so every line pushed before stop set the flag is still handed over
        // in this last round.
        const bool last = stopping_.load(std::memory_order_acquire);
        drain();
        reportDrops(idle || last);
        if (last)
            break;
    }
    threadId_.store(std::thread::id(), std::memory_order_relaxed);
}

void TLogRing::drain() {
    TLogLine line;
    while (lines_.pop(line)) {
        {
            // edits change actions and rules under the preset lock only
            TPresetHandler* handler = globals_.presetHandler();
            // The read lock keeps edits from replacing actions or rules while parts are resolved
            // and formatted; without a handler no lock is taken.
            std::optional<Vorn::ReadLockGuard> hold;
            if (handler)
                hold.emplace(handler->presetLock());
            globals_.deliver(line, partsOf(line));
        }
        // Released after the lock is dropped.
        if (line.translator)
            line.translator->release();
        // Lowered only after delivery, so awaitEarlierLines waits for handover, not mere
        // dequeueing.
        pending_.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void TLogRing::reportDrops(bool idle) {
    const uint64_t dropped = dropped_.load(std::memory_order_relaxed);
    if (dropped == reported_)
        return;
    const int64_t now = Vorn::systemMillis();
    // Example: 10 dropped, 4 reported, last report 400 ms ago and not idle: nothing yet; once idle
    // or 1000 ms have passed, "6 lines lost" is reported.
    if (!idle && now - lastReport_ < kReportMillis)
        return;
    Vorn::reportError("log overflow (%llu lines lost)",
                      static_cast<unsigned long long>(dropped - reported_));
    reported_ = dropped;
    lastReport_ = now;
}

} // namespace Tr
