/*
 * Stands in for a tray icon: each call is appended to a text log under one mutex, and the object
 * tracks visibility and the shown listener. Clicks driven by a test fetch the listener under the
 * lock and call it after the lock is released, so a listener may call back into the tray.
 */
#include "platform/fake/FakeTray.h"

namespace Platform {

std::vector<std::string> FakeTray::calls() const {
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
}

void FakeTray::setAvailable(bool available) {
    std::lock_guard<std::mutex> hold(lock_);
    available_ = available;
}

void FakeTray::setFailing(bool failing) {
    std::lock_guard<std::mutex> hold(lock_);
    failing_ = failing;
}

void FakeTray::record(const std::string& line) {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back(line);
}

// Null while hidden, so clicks after hide() or before show() reach no listener.
Tray::Listener* FakeTray::shownListener() {
    std::lock_guard<std::mutex> hold(lock_);
    return visible_ ? listener_ : nullptr;
}

void FakeTray::doubleClick() {
    if (Listener* listener = shownListener())
        listener->doubleClicked();
}

void FakeTray::choose(int id) {
    if (Listener* listener = shownListener())
        listener->menuChosen(id);
}

void FakeTray::clickBalloon() {
    if (Listener* listener = shownListener())
        listener->balloonClicked();
}

bool FakeTray::available() {
    std::lock_guard<std::mutex> hold(lock_);
    return available_;
}

bool FakeTray::show(const std::string& tip, const std::vector<MenuItem>& menu, Listener* listener,
                    std::string& error) {
    std::string line = "menu";
    for (const MenuItem& item : menu)
        line += " " + item.text + "/" + std::to_string(item.id) + (item.greyed ? "/greyed" : "");
    std::lock_guard<std::mutex> hold(lock_);
    // A refused show logs nothing and leaves the earlier listener and visibility unchanged.
    if (!available_ || failing_) {
        error = "no notification area";
        return false;
    }
    calls_.push_back("show " + tip);
    calls_.push_back(line);
    listener_ = listener;
    visible_ = true;
    return true;
}

void FakeTray::hide() {
    record("hide");
    std::lock_guard<std::mutex> hold(lock_);
    visible_ = false;
}

bool FakeTray::visible() {
    std::lock_guard<std::mutex> hold(lock_);
    return visible_;
}

void FakeTray::showBalloon(const std::string& title, const std::string& text) {
    record("balloon " + title + ": " + text);
}

void FakeTray::clearBalloon() {
    record("clear balloon");
}

} // namespace Platform
