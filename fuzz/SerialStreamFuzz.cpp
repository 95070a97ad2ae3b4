// Feeds an arbitrary received byte stream, in chunks of varying size, to a receive buffer
// matching a pattern taken from the input's head. The buffer never holds more than its capacity,
// drops only what does not fit, and every match has the pattern's constants where they belong.
#include "devices/SerialData.h"
#include "devices/SerialReceiveBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // Head: the pattern length n, then n bytes (0xFF and up marks a variable slot).
    const size_t length = data[0] % 8;
    if (size < 2 + length)
        return 0;
    std::vector<uint32_t> pattern;
    for (size_t i = 0; i < length; ++i)
        pattern.push_back(data[1 + i] == 0xFF ? Tr::SerialData::kVariable | 10u : data[1 + i]);
    const size_t chunk = 1 + data[1 + length] * 97u; // up to ~24,000 bytes, past the capacity
    Tr::SerialReceiveBuffer buffer;
    std::vector<uint8_t> captured;
    for (size_t at = 2 + length; at < size; at += chunk) {
        const int count = int(at + chunk <= size ? chunk : size - at);
        const int before = buffer.size();
        const int dropped = buffer.append(data + at, count);
        if (buffer.size() > Tr::SerialReceiveBuffer::kCapacity ||
            buffer.size() - before != count - dropped || dropped < 0)
            std::abort();
        while (buffer.match(pattern, captured)) {
            if (captured.size() != pattern.size())
                std::abort();
            for (size_t i = 0; i < pattern.size(); ++i)
                if (!Tr::SerialData::isVariable(pattern[i]) && captured[i] != pattern[i])
                    std::abort();
        }
        if (!pattern.empty() && buffer.size() >= int(pattern.size()))
            std::abort();
    }
    return 0;
}
