#pragma once

#include <string>
#include <vector>

namespace Platform {

// The program's icon in the desktop's notification area, with its menu and balloon messages.
//
// Threads: calls from one thread at a time; the Listener is called on a thread of the backend.
class Tray {
public:
    // The longest texts the notification area shows, in characters: callers cut longer ones.
    static constexpr int kMaxTip = 127;
    static constexpr int kMaxBalloonTitle = 63;
    static constexpr int kMaxBalloonText = 255;

    // A menu entry; the text "-" makes a separator.
    struct MenuItem {
        std::string text;
        int id = 0;
        bool greyed = false;
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void doubleClicked() = 0;
        // A menu entry with a non-zero id was chosen.
        virtual void menuChosen(int id) = 0;
        virtual void balloonClicked() = 0;
    };

    virtual ~Tray() = default;
    // False when the desktop has no notification area the icon could go to.
    virtual bool available() = 0;
    // Shows the icon with its tip and menu (or changes them when it is shown). False, with the
    // reason in error, when it cannot be shown.
    virtual bool show(const std::string& tip, const std::vector<MenuItem>& menu, Listener* listener,
                      std::string& error) = 0;
    virtual void hide() = 0;
    // Whether the icon is still shown, asked of the desktop afresh.
    virtual bool visible() = 0;
    virtual void showBalloon(const std::string& title, const std::string& text) = 0;
    virtual void clearBalloon() = 0;
};

// The desktop's notification area, one per process.
Tray& systemTray();

} // namespace Platform
