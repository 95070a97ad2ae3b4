#include "engine/TTransStats.h"

namespace Tr {

namespace {
bool isTypeCode(int type) {
    return type >= 0 && type < kActionTypeCount;
}
} // namespace

int32_t TTransStats::load(Count count, int type) const {
    return isTypeCode(type) ? (counts_[type].*count).load(std::memory_order_relaxed) : 0;
}

int32_t TTransStats::total(Count count) const {
    uint32_t sum = 0; // unsigned: wraps as the counters do
    for (const Counts& counts : counts_)
        sum += static_cast<uint32_t>((counts.*count).load(std::memory_order_relaxed));
    return static_cast<int32_t>(sum);
}

void TTransStats::bump(Count count, int type) {
    (counts_[isTypeCode(type) ? type : kOtherTypes].*count).fetch_add(1, std::memory_order_relaxed);
}

} // namespace Tr
