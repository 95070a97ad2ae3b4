#include "platform/linux/X11WindowOverlay.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11WindowPaths.h"

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdlib>

namespace Platform {

namespace {

constexpr int kThickness = 2;
// The frame's colour, 16 bits per channel.
constexpr unsigned short kRed = 0;
constexpr unsigned short kGreen = 200 * 257;
constexpr unsigned short kBlue = 10 * 257;

} // namespace

X11WindowOverlay::~X11WindowOverlay() {
    std::lock_guard<std::mutex> hold(lock_);
    destroySides();
    if (display_ && !dead_)
        XCloseDisplay(display_);
}

bool X11WindowOverlay::connect(std::string& error) {
    if (display_ && !dead_)
        return true;
    // A connection to a server that went away is left as it is: closing it talks to it.
    display_ = nullptr;
    for (Window& side : sides_)
        side = None;
    const char* name = std::getenv("DISPLAY");
    if (!name || *name == 0) {
        error = "no X display (DISPLAY is not set): the overlay cannot be shown";
        return false;
    }
    display_ = openSurvivingDisplay(name, &dead_);
    if (!display_) {
        error = std::string("cannot open the X display ") + name;
        return false;
    }
    return true;
}

void X11WindowOverlay::createSides() {
    const int screen = DefaultScreen(display_);
    XColor colour{};
    colour.red = kRed;
    colour.green = kGreen;
    colour.blue = kBlue;
    if (!XAllocColor(display_, DefaultColormap(display_, screen), &colour))
        colour.pixel = WhitePixel(display_, screen);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = colour.pixel;
    attributes.border_pixel = 0;
    attributes.save_under = True;
    XClassHint hint{const_cast<char*>(kOverlayWindowClass), const_cast<char*>(kOverlayWindowClass)};
    for (Window& side : sides_) {
        side = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, 1, 1, 0, CopyFromParent,
                             InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWSaveUnder,
                             &attributes);
        XSetClassHint(display_, side, &hint);
        XStoreName(display_, side, kOverlayWindowClass);
        // No input region: clicks and the pointer reach the window underneath.
        XShapeCombineRectangles(display_, side, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    }
}

void X11WindowOverlay::destroySides() {
    if (!display_ || dead_)
        return;
    for (Window& side : sides_) {
        if (side != None)
            XDestroyWindow(display_, side);
        side = None;
    }
    XFlush(display_);
}

bool X11WindowOverlay::show(int x, int y, int width, int height, std::string& error) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!connect(error))
        return false;
    X11ErrorTrap trap(display_);
    if (sides_[0] == None)
        createSides();
    width = std::max(width, 1);
    height = std::max(height, 1);
    const int across = std::min(kThickness, height);
    const int down = std::min(kThickness, width);
    const XRectangle frame[4] = {
        {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
         static_cast<unsigned short>(across)},
        {static_cast<short>(x), static_cast<short>(y + height - across),
         static_cast<unsigned short>(width), static_cast<unsigned short>(across)},
        {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(down),
         static_cast<unsigned short>(height)},
        {static_cast<short>(x + width - down), static_cast<short>(y),
         static_cast<unsigned short>(down), static_cast<unsigned short>(height)},
    };
    for (int side = 0; side < 4; ++side) {
        XMoveResizeWindow(display_, sides_[side], frame[side].x, frame[side].y, frame[side].width,
                          frame[side].height);
        XMapRaised(display_, sides_[side]);
    }
    if (trap.failed()) {
        error = "the X server refused the overlay";
        return false;
    }
    return true;
}

void X11WindowOverlay::hide() {
    std::lock_guard<std::mutex> hold(lock_);
    destroySides();
}

} // namespace Platform
