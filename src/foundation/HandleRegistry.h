#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace Vorn {

// The ids by which the host names engine objects (translators, actions, devices): 64-bit handles
// whose values fit in 31 bits, so a 32-bit field of a GUI event record carries the same id. Ids
// count up from 1 and are not reused while their object lives; an id stays bound to the type it
// was given for. A stale, forged or foreign id finds nothing, so a host call with one returns its
// neutral value instead of following a dangling pointer.
//
// An object is listed from its first idOf until its destructor calls forget. forget costs one
// atomic load while the registry is empty (the engine without a front end).
//
// Threads: any thread; one lock guards the tables. Not for real-time threads (idOf allocates).
class HandleRegistry {
public:
    static constexpr int64_t kMaxId = 0x7FFFFFFF;

    // The process-wide registry; lives until the process ends (objects forget themselves late).
    static HandleRegistry& instance();

    HandleRegistry() = default;
    HandleRegistry(const HandleRegistry&) = delete;
    HandleRegistry& operator=(const HandleRegistry&) = delete;

    // The object's id, listed with its type on the first call; 0 for null.
    template <class T> int64_t idOf(const T* object) { return idOf(object, typeid(T)); }
    // The object of an id given for type T; null for 0, a stale, forged or foreign id.
    template <class T> T* find(int64_t id) const {
        return static_cast<T*>(const_cast<void*>(find(id, typeid(T))));
    }
    // Unlists the object: its id finds nothing from now on.
    void forget(const void* object);
    int count() const { return count_.load(std::memory_order_relaxed); }

private:
    struct Entry {
        const void* object;
        std::type_index type;
    };
    int64_t idOf(const void* object, std::type_index type);
    const void* find(int64_t id, std::type_index type) const;

    mutable std::mutex lock_;
    std::unordered_map<int64_t, Entry> objects_;
    std::unordered_map<const void*, int64_t> ids_;
    int64_t lastId_ = 0;
    std::atomic<int> count_{0};
};

} // namespace Vorn
