#pragma once

#include "engine/ActionTypes.h"

#include <atomic>
#include <cstdint>

namespace Tr {

// Engine statistics. Incremented by every event-processing thread without a lock (relaxed
// atomics); the counts wrap like the plain 32-bit counters they stand for. Each count is one
// increment of its type's counter (types outside 0..16 share one more): a total is their sum.
class TTransStats {
public:
    TTransStats() = default;
    virtual ~TTransStats() = default;
    TTransStats(const TTransStats&) = delete;
    TTransStats& operator=(const TTransStats&) = delete;

    // Counts of one type gathered by one thread and added at once (the translations of a
    // real-time input's cycle), with the activity bits they raised.
    struct Pending {
        int32_t events = 0;
        int32_t matches = 0;
        int32_t outgoing = 0;
        uint32_t activity = 0;
    };

    void countEvent(int type) { bump(&Counts::events, type); }
    void countMatch(int type) { bump(&Counts::matches, type); }
    // Counted per type of the triggering event.
    void countOutgoing(int eventType) { bump(&Counts::outgoing, eventType); }

    // Adds the counts of pending to type's (the activity bits are the caller's).
    void add(int type, const Pending& pending);

    int32_t events() const { return total(&Counts::events); }
    int32_t matched() const { return total(&Counts::matches); }
    int32_t outgoing() const { return total(&Counts::outgoing); }
    // 0 for type codes outside 0..16.
    int32_t eventsOfType(int type) const { return load(&Counts::events, type); }
    int32_t matchesOfType(int type) const { return load(&Counts::matches, type); }
    int32_t outgoingOfType(int eventType) const { return load(&Counts::outgoing, eventType); }

private:
    // A type's three counts side by side, never across two cache lines: an event that matches
    // and sends touches one line.
    struct alignas(16) Counts {
        std::atomic<int32_t> events{0};
        std::atomic<int32_t> matches{0};
        std::atomic<int32_t> outgoing{0};
    };
    using Count = std::atomic<int32_t> Counts::*;
    static constexpr int kOtherTypes = kActionTypeCount;

    int32_t load(Count count, int type) const;
    int32_t total(Count count) const;
    void bump(Count count, int type);

    Counts counts_[kActionTypeCount + 1];
};

} // namespace Tr
