#include "platform/DesktopInput.h"
#include "platform/KeyInjector.h"
#include "platform/KeyboardLayout.h"
#include "platform/MouseInjector.h"
#include "platform/WindowMessenger.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11InputCapture.h"
#include "platform/linux/X11KeyCodes.h"
#include "platform/linux/X11WindowOverlay.h"
#include "platform/linux/X11WindowPaths.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Platform {

namespace {

// The engine's modifier bits (Shift, Ctrl, Alt, Windows with their left and right bits) as X
// modifier masks, for events sent to a window.
unsigned stateForModifiers(uint32_t modifiers) {
    unsigned state = 0;
    if (modifiers & (0x1 | 0x40 | 0x400))
        state |= ShiftMask;
    if (modifiers & (0x2 | 0x80 | 0x800))
        state |= ControlMask;
    if (modifiers & (0x4 | 0x1000))
        state |= Mod1Mask;
    if (modifiers & 0x100)
        state |= Mod5Mask; // right Alt: the layout's extra level
    if (modifiers & (0x8 | 0x200 | 0x2000))
        state |= Mod4Mask;
    return state;
}

// X pointer buttons: 1 left, 2 middle, 3 right, 4-7 the wheels, 8 and 9 back and forward.
unsigned xButton(int button) {
    switch (button) {
    case 0:
        return Button1;
    case 1:
        return Button3;
    case 2:
        return Button2;
    default:
        return static_cast<unsigned>(button + 5);
    }
}

unsigned wheelButton(int notches, bool vertical) {
    if (vertical)
        return notches > 0 ? Button4 : Button5;
    return notches > 0 ? 7 : 6;
}

KeySym keysymForCharacter(char32_t character) {
    if (character == '\r' || character == '\n')
        return XK_Return;
    if (character == '\t')
        return XK_Tab;
    if ((character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF))
        return character;
    return 0x1000000 + character;
}

// XTest and XRecord see only X clients; under Wayland those are the XWayland ones.
void noteWayland() {
    static std::atomic<bool> noted{false};
    if (std::getenv("WAYLAND_DISPLAY") && !noted.exchange(true))
        std::fprintf(stderr, "Keys and mouse reach only X11 (XWayland) programs under Wayland.\n");
}

class X11DesktopInput final : public KeyInjector,
                              public KeyboardLayout,
                              public MouseInjector,
                              public WindowMessenger {
public:
    bool sendKey(uint16_t virtualKey, uint16_t scanCode, bool extended, bool release,
                 std::string& error) override {
        Display* display = connect(error);
        if (!display)
            return false;
        const KeyCode keycode = keycodeForKey(display, virtualKey, scanCode, extended);
        if (keycode == 0) {
            error = "the X server has no key for virtual key " + std::to_string(virtualKey);
            return false;
        }
        X11ErrorTrap trap(display);
        XTestFakeKeyEvent(display, keycode, release ? False : True, CurrentTime);
        return succeeded(trap, error);
    }

    bool keyForCharacter(char32_t character, CharacterKey& key) override {
        std::string error;
        Display* display = connect(error);
        if (!display)
            return false;
        const KeySym wanted = keysymForCharacter(character);
        int first = 0;
        int last = 0;
        XDisplayKeycodes(display, &first, &last);
        // Levels: plain, Shift, the extra level (AltGr), Shift with the extra level.
        static constexpr uint32_t kLevelModifiers[] = {0, kShift, kExtraLevel,
                                                       kShift | kExtraLevel};
        for (int level = 0; level < 4; ++level) {
            for (int keycode = first; keycode <= last; ++keycode) {
                if (XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, level) != wanted)
                    continue;
                uint16_t scanCode = 0;
                bool extended = false;
                if (!scanCodeForKeycode(display, static_cast<KeyCode>(keycode), scanCode, extended))
                    continue;
                key = CharacterKey{0, kLevelModifiers[level], scanCode, extended};
                return true;
            }
        }
        return false;
    }

    bool screenSize(int& width, int& height, std::string& error) override {
        Display* display = connect(error);
        if (!display)
            return false;
        width = DisplayWidth(display, DefaultScreen(display));
        height = DisplayHeight(display, DefaultScreen(display));
        return true;
    }

