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

    void countEvent(int type) { bump(events_, type); }
    void countMatch(int type) { bump(matches_, type); }
    // Counted per type of the triggering event.
    void countOutgoing(int eventType) { bump(outgoing_, eventType); }

    int32_t events() const { return total(events_); }
    int32_t matched() const { return total(matches_); }
    int32_t outgoing() const { return total(outgoing_); }
    // 0 for type codes outside 0..16.
    int32_t eventsOfType(int type) const { return load(events_, type); }
    int32_t matchesOfType(int type) const { return load(matches_, type); }
    int32_t outgoingOfType(int eventType) const { return load(outgoing_, eventType); }

private:
    static constexpr int kOtherTypes = kActionTypeCount;
    using Counters = std::atomic<int32_t>[kActionTypeCount + 1];
    static int32_t load(const Counters& counters, int type);
    static int32_t total(const Counters& counters);
    static void bump(Counters& counters, int type);

    Counters events_{};
    Counters matches_{};
    Counters outgoing_{};
};

} // namespace Tr
