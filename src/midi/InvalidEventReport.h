#pragma once

#include "foundation/VString.h"

#include <atomic>
#include <cstdint>

namespace Tr {

// Counts the invalid events an input drops, and carries the first event of each burst from the
// input thread to a thread that may format and report it: the input thread only copies a few
// bytes into a fixed slot. A burst ends after kQuietMillis without an invalid event.
//
// Threads: dropped() on the input thread only (one producer); take() on one other thread at a
// time; reset() while no input arrives.
class InvalidEventReport {
public:
    // Bytes of an event shown in the report; the rest is elided.
    static constexpr int kShownBytes = 12;
    static constexpr int64_t kQuietMillis = 1000;

    // Counts an event dropped at timestamp (ms). True when it starts a burst and waits in the
    // slot for take(); never allocates or waits.
    bool dropped(const uint8_t* data, int length, int64_t timestamp);
    // The report line of the burst that waits, if any: "Dropped an invalid MIDI event from
    // MIDI IN "Keys": 90 80 80 (3 since the port was opened)".
    bool take(const Vorn::VString& portName, Vorn::VString& line);
    // Events dropped since the last reset.
    uint64_t count() const { return count_.load(std::memory_order_relaxed); }
    void reset();

private:
    std::atomic<uint64_t> count_{0};
    std::atomic<bool> waiting_{false}; // the slot holds an event take() has not read yet
    uint8_t bytes_[kShownBytes] = {};
    int length_ = 0;
    int64_t lastDrop_ = 0; // input thread only
};

} // namespace Tr
