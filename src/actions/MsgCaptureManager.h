#pragma once

#include "platform/GlobalInputCapture.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Tr {

// A keystroke captured anywhere on the desktop. Num Enter (virtual key 13, scan code 28,
// extended) is reported as virtual key 256.
struct CapturedKeyRecord {
    uint16_t virtualKey;
    int32_t extended;
    int32_t repeat; // 1 when the key was already down
    int32_t down;   // 1 pressed, 0 released
    uint16_t scanCode;
    int32_t reserved; // always 0
};

class MsgCapture_KeyListener {
public:
    virtual ~MsgCapture_KeyListener() = default;
    virtual void keyEvent(const CapturedKeyRecord& record) = 0;
};

class MsgCapture_MouseListener {
public:
    virtual ~MsgCapture_MouseListener() = default;
    // pressed: 1 down, 0 up; button 0 left, 1 right, 2 middle, 3 and 4 the extra buttons;
    // clicks 1 for a press, 0 for a release.
    virtual void mouseButton(uint8_t pressed, int button, int clicks, int x, int y) = 0;
    virtual void mouseMove(int x, int y) = 0;
    virtual void mouseWheel(int delta, int vertical, int x, int y) = 0;
};

// The process-wide capture of keys (kind 1) and the pointer (kind 2) on the desktop's capture
// thread; kind 0 (window notifications) has no Linux counterpart and starts nothing. Users add
// themselves to a list and call startWatching(kind) when they were its first listener,
// stopWatching(kind) after removing the last one.
//
// Threads: listeners are called on the capture thread, the last added first, from a snapshot of
// the list; adding and removing work from any thread, and a removal from another thread than the
// capture thread waits for the listener calls running there, also when the listener had left
// the list already (from inside one of its calls): once it returns, the listener may go.
class MsgCaptureManager : private Platform::GlobalInputCapture::Receiver {
public:
    static MsgCaptureManager& instance();

    void addKeyListener(MsgCapture_KeyListener* listener);
    // True when the listener was in the list.
    bool removeKeyListener(MsgCapture_KeyListener* listener);
    bool hasKeyListeners();
    void addMouseListener(MsgCapture_MouseListener* listener);
    bool removeMouseListener(MsgCapture_MouseListener* listener);
    bool hasMouseListeners();

    bool startWatching(int kind);
    void stopWatching(int kind);

private:
    void keyCaptured(const Platform::GlobalInputCapture::CapturedKey& key) override;
    void mouseButton(bool pressed, int button, int x, int y) override;
    void mouseMove(int x, int y) override;
    void mouseWheel(int delta, bool vertical, int x, int y) override;

    // Runs call on a snapshot of list, with the running count raised.
    template <class Listener, class Call>
    void dispatch(const std::vector<Listener*>& list, const Call& call);
    template <class Listener> bool remove(std::vector<Listener*>& list, Listener* listener);

    std::mutex lock_;
    std::condition_variable idle_;
    std::vector<MsgCapture_KeyListener*> keyListeners_;
    std::vector<MsgCapture_MouseListener*> mouseListeners_;
    int dispatching_ = 0;
    std::thread::id dispatchThread_;
};

} // namespace Tr
