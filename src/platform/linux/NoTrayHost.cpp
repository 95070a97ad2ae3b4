#include "platform/Tray.h"

namespace Platform {

namespace {

// The desktops this runs on offer no notification area the engine can reach and be tested
// with (an X server alone has none), so the icon is never shown: the front end shows its own.
class NoTrayHost final : public Tray {
public:
    bool available() override { return false; }
    bool show(const std::string&, const std::vector<MenuItem>&, Listener*,
              std::string& error) override {
        error = "the desktop has no notification area for the engine's icon";
        return false;
    }
    void hide() override {}
    bool visible() override { return false; }
    void showBalloon(const std::string&, const std::string&) override {}
    void clearBalloon() override {}
};

} // namespace

Tray& systemTray() {
    static NoTrayHost tray;
    return tray;
}

} // namespace Platform