    bool pointerPosition(int& x, int& y, std::string& error) override {
        Display* display = connect(error);
        if (!display)
            return false;
        Window root = None;
        Window child = None;
        int windowX = 0;
        int windowY = 0;
        unsigned mask = 0;
        if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX,
                           &windowY, &mask)) {
            error = "the pointer is on another screen";
            return false;
        }
        return true;
    }

    bool moveTo(int x, int y, std::string& error) override {
        Display* display = connect(error);
        if (!display)
            return false;
        X11ErrorTrap trap(display);
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        return succeeded(trap, error);
    }

    bool button(int button, bool down, std::string& error) override {
        Display* display = connect(error);
        if (!display)
            return false;
        X11ErrorTrap trap(display);
        XTestFakeButtonEvent(display, xButton(button), down ? True : False, CurrentTime);
        return succeeded(trap, error);
    }

    bool wheel(int notches, bool vertical, std::string& error) override {
        Display* display = connect(error);
        if (!display)
            return false;
        X11ErrorTrap trap(display);
        const unsigned wheel = wheelButton(notches, vertical);
        for (int notch = 0; notch < std::abs(notches); ++notch) {
            XTestFakeButtonEvent(display, wheel, True, CurrentTime);
            XTestFakeButtonEvent(display, wheel, False, CurrentTime);
        }
        return succeeded(trap, error);
    }

    bool findWindow(const std::string& path, WindowGeometry& geometry) override {
        std::string error;
        Display* display = connect(error);
        if (!display)
            return false;
        const Window window = findWindowByPath(display, path);
        return window != None && geometryOf(display, window, geometry);
    }

    bool windowAt(int x, int y, bool withText, std::string* path,
                  WindowGeometry& geometry) override {
        std::string error;
        Display* display = connect(error);
        if (!display)
            return false;
        const Window window = windowAtPoint(display, x, y);
        if (window == None)
            return false;
        if (path) {
            *path = pathOfWindow(display, window, withText);
            if (path->empty())
                return false;
        }
        return geometryOf(display, window, geometry);
    }

    bool sendKey(const std::string& path, uint16_t virtualKey, uint16_t scanCode, bool extended,
                 bool release, uint32_t modifiers, std::string& error) override {
        Display* display = connect(error);
        if (!display)
            return false;
        const Window window = target(display, path, error);
        if (window == None)
            return false;
        const KeyCode keycode = keycodeForKey(display, virtualKey, scanCode, extended);
        if (keycode == 0) {
            error = "the X server has no key for virtual key " + std::to_string(virtualKey);
            return false;
        }
        XEvent event{};
        XKeyEvent& key = event.xkey;
        key.type = release ? KeyRelease : KeyPress;
        fillPointerEvent(display, key.root, key.subwindow, key.time, key.same_screen);
        key.x = key.y = key.x_root = key.y_root = 1;
        key.state = stateForModifiers(modifiers);
        key.keycode = keycode;
        key.window = window;
        key.display = display;
        return sendEvent(display, window, event, release ? KeyReleaseMask : KeyPressMask, error);
    }

    bool sendMotion(const std::string& path, int x, int y, std::string& error) override {
        Display* display = connect(error);
        if (!display)
            return false;
        const Window window = target(display, path, error);
        if (window == None)
            return false;
        XEvent event{};
        XMotionEvent& motion = event.xmotion;
        motion.type = MotionNotify;
        fillPointerEvent(display, motion.root, motion.subwindow, motion.time, motion.same_screen);
        motion.window = window;
        motion.display = display;
        motion.x = x;
        motion.y = y;
        return sendEvent(display, window, event, PointerMotionMask, error);
    }

    bool sendButton(const std::string& path, int button, bool down, int x, int y, bool raise,
                    std::string& error) override {
        Display* display = connect(error);
        if (!display)
            return false;
        const Window window = target(display, path, error);
        if (window == None)
            return false;
        if (raise)
            XMapRaised(display, window);
        return sendButtonEvent(display, window, xButton(button), down, x, y, error);
    }

    bool sendWheel(const std::string& path, int notches, bool vertical, int x, int y,
                   std::string& error) override {
        Display* display = connect(error);
        if (!display)
            return false;
        const Window window = target(display, path, error);
        if (window == None)
            return false;
        const unsigned wheel = wheelButton(notches, vertical);
        for (int notch = 0; notch < std::abs(notches); ++notch) {
            if (!sendButtonEvent(display, window, wheel, true, x, y, error) ||
                !sendButtonEvent(display, window, wheel, false, x, y, error))
                return false;
        }
        return true;
    }

private:
    static Display* connect(std::string& error) {
        noteWayland();
        return threadDisplay(error);
    }

    // The window's rectangle on the screen.
    static bool geometryOf(Display* display, Window window, WindowGeometry& geometry) {
        X11ErrorTrap trap(display);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            return false;
        Window child = None;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &geometry.x,
                              &geometry.y, &child);
        geometry.width = attributes.width;
        geometry.height = attributes.height;
        return !trap.failed();
    }

    static bool succeeded(X11ErrorTrap& trap, std::string& error) {
        if (!trap.failed())
            return true;
        error = "the X server refused the event";
        return false;
    }

    static Window target(Display* display, const std::string& path, std::string& error) {
        const Window window = findWindowByPath(display, path);
        if (window == None)
            error = "no window " + path;
        return window;
    }

    static void fillPointerEvent(Display* display, Window& root, Window& subwindow, Time& time,
                                 Bool& sameScreen) {
        root = DefaultRootWindow(display);
        subwindow = None;
        time = CurrentTime;
        sameScreen = True;
    }

    static bool sendButtonEvent(Display* display, Window window, unsigned button, bool down, int x,
                                int y, std::string& error) {
        XEvent event{};
        XButtonEvent& press = event.xbutton;
        press.type = down ? ButtonPress : ButtonRelease;
        fillPointerEvent(display, press.root, press.subwindow, press.time, press.same_screen);
        press.window = window;
        press.display = display;
        press.button = button;
        press.x = x;
        press.y = y;
        return sendEvent(display, window, event, down ? ButtonPressMask : ButtonReleaseMask, error);
    }

    static bool sendEvent(Display* display, Window window, XEvent& event, long mask,
                          std::string& error) {
        X11ErrorTrap trap(display);
        const Status sent = XSendEvent(display, window, True, mask, &event);
        if (trap.failed() || sent == 0) {
            error = "the window refused the event";
            return false;
        }
        return true;
    }
};

} // namespace

DesktopInput& systemDesktopInput() {
    static X11DesktopInput backend;
    static X11InputCapture capture;
    static X11WindowOverlay overlay;
    static DesktopInput services{&backend, &backend, &backend, &backend, &capture, &overlay};
    return services;
}

} // namespace Platform
