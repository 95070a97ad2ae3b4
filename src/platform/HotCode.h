#pragma once

// The functions every message of a JACK cycle passes through are marked CORVANE_HOT. The compiler
// optimises them for speed and the linker keeps them side by side in one section, so that a
// cycle which begins with its caches gone cold (other programs ran since the last one) can fetch
// all of that code at once, at its start, instead of one line at a time as each call first
// reaches it: fetched one after the other, those lines were most of what the first message of
// such a cycle took.
#define CORVANE_HOT [[gnu::hot, gnu::section("corvane_hot")]]

// Bounds of that section, set by the linker (weak: a program without it has none).
extern "C" const char __start_corvane_hot[] __attribute__((weak));
extern "C" const char __stop_corvane_hot[] __attribute__((weak));

namespace Platform {

// Asks the processor to bring the hot code into its shared caches (not the first-level ones,
// which the code itself fills as it runs). Returns at once: the lines arrive side by side while
// the caller goes on. For the start of a cycle that has messages to deliver.
inline void warmHotCode() {
    constexpr long kLine = 64;
    for (const char* line = __start_corvane_hot; line < __stop_corvane_hot; line += kLine)
        __builtin_prefetch(line, 0, 2);
}

} // namespace Platform
