#pragma once

#include "platform/Tray.h"

#include <mutex>
#include <string>
#include <vector>

namespace Platform {

// Records every call as a line ("show <tip>", "menu <text>/<id>[/greyed] ...", "hide", "balloon
// <title>: <text>", "clear balloon") and plays the user's part: doubleClick(), choose(id) and
// clickBalloon() call the listener of the shown icon. Available and working unless told.
class FakeTray final : public Tray {
public:
    std::vector<std::string> calls() const;
    void setAvailable(bool available);
    void setFailing(bool failing);
    void doubleClick();
    void choose(int id);
    void clickBalloon();

    bool available() override;
    bool show(const std::string& tip, const std::vector<MenuItem>& menu, Listener* listener,
              std::string& error) override;
    void hide() override;
    bool visible() override;
    void showBalloon(const std::string& title, const std::string& text) override;
    void clearBalloon() override;

private:
    void record(const std::string& line);
    Listener* shownListener();

    mutable std::mutex lock_;
    std::vector<std::string> calls_;
    Listener* listener_ = nullptr;
    bool available_ = true;
    bool failing_ = false;
    bool visible_ = false;
};

} // namespace Platform
