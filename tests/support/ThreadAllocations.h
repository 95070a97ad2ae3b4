#pragma once

// Replaces the global allocation functions of the test program that includes this header
// (include it in one file of a program only) and counts, per thread, what each thread allocates:
// the real-time paths must allocate nothing on the thread that runs them.

#include <cstdint>
#include <cstdlib>
#include <new>

namespace TestSupport {

inline thread_local int64_t allocationsOfThisThread = 0;

// Called through a pointer: gcc would otherwise pair the inlined free with the operator new call
// and warn about a mismatch that is none here.
inline void (*volatile releaseMemory)(void*) = std::free;

} // namespace TestSupport

void* operator new(std::size_t size) {
    ++TestSupport::allocationsOfThisThread;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
// The standard library's temporary buffers (std::stable_sort) come from the nothrow form: it must
// take the same memory, or the plain delete above would free what another allocator made.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++TestSupport::allocationsOfThisThread;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    TestSupport::releaseMemory(memory);
}
void operator delete(void* memory) noexcept {
    TestSupport::releaseMemory(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    TestSupport::releaseMemory(memory);
}
