// Picking a target window on a private X server: the pointer, moved and clicked with xdotool,
// is followed by the frame, the click reports the window's path through the GUI queue, and a
// keystroke action with that path reaches that window and no other.

// GoogleTest before the X headers, whose macros (None, Bool) break its declarations.
#include <gtest/gtest.h>

#include "../support/ArgumentVector.h"
#include "../support/WaitUntil.h"
#include "../support/XvfbServer.h"

#include "actions/TTransKeyAction.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "host/MyTargetWindow.h"
#include "host/TMBEventQueue.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using TestSupport::waitUntil;
using TestSupport::XvfbServer;

// Runs xdotool with the arguments; true when it succeeded.
bool xdotool(const std::vector<std::string>& arguments) {
    // Puts the program name first in the argument list, searches PATH for xdotool and waits for
    // it; a failed spawn, a signal or a nonzero exit all give false.
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = TestSupport::argumentVector(all);
    pid_t child = -1;
    // environ carries the DISPLAY set in SetUp, so xdotool drives the private server.
    if (posix_spawnp(&child, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Creates, names and maps a white child of parent, with instance "corvane-test" and the given
// class in its class hint.
Window makeWindow(Display* display, Window parent, const char* className, const char* name, int x,
                  int y, int width, int height) {
    const Window window = XCreateSimpleWindow(display, parent, x, y, width, height, 0, 0,
                                              WhitePixel(display, DefaultScreen(display)));
    XClassHint hint{const_cast<char*>("corvane-test"), const_cast<char*>(className)};
    XSetClassHint(display, window, &hint);
    XStoreName(display, window, name);
    // Key events must be selected here for keysOf to find any on this window.
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
    XMapWindow(display, window);
    return window;
}

// The frame's windows on the screen, as one rectangle "x y width height" (empty: none shown).
std::string frame(Display* display) {
    // Scans only the root's direct children.
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    // Starting bounds: 1 << 20 (1048576) lies beyond any screen coordinate and -1 below it, so the
    // first viewable side sets all four.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, sides = 0;
    for (unsigned i = 0; i < count; ++i) {
        XClassHint hint{nullptr, nullptr};
        XWindowAttributes attributes;
        // Windows without a class hint are skipped; the strings XGetClassHint returns are freed
        // right after the comparison.
        if (!XGetClassHint(display, children[i], &hint))
            continue;
        const bool overlay = std::string(hint.res_class) == "VornOverlay";
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (!overlay || !XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        // Each viewable overlay window counts as one side, and the rectangle is the union of them
        // all; around the right pad at 300,130 with size 150x100 this gives "4 sides 300 130 150
        // 100".
        ++sides;
        left = std::min(left, attributes.x);
        top = std::min(top, attributes.y);
        right = std::max(right, attributes.x + attributes.width);
        bottom = std::max(bottom, attributes.y + attributes.height);
    }
    if (children)
        XFree(children);
    if (sides == 0)
        return "";
    return std::to_string(sides) + " sides " + std::to_string(left) + " " + std::to_string(top) +
           " " + std::to_string(right - left) + " " + std::to_string(bottom - top);
}

// The keys a window received, as "press a" or "release a".
std::vector<std::string> keysOf(Display* display, Window window) {
    // XSync first brings the server's pending events into the local queue; XCheckWindowEvent then
    // takes only this window's key events without blocking, so a call also clears them.
    std::vector<std::string> keys;
    XSync(display, False);
    XEvent event;
    while (XCheckWindowEvent(display, window, KeyPressMask | KeyReleaseMask, &event)) {
        // Index 0 gives the unshifted keysym, so the A key reads as "a".
        const char* name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
        keys.push_back(std::string(event.type == KeyPress ? "press " : "release ") +
                       (name ? name : "?"));
    }
    return keys;
}

class TargetWindowPickingTest : public ::testing::Test {
protected:
    // Starts Xvfb, exports its display for the code under test and xdotool, connects, then enables
    // the queue's event types 19 to 21 that the tests expect.
    void SetUp() override {
        ASSERT_TRUE(xvfb.start()) << xvfb.failure();
        ::setenv("DISPLAY", xvfb.displayName().c_str(), 1); // the backends and xdotool
        display = xvfb.connect();
        ASSERT_TRUE(display);
        for (int type = 19; type <= 21; ++type)
            ASSERT_TRUE(queue->setEventTypeEnabled(type, true));
    }
    void TearDown() override {
        // The capture goes before the display connection and the server it uses.
        capture.reset();
        display.reset();
        xvfb.stop();
    }

    // The events taken so far, "type value1 x,y" and for type 20 also "width,height path".
    std::vector<std::string> events() {
        Tr::TMBEventQueue::Event event;
        while (queue->getLogEvent(event)) {
            const auto pair = [](int32_t packed) {
                return std::to_string(packed >> 16) + "," +
                       std::to_string(static_cast<int16_t>(packed));
            };
            std::string line = std::to_string(event.fields[0]) + " " +
                               std::to_string(event.fields[1]) + " " + pair(event.fields[4]);
            if (event.fields[0] == 20)
                line += " " + pair(event.fields[5]) + " " + event.text.c_str();
            seen.push_back(line);
        }
        return seen;
    }
    // Polls events() until the line has appeared or waitUntil gives up.
    bool sawEvent(const std::string& line) {
        return waitUntil([&] {
            const std::vector<std::string> all = events();
            return std::find(all.begin(), all.end(), line) != all.end();
        });
    }

    XvfbServer xvfb;
    TestSupport::DisplayConnection display;
    std::unique_ptr<Tr::TMBEventQueue> queue = std::make_unique<Tr::TMBEventQueue>();
    std::unique_ptr<Tr::MyTargetWindow> capture;
    std::vector<std::string> seen;
};

TEST_F(TargetWindowPickingTest, TheClickedWindowsPathReachesTheQueueAndAKeyActionReachesIt) {
    Display* d = display.get();
    // The top window sits at 100,100, so the right pad at 200,30 inside it covers 300,130 to
    // 450,230 on the screen.
    const Window top =
        makeWindow(d, DefaultRootWindow(d), "CorvanePick", "Picker", 100, 100, 400, 300);
    const Window left = makeWindow(d, top, "Pad", "left pad", 20, 30, 150, 100);
    const Window right = makeWindow(d, top, "Pad", "right pad", 200, 30, 150, 100);
    XSync(d, False);
    // The pointer starts outside every window, so the later move is a change the capture reports.
    ASSERT_TRUE(xdotool({"mousemove", "0", "0"}));

    // The 3 passed here is the value the expected lines carry second.
    capture = std::make_unique<Tr::MyTargetWindow>(*queue, false, true, 3, 0, 0);
    ASSERT_TRUE(capture->start());
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the recording starts

    // 320,150 on the screen is 20,20 inside the right pad.
    ASSERT_TRUE(xdotool({"mousemove", "320", "150"})); // inside the right pad, at 20,20
    EXPECT_TRUE(sawEvent("19 3 20,20")) << ::testing::PrintToString(events());
    EXPECT_TRUE(waitUntil([&] { return frame(d) == "4 sides 300 130 150 100"; })) << frame(d);

    ASSERT_TRUE(xdotool({"click", "1"}));
    // Type 20 carries the pad's size 150,100 and the path "/CorvanePick/Pad|right pad", built from
    // the class hints and the name given in makeWindow.
    const std::string chosen = "20 3 20,20 150,100 /CorvanePick/Pad|right pad";
    ASSERT_TRUE(sawEvent(chosen)) << ::testing::PrintToString(events());
    EXPECT_TRUE(waitUntil([&] { return frame(d).empty(); })) << frame(d);

    // Picking ended with the click: a later move reports nothing.
    const size_t reported = events().size();
    // A move over the left pad after the click must add no event.
    ASSERT_TRUE(xdotool({"mousemove", "130", "140"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(events().size(), reported);

    Tr::TGlobalTranslateParams globals;
    // The locals start zeroed for the context the action runs in.
    int32_t locals[Tr::kLocalVariableCount] = {};
    Tr::TTransContext context{&globals, 0, nullptr, 0, nullptr, locals};
    Tr::TTransKeyAction action(false);
    action.fromString("KAM10000KSQ10002041241"); // A, pressed and released
    action.setTargetWindow("/CorvanePick/Pad|right pad");
    // Drains any earlier key events on the right pad, so only the action's keys are counted.
    keysOf(d, right);
    ASSERT_TRUE(action.execute(context));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(keysOf(d, right), (std::vector<std::string>{"press a", "release a"}));
    // Empty lists for the left pad and the top window show only the target received the keystroke.
    EXPECT_TRUE(keysOf(d, left).empty());
    EXPECT_TRUE(keysOf(d, top).empty());
}

TEST_F(TargetWindowPickingTest, EscapeEndsPickingAndThePointOfAClickIsOnTheScreen) {
    Display* d = display.get();
    makeWindow(d, DefaultRootWindow(d), "CorvanePick", "Picker", 100, 100, 400, 300);
    XSync(d, False);

    // This capture ends with Escape, which the queue reports as type 21 at 0,0.
    capture = std::make_unique<Tr::MyTargetWindow>(*queue, false, false, 4, 0, 0);
    ASSERT_TRUE(capture->start());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(sawEvent("21 4 0,0")) << ::testing::PrintToString(events());

    // Replacing the capture destroys the first before the second starts; with true as its first
    // argument, a click reports its screen point, 150,160, as type 19.
    capture = std::make_unique<Tr::MyTargetWindow>(*queue, true, false, 5, 0, 0);
    ASSERT_TRUE(capture->start());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // One xdotool run moves the pointer and then clicks.
    ASSERT_TRUE(xdotool({"mousemove", "150", "160", "click", "1"}));
    EXPECT_TRUE(sawEvent("21 5 0,0")) << ::testing::PrintToString(events());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "19 5 150,160"), seen.end())
        << ::testing::PrintToString(seen);
    EXPECT_TRUE(frame(d).empty()); // a point is picked without a frame
}

} // namespace
