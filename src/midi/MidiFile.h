#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tr {

// One message of a MIDI file at its time from the start of the file.
struct MidiFileEvent {
    int64_t millis = 0;
    std::vector<uint8_t> bytes; // a complete message; a system exclusive starts with F0

    bool operator==(const MidiFileEvent&) const = default;
};

// Standard MIDI files. Pure: bytes in, events or an error text out, no I/O.
//
// Reading takes format 0 and 1: the tracks are merged in time order (at equal times, the
// earlier track first), the tempo map of all tracks is honoured (SMPTE time divisions ignore
// it), times are rounded down to whole milliseconds, running status is resolved, meta events
// are skipped, a system exclusive gets its F0 back and an F7 escape yields its bytes as they
// stand. Returns false with the reason in error ("truncated ...", a chunk length past the end,
// ...) for anything that is not a readable file; events is then empty.
bool readMidiFile(const uint8_t* data, size_t size, std::vector<MidiFileEvent>& events,
                  std::string& error);

// A format-0 file at 1 ms per tick (1000 ticks per quarter note at 60 beats per minute). Events
// must come in time order; a system exclusive is stored as such, other system messages as F7
// escapes.
std::vector<uint8_t> writeMidiFile(const std::vector<MidiFileEvent>& events);

} // namespace Tr
