#pragma once

#include <X11/Xlib.h>

#include <string>

namespace Platform {

// The calling thread's own connection to the X server named by DISPLAY: opened on first use,
// closed when the thread ends, never shared between threads (a JVM's AWT may use Xlib on its
// own threads). Null, with the reason in error, when there is none; a server that went away
// leaves the connection dead and the next call tries to open a new one.
Display* threadDisplay(std::string& error);

// Opens a connection of the caller's own that survives the server going away: a lost connection
// sets *dead (read it on the connection's thread) instead of ending the process. Null when the
// display cannot be opened.
Display* openSurvivingDisplay(const char* name, bool* dead);

// Catches the X errors of the requests made between its construction and failed() on this
// thread, instead of the default handler that ends the process.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;
    // Waits for the server to answer everything sent so far; true when any request failed.
    bool failed();

private:
    Display* display_;
};

} // namespace Platform
