#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// Finds windows by their window path and sends them synthetic key and mouse events. Many
// programs ignore synthetic events; delivery only means the system accepted the event.
//
// Threads: any thread; a backend keeps one system connection per calling thread.
class WindowMessenger {
public:
    struct WindowGeometry {
        int x = 0; // top-left corner on the screen
        int y = 0;
        int width = 0;
        int height = 0;
    };

    virtual ~WindowMessenger() = default;
    // False when no window has this path.
    virtual bool findWindow(const std::string& path, WindowGeometry& geometry) = 0;
    // The innermost window under the screen point: its rectangle and, when path is not null, its
    // path (with the window titles below the top level when withText). False when the point is
    // on no window.
    virtual bool windowAt(int x, int y, bool withText, std::string* path,
                          WindowGeometry& geometry) = 0;
    // A key event to the window; modifiers are the engine's modifier bits held for that window.
    virtual bool sendKey(const std::string& path, uint16_t virtualKey, uint16_t scanCode,
                         bool extended, bool release, uint32_t modifiers, std::string& error) = 0;
    // Pointer motion to window coordinates x, y.
    virtual bool sendMotion(const std::string& path, int x, int y, std::string& error) = 0;
    // A press or release of a pointer button, numbered as MouseInjector numbers them, at window
    // coordinates x, y; raise shows the window first.
    virtual bool sendButton(const std::string& path, int button, bool down, int x, int y,
                            bool raise, std::string& error) = 0;
    // Whole wheel notches at window coordinates x, y, as MouseInjector::wheel counts them.
    virtual bool sendWheel(const std::string& path, int notches, bool vertical, int x, int y,
                           std::string& error) = 0;
};

} // namespace Platform
