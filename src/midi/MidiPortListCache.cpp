/*
 * Resolves a stored port-list text to its alias list with a double-checked lookup: a lock-free
 * pointer and text compare when the text matches the last one, otherwise a fresh list built under
 * the lock and kept for the cache's life.
 */
#include "midi/MidiPortListCache.h"

#include "foundation/VException.h"

namespace Tr {

const MIDIAliasList* MidiPortListCache::resolve(const Vorn::VString& text, int type) const {
    if (text.isEmpty())
        return nullptr;
    const Resolved* resolved = current_.load(std::memory_order_acquire);
    if (!resolved || resolved->text != text) {
        std::lock_guard<std::mutex> hold(lock_);
        // Loaded again under the lock, because another thread may have resolved the same text
        // while this one waited.
        resolved = current_.load(std::memory_order_relaxed);
        if (!resolved || resolved->text != text) {
            auto fresh = std::make_unique<Resolved>();
            fresh->text = text;
            try {
                fresh->list.readCompact(text, 0, type);
            } catch (const Vorn::VException&) {
                // a cut-short list keeps the names read before the cut
            }
            resolved = fresh.get();
            resolved_.push_back(std::move(fresh));
            current_.store(resolved, std::memory_order_release);
        }
    }
    return resolved->list.isEmpty() ? nullptr : &resolved->list;
}

} // namespace Tr
