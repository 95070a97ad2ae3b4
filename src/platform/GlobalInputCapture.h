#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// Watches the keyboard and the pointer of the whole desktop, whatever window has the focus.
//
// Threads: start() and stop() from any thread (not from inside a Receiver call); the Receiver is
// called on the capture's own thread, one call at a time.
class GlobalInputCapture {
public:
    static constexpr int kKeys = 1;
    static constexpr int kMouse = 2;

    // A key by its set-1 scan code and extended (E0) flag.
    struct CapturedKey {
        uint16_t scanCode = 0;
        bool extended = false;
        bool down = false;
        bool repeat = false; // a press of a key that is already down
    };

    class Receiver {
    public:
        virtual ~Receiver() = default;
        virtual void keyCaptured(const CapturedKey& key) = 0;
        // Buttons: 0 left, 1 right, 2 middle, 3 and 4 the extra buttons.
        virtual void mouseButton(bool pressed, int button, int x, int y) = 0;
        virtual void mouseMove(int x, int y) = 0;
        // delta: 120 per notch, positive forward or right.
        virtual void mouseWheel(int delta, bool vertical, int x, int y) = 0;
    };

    virtual ~GlobalInputCapture() = default;
    // Starts watching kind (kKeys or kMouse) for receiver, which stays the receiver until every
    // kind is stopped. False, with the reason in error, when it cannot.
    virtual bool start(int kind, Receiver* receiver, std::string& error) = 0;
    // Stops watching kind; once no kind is watched, the receiver is called no more.
    virtual void stop(int kind) = 0;
};

} // namespace Platform
