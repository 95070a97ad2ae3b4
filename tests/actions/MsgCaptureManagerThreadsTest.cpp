/*
 * Checks how MsgCaptureManager hands keys from a FakeDesktop to its listeners. Recorder appends
 * one line per event to a vector that several listeners share, so the vector shows the order of
 * the calls. Blocking parks inside its call on a condition variable until the test releases it.
 * Both tests use the one shared instance: each adds its listeners before startWatching, and by its
 * end has removed them and stopped watching.
 */
#include "actions/MsgCaptureManager.h"

#include "FakeDesktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Platform::GlobalInputCapture;
using Tr::CapturedKeyRecord;
using Tr::MsgCaptureManager;

struct Recorder : Tr::MsgCapture_KeyListener {
    Recorder(std::vector<std::string>& calls, const char* name) : calls(calls), name(name) {}
    void keyEvent(const CapturedKeyRecord& record) override {
        calls.push_back(std::string(name) + " " + std::to_string(record.virtualKey) + " " +
                        std::to_string(record.down) + " " + std::to_string(record.extended));
        // Removing itself runs inside the manager's own dispatch; from then on this listener hears
        // no further keys.
        if (removeItself)
            MsgCaptureManager::instance().removeKeyListener(this);
    }
    std::vector<std::string>& calls;
    const char* name;
    bool removeItself = false;
};

// Listeners are called last added first, so second hears A before first does. Second then leaves,
// so the next two keys reach only first.
TEST(MsgCaptureManager, ListenersHearKeysLastFirstAndMayLeaveWhileCalled) {
    FakeDesktop desktop;
    MsgCaptureManager& capture = MsgCaptureManager::instance();
    std::vector<std::string> calls;
    Recorder first(calls, "first");
    Recorder second(calls, "second");
    second.removeItself = true;
    capture.addKeyListener(&first);
    capture.addKeyListener(&second);
    ASSERT_TRUE(capture.startWatching(GlobalInputCapture::kKeys));
    desktop.fake.typeKey({30, false, true, false});  // A
    desktop.fake.typeKey({28, true, false, false});  // Num Enter
    // A code with no entry in the table still reaches the listener, as virtual key 255 in the
    // expected list.
    desktop.fake.typeKey({0x7F, true, true, false}); // no key of the table
    capture.removeKeyListener(&first);
    capture.stopWatching(GlobalInputCapture::kKeys);
    EXPECT_FALSE(desktop.fake.capturing(GlobalInputCapture::kKeys));
    const std::vector<std::string> expected = {"second 65 1 0", "first 65 1 0", "first 256 0 1",
                                               "first 255 1 1"};
    EXPECT_EQ(calls, expected);
}

// A listener called on the capture thread: removal elsewhere returns only once the call is over,
// so the listener may be destroyed right after; also when the listener left the list itself
// inside the call (a target-window pick ends itself on the click that chose).
struct Blocking : Tr::MsgCapture_KeyListener {
    explicit Blocking(bool leavesItself) : leavesItself(leavesItself) {}
    void keyEvent(const CapturedKeyRecord&) override {
        // Because it leaves before blocking, the later removal on the remover thread finds nothing
        // and returns false.
        if (leavesItself)
            MsgCaptureManager::instance().removeKeyListener(this);
        std::unique_lock<std::mutex> hold(lock);
        // inside is set and announced under the lock, so the test thread learns the call has
        // begun; the call then waits until release is set.
        inside = true;
        changed.notify_all();
        changed.wait(hold, [this] { return release; });
        inside = false;
    }
    const bool leavesItself;
    std::mutex lock;
    std::condition_variable changed;
    bool inside = false;
    bool release = false;
};

// The body lives in a void function so that its ASSERT_ can end one case early; the test runs it
// once per case.
void removeWhileCalled(bool leavesItself);

TEST(MsgCaptureManager, RemovalWaitsForACallRunningOnTheCaptureThread) {
    for (const bool leavesItself : {false, true}) {
        SCOPED_TRACE(leavesItself ? "left the list itself" : "still listed");
        removeWhileCalled(leavesItself);
    }
}

void removeWhileCalled(bool leavesItself) {
    FakeDesktop desktop;
    MsgCaptureManager& capture = MsgCaptureManager::instance();
    Blocking listener(leavesItself);
    capture.addKeyListener(&listener);
    ASSERT_TRUE(capture.startWatching(GlobalInputCapture::kKeys));
    // typeKey blocks inside the listener, so it runs on a thread of its own, which plays the
    // capture thread.
    std::thread captureThread([&] { desktop.fake.typeKey({30, false, true, false}); });
    {
        std::unique_lock<std::mutex> hold(listener.lock);
        listener.changed.wait(hold, [&] { return listener.inside; });
    }
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        // removeKeyListener reports true only when the listener was still listed, and false after
        // it has left by itself.
        EXPECT_EQ(capture.removeKeyListener(&listener), !leavesItself);
        removed = true;
    });
    // 50 ms gives a removal that did not wait time to return; removed must still be false at this
    // point.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed.load());
    {
        std::lock_guard<std::mutex> hold(listener.lock);
        listener.release = true;
        listener.changed.notify_all();
    }
    remover.join();
    captureThread.join();
    EXPECT_TRUE(removed.load());
    EXPECT_FALSE(listener.inside);
    capture.stopWatching(GlobalInputCapture::kKeys);
}

} // namespace
