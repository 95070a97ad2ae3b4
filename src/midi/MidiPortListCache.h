#pragma once

#include "foundation/VString.h"
#include "midi/MIDIAliasList.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Tr {

// The alias list that a stored port-list text (the compact "MIDA..." form that presets and the
// project keep for their default ports) names, resolved once per text and then reused.
//
// Threads: any, concurrently. A text seen for the first time is resolved through the alias
// manager (its lock, an allocation); every later call with the same text only loads a pointer
// and compares the text, without allocating, waiting or touching a reference count: the match
// of every translator of every event comes this way.
class MidiPortListCache {
public:
    // The list the text names (aliases of type, created when missing and marked referenced);
    // null for an empty text or one that names none. It lives as long as the cache.
    const MIDIAliasList* resolve(const Vorn::VString& text, int type) const;

private:
    struct Resolved {
        Vorn::VString text;
        MIDIAliasList list;
    };
    mutable std::atomic<const Resolved*> current_{nullptr};
    // Every list resolved so far: a reader may still hold an earlier one. The text changes only
    // when a person edits the default ports, so they stay few.
    mutable std::mutex lock_;
    mutable std::vector<std::unique_ptr<Resolved>> resolved_;
};

} // namespace Tr
