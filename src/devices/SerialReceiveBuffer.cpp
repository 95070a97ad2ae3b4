/*
 * A byte buffer capped at kCapacity with a sliding search. append drops whatever exceeds the cap.
 * match scans for the first window that fits the pattern and removes everything through it; on
 * failure it discards only the starts that can no longer begin a match.
 */
#include "devices/SerialReceiveBuffer.h"

#include "devices/SerialData.h"

#include <algorithm>

namespace Tr {

int SerialReceiveBuffer::append(const uint8_t* bytes, int count) {
    // e.g. 16380 held and 10 offered: 4 taken, 6 returned as dropped; a negative count counts as
    // 0.
    const int taken = std::clamp(kCapacity - size(), 0, std::max(count, 0));
    // Grown as the held bytes need, keeping a little room, never past the capacity.
    const size_t wanted = std::min(bytes_.size() + size_t(taken) + 32, size_t(kCapacity));
    // Reserves only when the insert would not fit, so most appends do not reallocate.
    if (bytes_.capacity() < bytes_.size() + size_t(taken))
        bytes_.reserve(wanted);
    bytes_.insert(bytes_.end(), bytes, bytes + taken);
    return std::max(count, 0) - taken;
}

bool SerialReceiveBuffer::match(const std::vector<uint32_t>& pattern,
                                std::vector<uint8_t>& captured) {
    const size_t length = pattern.size();
    if (length == 0)
        return false;
    size_t start = 0;
    // Each start whose window of length bytes lies wholly inside the buffer is tried, oldest
    // first.
    for (; start + length <= bytes_.size(); ++start) {
        bool equal = true;
        for (size_t i = 0; i < length && equal; ++i)
            equal = SerialData::isVariable(pattern[i]) || bytes_[start + i] == pattern[i];
        if (!equal)
            continue;
        captured.assign(bytes_.begin() + ptrdiff_t(start),
                        bytes_.begin() + ptrdiff_t(start + length));
        bytes_.erase(bytes_.begin(), bytes_.begin() + ptrdiff_t(start + length));
        return true;
    }
    // No match: the starts tried are dropped, leaving length - 1 bytes (or all, when fewer are
    // held) that may still begin a match, e.g. 10 bytes and a 4-slot pattern leave 3.
    bytes_.erase(bytes_.begin(), bytes_.begin() + ptrdiff_t(start));
    return false;
}

} // namespace Tr
