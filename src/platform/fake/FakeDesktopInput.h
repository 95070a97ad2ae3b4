#pragma once

#include "platform/DesktopInput.h"
#include "platform/GlobalInputCapture.h"
#include "platform/KeyInjector.h"
#include "platform/KeyboardLayout.h"
#include "platform/MouseInjector.h"
#include "platform/WindowMessenger.h"
#include "platform/WindowOverlay.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

// Records every injected event as one line of text ("key 16 down", "window Edit key 65 up",
// "move 100 200", "button 0 down", "wheel 2 vertical", "overlay 10 20 300 200", "overlay hidden")
// on a 1920 x 1080 screen with a US keyboard layout. Windows exist once added; the window at a
// point is the smallest one that holds it, its path as added. The capture delivers what typeKey(),
// movePointer() and pressButton() are given. Thread-safe.
class FakeDesktopInput final : public KeyInjector,
                               public KeyboardLayout,
                               public MouseInjector,
                               public WindowMessenger,
                               public GlobalInputCapture,
                               public WindowOverlay {
public:
    FakeDesktopInput();

    DesktopInput& services() { return services_; }
    std::vector<std::string> events() const;
    void clearEvents();
    void addWindow(const std::string& path, const WindowGeometry& geometry);
    void setFailing(bool fail);
    // Hands a key to the capture's receiver on the calling thread, when keys are watched.
    void typeKey(const CapturedKey& key);
    // Hands a pointer move or a button to the capture's receiver, when the mouse is watched.
    void movePointer(int x, int y);
    void pressButton(bool pressed, int button, int x, int y);
    bool capturing(int kind) const;
    void setCaptureFailing(bool fail);

    bool sendKey(uint16_t virtualKey, uint16_t scanCode, bool extended, bool release,
                 std::string& error) override;
    bool keyForCharacter(char32_t character, CharacterKey& key) override;
    bool screenSize(int& width, int& height, std::string& error) override;
    bool pointerPosition(int& x, int& y, std::string& error) override;
    bool moveTo(int x, int y, std::string& error) override;
    bool button(int button, bool down, std::string& error) override;
    bool wheel(int notches, bool vertical, std::string& error) override;
    bool findWindow(const std::string& path, WindowGeometry& geometry) override;
    bool windowAt(int x, int y, bool withText, std::string* path,
                  WindowGeometry& geometry) override;
    bool sendKey(const std::string& path, uint16_t virtualKey, uint16_t scanCode, bool extended,
                 bool release, uint32_t modifiers, std::string& error) override;
    bool sendMotion(const std::string& path, int x, int y, std::string& error) override;
    bool sendButton(const std::string& path, int button, bool down, int x, int y, bool raise,
                    std::string& error) override;
    bool sendWheel(const std::string& path, int notches, bool vertical, int x, int y,
                   std::string& error) override;

    bool start(int kind, Receiver* receiver, std::string& error) override;
    void stop(int kind) override;

    bool show(int x, int y, int width, int height, std::string& error) override;
    void hide() override;

private:
    bool record(const std::string& line, std::string& error);
    Receiver* mouseReceiver();

    DesktopInput services_;
    mutable std::mutex lock_;
    std::vector<std::string> events_;
    std::map<std::string, WindowGeometry> windows_;
    int x_ = 0;
    int y_ = 0;
    bool fail_ = false;
    Receiver* receiver_ = nullptr;
    bool watching_[3] = {false, false, false};
    bool captureFails_ = false;
};

} // namespace Platform
