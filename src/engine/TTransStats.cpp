#include "engine/TTransStats.h"

namespace Tr {

namespace {
bool isTypeCode(int type) {
    return type >= 0 && type < kActionTypeCount;
}
} // namespace

int32_t TTransStats::load(const Counters& counters, int type) {
    return isTypeCode(type) ? counters[type].load(std::memory_order_relaxed) : 0;
}

int32_t TTransStats::total(const Counters& counters) {
    uint32_t sum = 0; // unsigned: wraps as the counters do
    for (const std::atomic<int32_t>& counter : counters)
        sum += static_cast<uint32_t>(counter.load(std::memory_order_relaxed));
    return static_cast<int32_t>(sum);
}

void TTransStats::bump(Counters& counters, int type) {
    counters[isTypeCode(type) ? type : kOtherTypes].fetch_add(1, std::memory_order_relaxed);
}

} // namespace Tr
