#pragma once

#include "platform/GlobalInputCapture.h"

#include <X11/Xlib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace Platform {

// Global capture through the RECORD extension, on a thread of its own ("X input capture") with
// two connections of its own (one to control the recording, one that receives it). Keys are
// reported by scan code where the server uses evdev keycodes; a press of a key that is already
// down is flagged as a repeat. When the server goes away the thread ends; the next start()
// begins anew.
class X11InputCapture final : public GlobalInputCapture {
public:
    X11InputCapture() = default;
    ~X11InputCapture() override;
    X11InputCapture(const X11InputCapture&) = delete;
    X11InputCapture& operator=(const X11InputCapture&) = delete;

    bool start(int kind, Receiver* receiver, std::string& error) override;
    void stop(int kind) override;

    // Called from the recording callback on the capture thread.
    void recorded(const unsigned char* data, int length);

private:
    void run(std::string* startError);
    void stopThread();

    std::mutex lock_;
    std::condition_variable started_;
    std::thread thread_;
    std::atomic<Receiver*> receiver_{nullptr};
    std::atomic<bool> keys_{false};
    std::atomic<bool> mouse_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> ended_{false}; // the thread ended by itself: the server went away
    int wake_[2] = {-1, -1};         // a pipe that ends the thread's wait
    bool running_ = false;
    bool startDone_ = false;
    bool startOk_ = false;
    // Capture thread only.
    bool keyDown_[256] = {};     // per keycode
    Display* control_ = nullptr; // the recording's control connection, for keycode lookups
};

} // namespace Platform
