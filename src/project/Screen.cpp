/*
 * Keeps a screen's owned controls in a vector whose positions are their indexes: every change that
 * adds, removes or moves a control renumbers the controls it shifts and, when asked, fires a
 * change event. Events go first to the screen's own listeners, then to the manager's, which are
 * skipped while the manager reports it is updating. Ids come from a process-wide atomic counter,
 * so two screens never share one even when made on different threads.
 */
#include "project/Screen.h"

#include "foundation/XmlElement.h"
#include "project/ScreenControl.h"
#include "project/ScreenListeners.h"
#include "project/ScreenManager.h"
#include "project/ScreenParams.h"

#include <algorithm>
#include <atomic>

namespace Tr {

using Vorn::VString;

namespace {

std::atomic<int> lastScreenId{0};

} // namespace

Screen::Screen(ScreenManager* manager) : manager_(manager), id_(++lastScreenId) {}

Screen::~Screen() = default;

template <class Call> void Screen::notifyScreenListeners(Call call) {
    notifyFromLast(listeners_, call);
    if (manager_ && !manager_->isUpdating())
        notifyFromLast(manager_->screenListeners(), call);
}

void Screen::fireChangeEvent() {
    notifyScreenListeners([this](ScreenListener& l) { l.screenChanged(this); });
}

bool Screen::fromXML(const Vorn::XmlElement& element, Vorn::ErrorMessageCallback* errors) {
    // Old controls are dropped before reading; a control whose fromXML fails is discarded, not
    // appended.
    controls_.clear();
    name_ = stripScreenText(element.attribute("Name"));
    backgroundImage_ = stripScreenText(element.attribute("BackgroundImage"));
    for (const Vorn::XmlElement* child = element.child("ScreenControl"); child;
         child = child->nextSibling("ScreenControl")) {
        auto control = std::make_unique<ScreenControl>(this);
        // The control gets the index it will take before it reads; append sets it again.
        control->setIndex(controlCount());
        if (control->fromXML(*child, errors))
            append(std::move(control), false);
    }
    notifyScreenListeners([this](ScreenListener& l) { l.screenReloaded(this); });
    fireChangeEvent();
    // Always true: a control that cannot be read only shortens the list.
    return true;
}

bool Screen::toXML(Vorn::XmlElement& parent) const {
    auto element = std::make_unique<Vorn::XmlElement>("Screen");
    element->setAttribute("Name", name_);
    if (!backgroundImage_.isEmpty())
        element->setAttribute("BackgroundImage", backgroundImage_);
    for (const auto& control : controls_)
        control->toXML(*element);
    parent.appendChild(std::move(element));
    return true;
}

std::unique_ptr<ScreenControl> Screen::createControl(int type) {
    auto control = std::make_unique<ScreenControl>(this);
    control->setType(type);
    return control;
}

ScreenControl* Screen::append(std::unique_ptr<ScreenControl> control, bool notify) {
    controls_.push_back(std::move(control));
    ScreenControl* added = controls_.back().get();
    added->setIndex(controlCount() - 1);
    if (notify)
        fireChangeEvent();
    return added;
}

ScreenControl* Screen::addControl(int type, bool notify) {
    return append(createControl(type), notify);
}

ScreenControl* Screen::addControlFromXMLString(const VString& text, bool notify,
                                               Vorn::ErrorMessageCallback* errors) {
    auto control = std::make_unique<ScreenControl>(this);
    if (!control->fromXMLString(text, errors))
        return nullptr;
    return append(std::move(control), notify);
}

ScreenControl* Screen::duplicateControl(int index, bool notify) {
    const ScreenControl* source = getControl(index);
    if (!source)
        return nullptr;
    auto copy = createControl(source->type());
    copy->copyFrom(*source);
    return append(std::move(copy), notify);
}

ScreenControl* Screen::getControl(int index) const {
    return index >= 0 && index < controlCount() ? controls_[index].get() : nullptr;
}

bool Screen::removeControl(int index, bool notify) {
    if (!getControl(index))
        return false;
    controls_.erase(controls_.begin() + index);
    // Controls after the removed one move down one place; removing the last control renumbers
    // nothing, since first then exceeds last.
    renumber(index, controlCount() - 1);
    if (notify)
        fireChangeEvent();
    return true;
}

bool Screen::moveControl(int from, int to, bool notify) {
    if (from == to)
        return true;
    // Both positions must be existing ones, so to cannot be one past the end.
    if (!getControl(from) || !getControl(to))
        return false;
    std::unique_ptr<ScreenControl> moved = std::move(controls_[from]);
    controls_.erase(controls_.begin() + from);
    // With A, B, C moving 0 to 2: erase leaves B, C, insert at 2 gives B, C, A, and positions 0 to
    // 2 are renumbered.
    controls_.insert(controls_.begin() + to, std::move(moved));
    renumber(std::min(from, to), std::max(from, to));
    if (notify)
        fireChangeEvent();
    return true;
}

void Screen::renumber(int first, int last) {
    for (int i = first; i <= last; ++i)
        controls_[i]->setIndex(i);
}

void Screen::setBackgroundImage(const VString& name, bool notify) {
    const VString image = stripScreenText(name);
    // Compared after stripping, so a name that differs only in surrounding blanks changes nothing
    // and fires nothing.
    if (image == backgroundImage_)
        return;
    backgroundImage_ = image;
    if (notify)
        fireChangeEvent();
}

void Screen::addListener(ScreenListener* listener) {
    addListenerOnce(listeners_, listener);
}

void Screen::removeListener(ScreenListener* listener) {
    Tr::removeListener(listeners_, listener);
}

} // namespace Tr
