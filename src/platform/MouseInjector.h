#pragma once

#include <string>

namespace Platform {

// Moves the pointer, presses its buttons and turns its wheels through the system input stream.
// Buttons: 0 left, 1 right, 2 middle, 3 and 4 the extra buttons (back, forward).
//
// Threads: any thread; a backend keeps one system connection per calling thread.
class MouseInjector {
public:
    virtual ~MouseInjector() = default;
    virtual bool screenSize(int& width, int& height, std::string& error) = 0;
    virtual bool pointerPosition(int& x, int& y, std::string& error) = 0;
    // To screen pixel x, y (the caller clamps to the screen).
    virtual bool moveTo(int x, int y, std::string& error) = 0;
    virtual bool button(int button, bool down, std::string& error) = 0;
    // Whole notches: positive forward (vertical) or right (horizontal).
    virtual bool wheel(int notches, bool vertical, std::string& error) = 0;
};

} // namespace Platform
