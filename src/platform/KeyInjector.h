#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// Injects key events into the system input stream. Keys are named as the engine names them: a
// Windows virtual-key code and a set-1 scan code with its extended (E0) flag; the backend
// chooses what its system understands.
//
// Threads: any thread; a backend keeps one system connection per calling thread.
class KeyInjector {
public:
    virtual ~KeyInjector() = default;
    // False, with the reason in error, when the key could not be injected.
    virtual bool sendKey(uint16_t virtualKey, uint16_t scanCode, bool extended, bool release,
                         std::string& error) = 0;
};

} // namespace Platform
