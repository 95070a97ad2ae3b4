// The X11 desktop backend against a private X server: windows found by their window paths, and
// a server that goes away while the backend is connected.

// GoogleTest before the X headers, whose macros (None, Bool) break its declarations.
#include <gtest/gtest.h>

#include "../support/WaitUntil.h"
#include "../support/XvfbServer.h"

#include "platform/DesktopInput.h"
#include "platform/GlobalInputCapture.h"
#include "platform/KeyInjector.h"
#include "platform/MouseInjector.h"
#include "platform/WindowMessenger.h"

#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Platform::WindowMessenger;
using TestSupport::XvfbServer;

Window makeWindow(Display* display, Window parent, const char* className, const char* name, int x,
                  int width) {
    const Window window = XCreateSimpleWindow(display, parent, x, 10, width, 200, 0, 0, 0);
    XClassHint hint{const_cast<char*>("corvane-test"), const_cast<char*>(className)};
    XSetClassHint(display, window, &hint);
    if (name)
        XStoreName(display, window, name);
    XMapWindow(display, window);
    return window;
}

class X11DesktopInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.start()) << xvfb.failure();
        ::setenv("DISPLAY", xvfb.displayName().c_str(), 1); // what the backend connects to
        display = xvfb.connect();
        ASSERT_TRUE(display);
    }

    XvfbServer xvfb;
    TestSupport::DisplayConnection display;
    Platform::DesktopInput& desktop = Platform::systemDesktopInput();
};

TEST_F(X11DesktopInputTest, WindowPathsFindTheirWindowsAndNothingElse) {
    Display* d = display.get();
    const Window root = DefaultRootWindow(d);
    const Window first = makeWindow(d, root, "Foo", nullptr, 0, 300);
    makeWindow(d, root, "Foo", nullptr, 0, 310);
    makeWindow(d, root, "Sla/sh", "Editor | 1", 0, 320);
    makeWindow(d, first, "Button", "OK", 5, 50);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    struct Case {
        const char* path;
        int width; // 0: no such window
    };
    const Case cases[] = {
        {"/Foo", 300},
        {"/Foo[1]", 310},
        {"/Foo[2]", 0},
        {"/Sla\\/sh", 320},
        {"/Sla\\/sh|Editor \\| 1", 320},
        {"/Sla\\/sh|Editor", 0},
        {"/Foo/Button|OK", 50},
        {"/Foo/Button", 50},
        {"/Foo[1]/Button", 0},
        {"Foo", 0},
        {"", 0},
        {"/Foo[1", 0},
        {"/Nowhere", 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.path);
        WindowMessenger::WindowGeometry geometry;
        EXPECT_EQ(desktop.windows->findWindow(item.path, geometry), item.width != 0);
        if (item.width != 0) {
            EXPECT_EQ(geometry.width, item.width);
            EXPECT_EQ(geometry.height, 200);
        }
    }
    std::string error;
    EXPECT_FALSE(desktop.windows->sendKey("/Nowhere", 65, 30, false, false, 0, error));
    EXPECT_EQ(error, "no window /Nowhere");
}

TEST_F(X11DesktopInputTest, TheWindowUnderAPointHasThePathThatFindsIt) {
    Display* d = display.get();
    const Window root = DefaultRootWindow(d);
    const Window first = makeWindow(d, root, "Foo", "first", 0, 300);     // x 0-299, y 10-209
    const Window second = makeWindow(d, root, "Foo", "second", 400, 300); // x 400-699
    makeWindow(d, first, "Button", "OK", 5, 50);                          // x 5-54
    makeWindow(d, first, "Button", "Cancel", 60, 50);                     // x 60-109
    makeWindow(d, second, "Sla/sh", "a|b", 5, 50);                        // x 405-454
    const Window bare = XCreateSimpleWindow(d, second, 60, 10, 50, 50, 0, 0, 0); // no class
    XMapWindow(d, bare);
    // A window-manager frame: the client inside carries WM_STATE, the frame does not.
    const Window frameWindow = XCreateSimpleWindow(d, root, 0, 300, 300, 200, 0, 0, 0);
    XMapWindow(d, frameWindow);
    const Window client = makeWindow(d, frameWindow, "Client", "Doc", 0, 200);
    const long normalState[2] = {1, 0};
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    XChangeProperty(d, client, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(normalState), 2);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    struct Case {
        int x, y;
        const char* withText;
        const char* withoutText;
        int width;
    };
    const Case cases[] = {
        {200, 100, "/Foo", "/Foo", 300},
        {500, 100, "/Foo[1]", "/Foo[1]", 300},
        {10, 100, "/Foo/Button|OK", "/Foo/Button", 50},
        {70, 100, "/Foo/Button|Cancel", "/Foo/Button[1]", 50},
        {410, 100, "/Foo[1]/Sla\\/sh|a\\|b", "/Foo[1]/Sla\\/sh", 50},
        {470, 30, "/Foo[1]/()", "/Foo[1]/()", 50},
        {100, 350, "/Client", "/Client", 200}, // in the client
        {250, 400, "/Client", "/Client", 200}, // on the frame beside it
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::to_string(item.x) + "," + std::to_string(item.y));
        for (const bool withText : {true, false}) {
            std::string path;
            WindowMessenger::WindowGeometry geometry;
            ASSERT_TRUE(desktop.windows->windowAt(item.x, item.y, withText, &path, geometry));
            EXPECT_EQ(path, withText ? item.withText : item.withoutText);
            EXPECT_EQ(geometry.width, item.width);
            WindowMessenger::WindowGeometry found;
            ASSERT_TRUE(desktop.windows->findWindow(path, found)) << path;
            EXPECT_EQ(found.x, geometry.x);
            EXPECT_EQ(found.y, geometry.y);
        }
    }
    WindowMessenger::WindowGeometry geometry;
    EXPECT_FALSE(desktop.windows->windowAt(900, 700, true, nullptr, geometry)); // the bare root
}

