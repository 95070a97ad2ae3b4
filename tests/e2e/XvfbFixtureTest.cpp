// The private X server that the keystroke, mouse and capture tests run against: it starts on a
// display of its own, a key injected through XTest reaches the focused window, and it goes away.

// GoogleTest before the X headers, whose macros (None, Bool) break its declarations.
#include <gtest/gtest.h>

#include "../support/XvfbServer.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TestSupport::DisplayConnection;
using TestSupport::XvfbServer;

// Runs a program with the given environment to its end, or kills it after timeoutMillis; its exit
// status (-1 when it could not start, was killed or did not exit normally).
int runWith(const std::vector<std::string>& args, const std::vector<std::string>& environment,
            int timeoutMillis = 10000) {
    std::vector<char*> argv = TestSupport::argumentVector(args);
    std::vector<char*> envp = TestSupport::argumentVector(environment);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) != pid; waited += 10) {
        if (waited >= timeoutMillis) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads events until one satisfies found, or timeoutMillis pass without one.
template <class Found> bool waitForEvent(Display* display, Found found, int timeoutMillis = 5000) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (found(event))
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd readable = {ConnectionNumber(display), POLLIN, 0};
        poll(&readable, 1, static_cast<int>(left.count()));
    }
}

bool processGone(pid_t pid) {
    return kill(pid, 0) == -1 && errno == ESRCH;
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// xdotool without --window types through XTest into whatever window has the focus, which is how
// the key injector will type: the key arrives as a real one, not as a sent event a client may
// ignore.
TEST(XvfbFixtureTest, KeyTypedThroughXTestReachesTheFocusedWindow) {
    XvfbServer server;
    ASSERT_TRUE(server.start()) << server.failure();
    const pid_t pid = server.pid();
    {
        DisplayConnection display = server.connect();
        ASSERT_TRUE(display) << "cannot connect to " << server.displayName();
        Display* d = display.get();
        const int screen = DefaultScreen(d);
        const Window window = XCreateSimpleWindow(d, RootWindow(d, screen), 10, 10, 200, 100, 0,
                                                  BlackPixel(d, screen), WhitePixel(d, screen));
        XSelectInput(d, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(d, window);
        ASSERT_TRUE(waitForEvent(d, [&](const XEvent& event) {
            return event.type == MapNotify && event.xmap.window == window;
        })) << "the test window was never mapped";
        XSetInputFocus(d, window, RevertToParent, CurrentTime);
        XSync(d, False);

        ASSERT_EQ(runWith({"xdotool", "key", "a"}, server.childEnvironment()), 0);

        bool pressed = false;
        EXPECT_TRUE(waitForEvent(
            d,
            [&](XEvent& event) {
                if (event.xany.window != window)
                    return false;
                if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_a)
                    pressed = true;
                return pressed && event.type == KeyRelease && XLookupKeysym(&event.xkey, 0) == XK_a;
            }))
            << (pressed ? "no KeyRelease of 'a' followed the KeyPress"
                        : "no KeyPress of 'a' reached the window");
    }
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(server.displayNumber());
    EXPECT_TRUE(exists(socket));
    server.stop();
    EXPECT_TRUE(processGone(pid));
    EXPECT_FALSE(exists(socket)) << "the server was killed instead of asked to end";
}

// Two servers side by side (test programs run in parallel): each gets its own display, and each
// is gone when its fixture is.
TEST(XvfbFixtureTest, ServersSideBySideGetTheirOwnDisplaysAndEndWithTheirFixtures) {
    pid_t pids[2];
    {
        XvfbServer first, second;
        ASSERT_TRUE(first.start()) << first.failure();
        ASSERT_TRUE(second.start()) << second.failure();
        EXPECT_NE(first.displayName(), second.displayName());
        for (XvfbServer* server : {&first, &second})
            EXPECT_TRUE(server->connect()) << "cannot connect to " << server->displayName();
        pids[0] = first.pid();
        pids[1] = second.pid();
    }
    EXPECT_TRUE(processGone(pids[0]));
    EXPECT_TRUE(processGone(pids[1]));
}

// Between the fixture's look at /tmp and the start of its server, another server may take the
// display; here the test holds the display's abstract socket (no file in /tmp shows it), so Xvfb
// fails there and the fixture has to move on.
TEST(XvfbFixtureTest, ADisplayTakenUnseenIsPassedOver) {
    const int taken = XvfbServer::firstCandidate();
    const int holder = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(taken);
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2); // abstract: leading NUL
    const socklen_t length = offsetof(sockaddr_un, sun_path) + 1 + name.size();
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), length), 0)
        << "display " << taken << " is in use already";
    ASSERT_EQ(listen(holder, 1), 0);

    XvfbServer server;
    EXPECT_TRUE(server.start()) << server.failure();
    EXPECT_NE(server.displayNumber(), taken);
    EXPECT_TRUE(server.connect());
    close(holder);
}

} // namespace
