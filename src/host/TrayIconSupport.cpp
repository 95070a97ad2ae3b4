/*
 * Shows and hides the tray icon through Platform::Tray and turns the tray's clicks into GUI event
 * records of type kTray on the event queue. setVisible builds the menu: the application name as a
 * greyed first entry, a separator, then Show and Exit. It also cuts the tip to the tray's limit,
 * and isVisible follows the tray's own state. Balloon text has its br tags turned into line feeds
 * before it is cut to whole UTF-8 characters.
 */
#include "host/TrayIconSupport.h"

#include "foundation/ErrorMessages.h"
#include "host/TMBEventQueue.h"

#include <utility>

namespace Tr {

namespace {

constexpr int kShow = 1;
constexpr int kExit = 2;

// "<br>" and "<br/>", lower case only, become line feeds.
std::string withLineFeeds(const std::string& text) {
    std::string result;
    for (size_t position = 0; position < text.size();) {
        // compare looks at no more than the tag's length from position, so a shorter tail simply
        // fails to match; "<br/>" never matches "<br>" because its fourth byte is '/'.
        if (text.compare(position, 4, "<br>") == 0) {
            result += '\n';
            position += 4;
        } else if (text.compare(position, 5, "<br/>") == 0) {
            result += '\n';
            position += 5;
        } else {
            result += text[position++];
        }
    }
    return result;
}

} // namespace

TrayIconSupport::TrayIconSupport(Platform::Tray& tray, TMBEventQueue& queue,
                                 Vorn::VString applicationName, Log log)
    : tray_(tray), queue_(queue), applicationName_(std::move(applicationName)),
      log_(std::move(log)) {}

TrayIconSupport::~TrayIconSupport() {
    if (shown_)
        tray_.hide();
}

std::string TrayIconSupport::cutToCharacters(const std::string& text, int count) {
    size_t end = 0;
    for (int characters = 0; end < text.size(); ++end) {
        // A byte starts a character unless it is 10xxxxxx, and the loop stops at the start of
        // character count + 1. Example: "aéb" cut to 2 keeps "aé" (three bytes), and a count of 0
        // gives an empty string.
        const bool starts = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
        if (starts && characters++ == count)
            break;
    }
    return text.substr(0, end);
}

bool TrayIconSupport::setVisible(bool show) {
    if (!show) {
        if (shown_)
            tray_.hide();
        shown_ = false;
        return true;
    }
    if (!tray_.available()) {
        // Only the first failed attempt writes the log line; later ones return false quietly.
        if (!toldUnavailable_)
            log_("No tray icon: the desktop has no notification area for it.");
        toldUnavailable_ = true;
        return false;
    }
    const std::string name = applicationName_.c_str();
    const std::vector<Platform::Tray::MenuItem> menu = {
        {name, 0, true}, {"-", 0, false}, {"Show", kShow, false}, {"Exit", kExit, false}};
    std::string error;
    shown_ = tray_.show(cutToCharacters(name, Platform::Tray::kMaxTip), menu, this, error);
    if (!shown_)
        Vorn::report(Vorn::kReportError, "Error showing tray icon.");
    return shown_;
}

bool TrayIconSupport::isVisible() {
    // Once the tray reports the icon gone, shown_ stays false until setVisible(true) shows it
    // again, so the destructor does not hide it.
    shown_ = shown_ && tray_.visible();
    return shown_;
}

void TrayIconSupport::displayBalloon(const Vorn::VString& text) {
    tray_.showBalloon(
        cutToCharacters(applicationName_.c_str(), Platform::Tray::kMaxBalloonTitle),
        cutToCharacters(withLineFeeds(text.c_str()), Platform::Tray::kMaxBalloonText));
}

void TrayIconSupport::post(int value) {
    // A double click posts the same value 1 as the Show entry.
    if (queue_.isEventTypeEnabled(TMBEventQueue::kTray))
        queue_.post(TMBEventQueue::kTray, value, 0, 0, 0);
}

void TrayIconSupport::doubleClicked() {
    post(kShow);
}

void TrayIconSupport::menuChosen(int id) {
    post(id);
}

void TrayIconSupport::balloonClicked() {
    tray_.clearBalloon();
}

} // namespace Tr
