// Reads arbitrary bytes as a MIDI file: either an error text or events in time order, each a
// non-empty message; what was read, written again, reads back the same.
#include "midi/MidiFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Tr::MidiFileEvent> events;
    std::string error;
    if (!Tr::readMidiFile(data, size, events, error)) {
        if (error.empty() || !events.empty())
            std::abort();
        return 0;
    }
    int64_t last = 0;
    for (const Tr::MidiFileEvent& event : events) {
        if (event.bytes.empty() || event.millis < last)
            std::abort();
        last = event.millis;
    }
    const std::vector<uint8_t> written = Tr::writeMidiFile(events);
    std::vector<Tr::MidiFileEvent> again;
    if (!Tr::readMidiFile(written.data(), written.size(), again, error) || again != events)
        std::abort();
    return 0;
}
