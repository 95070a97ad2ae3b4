/*
 * Supplies a DesktopInput whose services all come from one object that can do nothing. Each action
 * sets the same reason in error and returns false; lookups that take no error text just return
 * false; stop and hide do nothing. systemDesktopInput builds that object and the DesktopInput
 * wrapping it on its first call and returns the same instance every time after.
 */
#include "platform/DesktopInput.h"
#include "platform/GlobalInputCapture.h"
#include "platform/KeyInjector.h"
#include "platform/KeyboardLayout.h"
#include "platform/MouseInjector.h"
#include "platform/WindowMessenger.h"
#include "platform/WindowOverlay.h"

namespace Platform {

namespace {

constexpr const char* kReason =
    "this build has no X11 support: keys and mouse can be neither sent nor captured";

// A build without X11: every service fails with the same reason.
class UnavailableDesktopInput final : public KeyInjector,
                                      public KeyboardLayout,
                                      public MouseInjector,
                                      public WindowMessenger,
                                      public GlobalInputCapture,
                                      public WindowOverlay {
public:
    bool sendKey(uint16_t, uint16_t, bool, bool, std::string& error) override {
        return fail(error);
    }
    // There is no error text here, so a plain false is the whole answer; the same holds for both
    // window lookups below.
    bool keyForCharacter(char32_t, CharacterKey&) override { return false; }
    bool screenSize(int&, int&, std::string& error) override { return fail(error); }
    bool pointerPosition(int&, int&, std::string& error) override { return fail(error); }
    bool moveTo(int, int, std::string& error) override { return fail(error); }
    bool button(int, bool, std::string& error) override { return fail(error); }
    bool wheel(int, bool, std::string& error) override { return fail(error); }
    bool findWindow(const std::string&, WindowGeometry&) override { return false; }
    bool windowAt(int, int, bool, std::string*, WindowGeometry&) override { return false; }
    bool sendKey(const std::string&, uint16_t, uint16_t, bool, bool, uint32_t,
                 std::string& error) override {
        return fail(error);
    }
    bool sendMotion(const std::string&, int, int, std::string& error) override {
        return fail(error);
    }
    bool sendButton(const std::string&, int, bool, int, int, bool, std::string& error) override {
        return fail(error);
    }
    bool sendWheel(const std::string&, int, bool, int, int, std::string& error) override {
        return fail(error);
    }

    bool start(int, Receiver*, std::string& error) override { return fail(error); }
    // Nothing to undo, since start never succeeds; hide likewise follows a show that always fails.
    void stop(int) override {}

    bool show(int, int, int, int, std::string& error) override { return fail(error); }
    void hide() override {}

private:
    // Setting error and returning false in one step keeps every override to a single line.
    static bool fail(std::string& error) {
        error = kReason;
        return false;
    }
};

} // namespace

DesktopInput& systemDesktopInput() {
    static UnavailableDesktopInput backend;
    // The same object fills all six service slots; function-local statics are built once, on the
    // first call.
    static DesktopInput services{&backend, &backend, &backend, &backend, &backend, &backend};
    return services;
}

} // namespace Platform