struct KeyCounter : Platform::GlobalInputCapture::Receiver {
    void keyCaptured(const Platform::GlobalInputCapture::CapturedKey& key) override {
        if (key.down)
            ++presses;
    }
    void mouseButton(bool, int, int, int) override {}
    void mouseMove(int, int) override {}
    void mouseWheel(int, bool, int, int) override {}
    std::atomic<int> presses{0};
};

TEST_F(X11DesktopInputTest, TheCaptureEndsWithItsServerAndStartsAnewWithTheNext) {
    KeyCounter counter;
    std::string error;
    Platform::GlobalInputCapture& capture = *desktop.capture;
    ASSERT_TRUE(capture.start(Platform::GlobalInputCapture::kKeys, &counter, error)) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(desktop.keys->sendKey(65, 30, false, false, error)) << error;
    ASSERT_TRUE(desktop.keys->sendKey(65, 30, false, true, error)) << error;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return counter.presses.load() == 1; }));

    display.reset();
    xvfb.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(xvfb.start()) << xvfb.failure();
    ::setenv("DISPLAY", xvfb.displayName().c_str(), 1);
    ASSERT_TRUE(capture.start(Platform::GlobalInputCapture::kKeys, &counter, error)) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(desktop.keys->sendKey(66, 48, false, false, error)) << error;
    ASSERT_TRUE(desktop.keys->sendKey(66, 48, false, true, error)) << error;
    EXPECT_TRUE(TestSupport::waitUntil([&] { return counter.presses.load() == 2; }));
    capture.stop(Platform::GlobalInputCapture::kKeys);
}

struct MouseRecorder : Platform::GlobalInputCapture::Receiver {
    void keyCaptured(const Platform::GlobalInputCapture::CapturedKey&) override {}
    void mouseButton(bool pressed, int button, int, int) override {
        add("button " + std::to_string(button) + (pressed ? " down" : " up"));
    }
    void mouseMove(int x, int y) override {
        add("move " + std::to_string(x) + " " + std::to_string(y));
    }
    void mouseWheel(int delta, bool vertical, int, int) override {
        add("wheel " + std::to_string(delta) + (vertical ? " vertical" : " horizontal"));
    }
    void add(const std::string& line) {
        std::lock_guard<std::mutex> hold(lock);
        lines.push_back(line);
    }
    std::vector<std::string> seen() {
        std::lock_guard<std::mutex> hold(lock);
        return lines;
    }
    std::mutex lock;
    std::vector<std::string> lines;
};

TEST_F(X11DesktopInputTest, TheMouseCaptureSeesMovesButtonsAndWheels) {
    MouseRecorder recorder;
    std::string error;
    Platform::GlobalInputCapture& capture = *desktop.capture;
    ASSERT_TRUE(capture.start(Platform::GlobalInputCapture::kMouse, &recorder, error)) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Platform::MouseInjector& mouse = *desktop.mouse;
    ASSERT_TRUE(mouse.moveTo(40, 50, error)) << error;
    ASSERT_TRUE(mouse.button(1, true, error) && mouse.button(1, false, error)) << error;
    ASSERT_TRUE(mouse.button(4, true, error) && mouse.button(4, false, error)) << error;
    ASSERT_TRUE(mouse.wheel(-2, true, error) && mouse.wheel(1, false, error)) << error;
    const std::vector<std::string> expected = {
        "move 40 50",  "button 1 down",       "button 1 up",         "button 4 down",
        "button 4 up", "wheel -120 vertical", "wheel -120 vertical", "wheel 120 horizontal"};
    EXPECT_TRUE(TestSupport::waitUntil([&] { return recorder.seen().size() >= expected.size(); }));
    EXPECT_EQ(recorder.seen(), expected);
    capture.stop(Platform::GlobalInputCapture::kMouse);
}

// Last in this program: the backend's connection of this thread is dead afterwards.
TEST_F(X11DesktopInputTest, AServerThatGoesAwayFailsSendsWithoutEndingTheProcess) {
    std::string error;
    ASSERT_TRUE(desktop.keys->sendKey(65, 30, false, false, error)) << error;
    ASSERT_TRUE(desktop.keys->sendKey(65, 30, false, true, error)) << error;
    display.reset();
    xvfb.stop();
    EXPECT_FALSE(desktop.keys->sendKey(65, 30, false, false, error));
    EXPECT_FALSE(error.empty());
    int x = 0;
    int y = 0;
    EXPECT_FALSE(desktop.mouse->pointerPosition(x, y, error));
}

} // namespace
