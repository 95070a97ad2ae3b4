#pragma once

#include "midi/MidiFile.h"

#include <vector>

namespace Cli {

// A MIDI file read whole; false, with the reason on standard error, when it cannot be read or
// is not a MIDI file.
bool readMidiFileReporting(const char* path, std::vector<Tr::MidiFileEvent>& events);

// A format-0 file written through a new file beside the target, which takes the target's place
// only once complete; false, with a message on standard error, when that failed (the target is
// then as it was).
bool writeMidiFileReporting(const char* path, const std::vector<Tr::MidiFileEvent>& events);

} // namespace Cli
