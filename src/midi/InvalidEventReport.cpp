/*
 * Counts invalid MIDI events dropped on the input thread and turns the first one of each burst
 * into a report line on another thread. The bytes are handed over through a slot that waiting_
 * guards.
 */
#include "midi/InvalidEventReport.h"

#include <algorithm>
#include <cstring>

namespace Tr {

using Vorn::VString;

bool InvalidEventReport::dropped(const uint8_t* data, int length, int64_t timestamp) {
    // fetch_add returns the old count, so the first drop after a reset starts a burst whatever its
    // timestamp.
    const bool first = count_.fetch_add(1, std::memory_order_relaxed) == 0;
    const bool startsBurst = first || timestamp - lastDrop_ >= kQuietMillis;
    lastDrop_ = timestamp;
    // A report still waiting covers this burst too.
    if (!startsBurst || waiting_.load(std::memory_order_acquire))
        return false;
    length_ = length;
    std::memcpy(bytes_, data, static_cast<size_t>(std::min(length, kShownBytes)));
    // The release store publishes bytes_ and length_ to take(), which clears the flag only after
    // it has read them.
    waiting_.store(true, std::memory_order_release);
    return true;
}

bool InvalidEventReport::take(const VString& portName, VString& line) {
    if (!waiting_.load(std::memory_order_acquire))
        return false;
    VString bytes;
    for (int i = 0; i < std::min(length_, kShownBytes); ++i) {
        if (i > 0)
            bytes += ' ';
        bytes += VString::toHexByte(bytes_[i]);
    }
    // A 20-byte event shows its first 12 bytes followed by " ... (20 bytes)".
    if (length_ > kShownBytes)
        bytes += VString::format(" ... (%d bytes)", length_);
    waiting_.store(false, std::memory_order_release);
    line =
        VString::format("Dropped an invalid MIDI event from MIDI IN \"%s\": %s (%llu since the "
                        "port was opened)",
                        portName.c_str(), bytes.c_str(), static_cast<unsigned long long>(count()));
    return true;
}

void InvalidEventReport::reset() {
    count_.store(0, std::memory_order_relaxed);
    waiting_.store(false, std::memory_order_relaxed);
    lastDrop_ = 0;
}

} // namespace Tr
