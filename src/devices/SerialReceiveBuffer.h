#pragma once

#include <cstdint>
#include <vector>

namespace Tr {

// Received serial bytes waiting to be matched against a pattern of SerialData slots: constant
// slots must be equal, variable slots take any byte. Bounded: what does not fit is dropped.
// Pure; one thread at a time.
class SerialReceiveBuffer {
public:
    // More would be data a pattern can never match.
    static constexpr int kCapacity = 16384;

    // Appends as much as fits; returns how many bytes were dropped.
    int append(const uint8_t* bytes, int count);
    // Looks for the pattern from the oldest byte on, dropping the bytes before a match (or all
    // but too few to hold one). On a match, the byte under each slot goes to captured (one per
    // slot), the matched bytes leave the buffer and the result is true.
    bool match(const std::vector<uint32_t>& pattern, std::vector<uint8_t>& captured);
    int size() const { return int(bytes_.size()); }
    void clear() { bytes_.clear(); }

private:
    std::vector<uint8_t> bytes_;
};

} // namespace Tr
