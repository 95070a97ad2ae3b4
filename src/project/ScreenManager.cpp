/*
 * Keeps an owned list of screens and brackets bulk changes in a counted update. beginUpdate and
 * endUpdate nest, and only the outermost pair reaches the update listeners. clear and fromXML each
 * run inside such a bracket, so a whole replacement is heard as one begin and one end. Screens
 * hold a back pointer to the manager and are owned by unique_ptr, so erasing them deletes them.
 */
#include "project/ScreenManager.h"

#include "foundation/XmlElement.h"
#include "project/Screen.h"
#include "project/ScreenListeners.h"

namespace Tr {

ScreenManager::~ScreenManager() {
    clear();
}

void ScreenManager::beginUpdate() {
    // Post-increment: only the step from 0 to 1 notifies. fromXML followed by its inner clear goes
    // 0→1→2, and only the first call is heard.
    if (updateDepth_++ == 0)
        notifyFromLast(updateListeners_,
                       [this](ScreenManagerUpdateListener& l) { l.beginUpdate(this); });
}

void ScreenManager::endUpdate() {
    // Pre-decrement: notifies only when the count returns to 0, so each call must pair with an
    // earlier beginUpdate.
    if (--updateDepth_ == 0)
        notifyFromLast(updateListeners_,
                       [this](ScreenManagerUpdateListener& l) { l.endUpdate(this); });
}

void ScreenManager::clear() {
    beginUpdate();
    screens_.clear();
    endUpdate();
}

bool ScreenManager::fromXML(const Vorn::XmlElement& element, Vorn::ErrorMessageCallback* errors) {
    beginUpdate();
    clear();
    for (const Vorn::XmlElement* child = element.child("Screen"); child;
         child = child->nextSibling("Screen")) {
        auto screen = std::make_unique<Screen>(this);
        // A screen whose fromXML fails is destroyed by its unique_ptr at the end of the iteration.
        // The method still returns true.
        if (screen->fromXML(*child, errors))
            screens_.push_back(std::move(screen));
    }
    endUpdate();
    return true;
}

bool ScreenManager::toXML(Vorn::XmlElement& parent) const {
    auto element = std::make_unique<Vorn::XmlElement>("Screens");
    for (const auto& screen : screens_)
        screen->toXML(*element);
    parent.appendChild(std::move(element));
    return true;
}

Screen* ScreenManager::addScreen() {
    screens_.push_back(std::make_unique<Screen>(this));
    return screens_.back().get();
}

Screen* ScreenManager::getScreen(int index) const {
    // Any index outside 0 to screenCount()-1 gives null; an empty manager gives null for every
    // index.
    return index >= 0 && index < screenCount() ? screens_[index].get() : nullptr;
}

void ScreenManager::addUpdateListener(ScreenManagerUpdateListener* listener) {
    addListenerOnce(updateListeners_, listener);
}

void ScreenManager::removeUpdateListener(ScreenManagerUpdateListener* listener) {
    removeListener(updateListeners_, listener);
}

void ScreenManager::addScreenListener(ScreenListener* listener) {
    addListenerOnce(screenListeners_, listener);
}

void ScreenManager::removeScreenListener(ScreenListener* listener) {
    removeListener(screenListeners_, listener);
}

void ScreenManager::addControlListener(ScreenManagerControlListener* listener) {
    addListenerOnce(controlListeners_, listener);
}

void ScreenManager::removeControlListener(ScreenManagerControlListener* listener) {
    removeListener(controlListeners_, listener);
}

} // namespace Tr
