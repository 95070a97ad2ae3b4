#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace Vorn {

// A fixed-capacity FIFO queue that any number of threads push to and pop from without a lock:
// each cell carries a sequence number that says whose turn it is (the bounded queue of Dmitry
// Vyukov). It never allocates; a full queue refuses the push and an empty one the pop. Elements
// are copied in and out, so they must be trivially copyable.
//
// Threads: push and pop from any thread, at the same time. Lock-free, not wait-free: a push that
// meets another push on the same cell tries the next one.
template <class T, size_t Capacity> class VBoundedQueue {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    VBoundedQueue() {
        for (size_t i = 0; i < Capacity; ++i)
            cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
    VBoundedQueue(const VBoundedQueue&) = delete;
    VBoundedQueue& operator=(const VBoundedQueue&) = delete;

    bool push(const T& value) {
        size_t position = enqueue_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[position & kMask];
            const size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto lead = static_cast<std::ptrdiff_t>(sequence - position);
            if (lead == 0) {
                if (enqueue_.compare_exchange_weak(position, position + 1,
                                                   std::memory_order_relaxed)) {
                    cell.value = value;
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (lead < 0) {
                return false; // the cell still holds what a full round ago was pushed
            } else {
                position = enqueue_.load(std::memory_order_relaxed);
            }
        }
    }

    bool pop(T& value) {
        size_t position = dequeue_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[position & kMask];
            const size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto lead = static_cast<std::ptrdiff_t>(sequence - (position + 1));
            if (lead == 0) {
                if (dequeue_.compare_exchange_weak(position, position + 1,
                                                   std::memory_order_relaxed)) {
                    value = cell.value;
                    cell.sequence.store(position + Capacity, std::memory_order_release);
                    return true;
                }
            } else if (lead < 0) {
                return false;
            } else {
                position = dequeue_.load(std::memory_order_relaxed);
            }
        }
    }

private:
    static constexpr size_t kMask = Capacity - 1;
    struct Cell {
        std::atomic<size_t> sequence;
        T value;
    };

    std::array<Cell, Capacity> cells_;
    alignas(64) std::atomic<size_t> enqueue_{0};
    alignas(64) std::atomic<size_t> dequeue_{0};
};

} // namespace Vorn
