/*
 * Implements the statistics counters. Every read and increment indexes counts_ by type code and
 * picks one count through a pointer to a Counts member.
 */
#include "engine/TTransStats.h"

namespace Tr {

namespace {
bool isTypeCode(int type) {
    return type >= 0 && type < kActionTypeCount;
}
} // namespace

int32_t TTransStats::load(Count count, int type) const {
    // Unlike bump, an out-of-range type reads as 0 rather than from the shared slot.
    return isTypeCode(type) ? (counts_[type].*count).load(std::memory_order_relaxed) : 0;
}

int32_t TTransStats::total(Count count) const {
    uint32_t sum = 0; // unsigned: wraps as the counters do
    for (const Counts& counts : counts_)
        sum += static_cast<uint32_t>((counts.*count).load(std::memory_order_relaxed));
    return static_cast<int32_t>(sum);
}

void TTransStats::add(int type, const Pending& pending) {
    // Out-of-range types go to the extra last slot; zero counts skip the atomic add.
    Counts& counts = counts_[isTypeCode(type) ? type : kOtherTypes];
    if (pending.events != 0)
        counts.events.fetch_add(pending.events, std::memory_order_relaxed);
    if (pending.matches != 0)
        counts.matches.fetch_add(pending.matches, std::memory_order_relaxed);
    if (pending.outgoing != 0)
        counts.outgoing.fetch_add(pending.outgoing, std::memory_order_relaxed);
}

void TTransStats::bump(Count count, int type) {
    (counts_[isTypeCode(type) ? type : kOtherTypes].*count).fetch_add(1, std::memory_order_relaxed);
}

} // namespace Tr
