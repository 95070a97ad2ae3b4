/*
 * Checks that TTransStats adds every counted event to its totals, even for type numbers outside
 * the known range, while the per-type queries answer zero for such types.
 */
#include "engine/TTransStats.h"

#include <gtest/gtest.h>

namespace {

TEST(TTransStats, TotalsAreTheSumOfTheTypesAndCountStrangeTypesToo) {
    Tr::TTransStats stats;
    stats.countEvent(Tr::kTypeMidi);
    stats.countEvent(Tr::kTypeMidi);
    stats.countEvent(Tr::kTypeTimer);
    stats.countEvent(-1);
    stats.countEvent(Tr::kActionTypeCount);
    stats.countMatch(Tr::kTypeMidi);
    stats.countOutgoing(99);

    // Five countEvent calls give 5 although -1 and kActionTypeCount have no per-type slot;
    // outgoing type 99 likewise counts only in outgoing().
    EXPECT_EQ(stats.events(), 5);
    EXPECT_EQ(stats.eventsOfType(Tr::kTypeMidi), 2);
    EXPECT_EQ(stats.eventsOfType(Tr::kTypeTimer), 1);
    EXPECT_EQ(stats.eventsOfType(-1), 0);
    EXPECT_EQ(stats.eventsOfType(Tr::kActionTypeCount), 0);
    EXPECT_EQ(stats.matched(), 1);
    EXPECT_EQ(stats.matchesOfType(Tr::kTypeMidi), 1);
    EXPECT_EQ(stats.outgoing(), 1);
    EXPECT_EQ(stats.outgoingOfType(Tr::kTypeMidi), 0);
}

} // namespace
