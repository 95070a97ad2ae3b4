#pragma once

#include "foundation/VString.h"
#include "platform/Tray.h"

#include <functional>
#include <string>

namespace Tr {

class TMBEventQueue;

// The program's tray icon: the application's name as its tip, a menu of the name (greyed),
// "Show" (1) and "Exit" (2). A double click and "Show" post GUI event 26 with value1 1, "Exit"
// with value1 2, while the type is enabled. Where the desktop has no notification area the icon
// is never shown, and the first attempt writes one line through the log function.
//
// Threads: the host thread; the tray's listener calls come from the tray's thread and only post.
class TrayIconSupport : private Platform::Tray::Listener {
public:
    using Log = std::function<void(const std::string& line)>;

    TrayIconSupport(Platform::Tray& tray, TMBEventQueue& queue, Vorn::VString applicationName,
                    Log log);
    ~TrayIconSupport() override;
    TrayIconSupport(const TrayIconSupport&) = delete;
    TrayIconSupport& operator=(const TrayIconSupport&) = delete;

    // Shows or hides the icon; true when it is shown (hidden) afterwards as asked. A failure to
    // show where a notification area exists is reported as an error.
    bool setVisible(bool show);
    // Whether the desktop still shows the icon.
    bool isVisible();
    // The text as a balloon titled with the application's name: "<br>" and "<br/>" become line
    // feeds; title and text are cut to what the notification area shows.
    void displayBalloon(const Vorn::VString& text);

    // The first count characters of UTF-8 text.
    static std::string cutToCharacters(const std::string& text, int count);

private:
    void doubleClicked() override;
    void menuChosen(int id) override;
    void balloonClicked() override;
    void post(int value);

    Platform::Tray& tray_;
    TMBEventQueue& queue_;
    const Vorn::VString applicationName_;
    const Log log_;
    bool shown_ = false;
    bool toldUnavailable_ = false;
};

} // namespace Tr
