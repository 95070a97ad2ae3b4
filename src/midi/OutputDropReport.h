#pragma once

#include "foundation/VString.h"

#include <cstdint>

namespace Tr {

// Turns an output's running count of messages dropped for want of room (counted where they
// were dropped, on whichever thread sent) into two report lines per burst: one as the drops
// begin, with the count seen so far, and one once the count has stood still for kQuietMillis,
// with the burst's total. Reading a count and formatting happen here, never on the thread
// that sends.
//
// Threads: one reporting thread at a time.
class OutputDropReport {
public:
    static constexpr int64_t kQuietMillis = 1000;

    enum class Line { kNone, kDropping, kRecovered };

    // dropped: the port's count since it was opened; now: milliseconds of any steady clock.
    // Returns what to report, with the text in line.
    Line check(uint64_t dropped, int64_t now, const Vorn::VString& portName, Vorn::VString& line);
    // The port was opened again: its count starts from zero.
    void reset();

private:
    uint64_t seen_ = 0;
    uint64_t burstStart_ = 0;
    int64_t lastChange_ = 0;
    bool inBurst_ = false;
};

} // namespace Tr
