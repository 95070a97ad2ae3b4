#include "actions/TKeySequence.h"

#include "actions/KeySimManager.h"
#include "actions/TextKeyManager.h"
#include "engine/ActionFields.h"
#include "foundation/VException.h"
#include "foundation/XmlElement.h"

namespace Tr {

using Vorn::VString;

namespace {

constexpr const char* kInvalid = "The string is not a valid key sequence";
constexpr int kHeaderLength = 8;
constexpr int kEventLength = 3;
constexpr const char* kTargetWindowElement = "WindowsTargetWindow";

} // namespace

TKeySequence::TKeySequence(const TKeySequence& other)
    : events_(other.events_), targetWindow_(other.targetWindow_) {}

TKeySequence& TKeySequence::operator=(const TKeySequence& other) {
    if (this != &other) {
        targetWindow_ = other.targetWindow_;
        events_ = other.events_;
        changed();
    }
    return *this;
}

void TKeySequence::changed() {
    if (listener_)
        listener_->sequenceChanged(*this);
}

VString TKeySequence::toString() const {
    VString text = VString::format("%s%04X", kTag, static_cast<unsigned>(events_.size()));
    for (const TKeyEvent& event : events_)
        text += VString::format("%03X", event.code());
    return text;
}

VString TKeySequence::toLegacyString() const {
    VString text = kLegacyTag;
    for (const TKeyEvent& event : events_)
        text += VString::format("%03X", event.code());
    return text;
}

int TKeySequence::fromString(const VString& text) {
    std::vector<TKeyEvent> events;
    int consumed = 0;
    if (text.startsWith(kLegacyTag)) {
        for (int position = 4; position + kEventLength <= text.length(); position += kEventLength)
            events.push_back(TKeyEvent::fromCode(text, position));
        consumed = text.length();
    } else {
        if (text.length() < kHeaderLength || !text.startsWith(kTag))
            throw Vorn::VException(kInvalid);
        const int count = readHexDigits(text, 4, 4);
        const int events_count = count < 0 ? 0 : count;
        consumed = kHeaderLength + kEventLength * events_count;
        if (text.length() < consumed)
            throw Vorn::VException(kInvalid);
        for (int index = 0; index < events_count; ++index)
            events.push_back(TKeyEvent::fromCode(text, kHeaderLength + kEventLength * index));
    }
    events_ = std::move(events);
    changed();
    return consumed;
}

VString TKeySequence::describe(bool firstOnly) const {
    if (firstOnly) // a single key, whichever its direction
        return events_.empty() ? VString() : events_.front().description();
    VString text;
    int depth = 0;
    const TKeyEvent* previous = nullptr;
    for (const TKeyEvent& event : events_) {
        const bool down = !event.isRelease();
        if (previous && down) {
            if (previous->isCharacter()) {
                text += " ";
            } else if (!previous->isRelease() && !previous->sameKey(event)) {
                text += "(";
                ++depth;
            } else if (previous->isRelease()) {
                if (!event.isCharacter() || !text.view().ends_with(')'))
                    text += " ";
            }
        }
        if (down) {
            text += event.description();
        } else {
            const bool ownDown = previous && !previous->isRelease() && previous->sameKey(event);
            if (!ownDown && depth > 0) {
                text += ")";
                --depth;
            }
        }
        previous = &event;
    }
    for (; depth > 0; --depth)
        text += ")";
    return text;
}

bool TKeySequence::send() const {
    KeySimManager& keys = KeySimManager::instance();
    std::vector<bool> stillDown(events_.size(), false);
    bool ok = true;
    for (size_t index = 0; index < events_.size(); ++index) {
        const TKeyEvent& event = events_[index];
        if (event.kind() == TKeyEvent::kTypedCharacter) {
            const TextKeyEntry entry = TextKeyManager::instance().entryFor(event.character());
            if (entry.virtualKey == 0)
                continue; // the layout cannot type it
            uint32_t pressed = 0;
            ok = keys.pressModifiers(entry.modifiers(), pressed, false, targetWindow_) && ok;
            const TKeyEvent key(entry.virtualKey, 0, false, false, TKeyEvent::kByVirtualKey);
            ok = keys.sendKey(key, false, targetWindow_) && ok;
            ok = keys.sendKey(key, true, targetWindow_) && ok;
            uint32_t released = 0;
            ok = keys.pressModifiers(pressed, released, true, targetWindow_) && ok;
            continue;
        }
        ok = keys.sendKey(event, event.isRelease(), targetWindow_) && ok;
        if (!event.isRelease()) {
            stillDown[index] = true;
            continue;
        }
        for (size_t earlier = index; earlier-- > 0;) {
            if (stillDown[earlier] && events_[earlier].sameKey(event)) {
                stillDown[earlier] = false;
                break;
            }
        }
    }
    for (size_t index = events_.size(); index-- > 0;) {
        if (stillDown[index])
            ok = keys.sendKey(events_[index], true, targetWindow_) && ok;
    }
    return ok;
}

void TKeySequence::writeElement(Vorn::XmlElement& element) const {
    for (const TKeyEvent& event : events_) {
        auto key = std::make_unique<Vorn::XmlElement>("Key");
        if (event.writeElement(*key))
            element.appendChild(std::move(key));
    }
    if (!targetWindow_.isEmpty())
        element.addTextChild(kTargetWindowElement, targetWindow_);
}

void TKeySequence::readElement(const Vorn::XmlElement& element,
                               Vorn::ErrorMessageCallback* errors) {
    std::vector<TKeyEvent> events;
    for (const Vorn::XmlElement* key = element.child("Key"); key; key = key->nextSibling("Key")) {
        TKeyEvent event;
        if (event.readElement(*key, errors))
            events.push_back(event);
    }
    events_ = std::move(events);
    targetWindow_ = element.childText(kTargetWindowElement);
    changed();
}

void TKeySequence::clear() {
    events_.clear();
    targetWindow_ = VString();
    changed();
}

void TKeySequence::removeLast() {
    for (size_t index = events_.size(); index-- > 0;) {
        const TKeyEvent& event = events_[index];
        if (event.isRelease())
            continue;
        if (!event.isCharacter()) {
            for (size_t later = index + 1; later < events_.size(); ++later) {
                if (events_[later].isRelease() && events_[later].sameKey(event)) {
                    events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(later));
                    break;
                }
            }
        }
        events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(index));
        break;
    }
    changed();
}

void TKeySequence::append(const TKeyEvent& event) {
    events_.push_back(event);
    changed();
}

void TKeySequence::keepFirstOnly() {
    if (events_.size() > 1)
        events_.resize(1);
}

} // namespace Tr
