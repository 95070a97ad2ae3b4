/*
 * Maps object addresses to 31-bit ids and back under one mutex. Two tables are kept in step:
 * objects_ from id to address and type, ids_ from address to id. count_ mirrors their size so that
 * forget can skip the lock while nothing is listed.
 */
#include "foundation/HandleRegistry.h"

#include <new>

namespace Vorn {

// Placement new into static storage registers no destructor, so the registry outlives every static
// that calls forget at exit.
HandleRegistry& HandleRegistry::instance() {
    // Never destroyed: objects that forget themselves during the process's exit still find it.
    alignas(HandleRegistry) static unsigned char storage[sizeof(HandleRegistry)];
    static HandleRegistry* registry = new (storage) HandleRegistry();
    return *registry;
}

int64_t HandleRegistry::idOf(const void* object, std::type_index type) {
    if (!object)
        return 0;
    std::lock_guard hold(lock_);
    // A listed object returns its first id even when asked under another type; find then still
    // needs the first type.
    if (auto known = ids_.find(object); known != ids_.end())
        return known->second;
    // After 2^31 - 1 ids the count starts again at 1, passing over ids still in use.
    do
        lastId_ = lastId_ >= kMaxId ? 1 : lastId_ + 1;
    while (objects_.count(lastId_) != 0);
    objects_.emplace(lastId_, Entry{object, type});
    ids_.emplace(object, lastId_);
    // Relaxed order suffices, since forget re-checks under the lock whenever the count is not 0.
    count_.store(static_cast<int>(ids_.size()), std::memory_order_relaxed);
    return lastId_;
}

const void* HandleRegistry::find(int64_t id, std::type_index type) const {
    // Ids outside 1 to kMaxId are refused before the lock is taken.
    if (id <= 0 || id > kMaxId)
        return nullptr;
    std::lock_guard hold(lock_);
    auto found = objects_.find(id);
    return found != objects_.end() && found->second.type == type ? found->second.object : nullptr;
}

void HandleRegistry::forget(const void* object) {
    // The lock-free fast path for objects freed while the registry holds nothing.
    if (count_.load(std::memory_order_relaxed) == 0)
        return;
    std::lock_guard hold(lock_);
    auto known = ids_.find(object);
    if (known == ids_.end())
        return;
    objects_.erase(known->second);
    ids_.erase(known);
    count_.store(static_cast<int>(ids_.size()), std::memory_order_relaxed);
}

} // namespace Vorn
