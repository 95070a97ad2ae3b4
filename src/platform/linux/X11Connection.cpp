#include "platform/linux/X11Connection.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <poll.h>

namespace Platform {

namespace {

thread_local int trappedErrors = 0;
thread_local int trapDepth = 0;

int onError(Display*, XErrorEvent*) {
    if (trapDepth > 0)
        ++trappedErrors;
    return 0; // an error outside a trap is a failed request, never the end of the process
}

int onIoError(Display*) {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        std::fprintf(stderr, "The X server connection was lost: keys and mouse cannot be sent.\n");
    return 0;
}

// Marks the connection dead instead of ending the process.
void onIoErrorExit(Display*, void* dead) {
    *static_cast<bool*>(dead) = true;
}

void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        XSetErrorHandler(onError);
        XSetIOErrorHandler(onIoError);
    });
}

struct ThreadConnection {
    Display* display = nullptr;
    bool dead = false;

    ~ThreadConnection() {
        if (display && !dead)
            XCloseDisplay(display);
    }
};

thread_local ThreadConnection connection;

// A server that went away since the last request has hung up the socket.
bool hungUp(Display* display) {
    pollfd socket{ConnectionNumber(display), POLLIN, 0};
    return poll(&socket, 1, 0) > 0 && (socket.revents & (POLLHUP | POLLERR)) != 0;
}

} // namespace

Display* threadDisplay(std::string& error) {
    if (connection.display && !connection.dead && !hungUp(connection.display))
        return connection.display;
    // A dead connection is left open: closing it would talk to a server that is gone.
    connection = {};
    const char* name = std::getenv("DISPLAY");
    if (!name || *name == 0) {
        error = "no X display (DISPLAY is not set): keys and mouse cannot be sent";
        return nullptr;
    }
    Display* display = openSurvivingDisplay(name, &connection.dead);
    if (!display) {
        error =
            std::string("cannot open the X display ") + name + ": keys and mouse cannot be sent";
        return nullptr;
    }
    connection.display = display;
    return display;
}

Display* openSurvivingDisplay(const char* name, bool* dead) {
    installHandlers();
    Display* display = XOpenDisplay(name);
    *dead = false;
    if (display)
        XSetIOErrorExitHandler(display, onIoErrorExit, dead);
    return display;
}

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    if (trapDepth++ == 0)
        trappedErrors = 0;
}

X11ErrorTrap::~X11ErrorTrap() {
    --trapDepth;
}

bool X11ErrorTrap::failed() {
    XSync(display_, False);
    return trappedErrors > 0;
}

} // namespace Platform
