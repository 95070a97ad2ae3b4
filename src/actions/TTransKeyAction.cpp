#include "actions/TTransKeyAction.h"

#include "actions/KeySimManager.h"
#include "actions/KeyTable.h"
#include "actions/TextKeyManager.h"
#include "engine/ActionFields.h"
#include "engine/ActionTypes.h"
#include "engine/OfflineReport.h"
#include "engine/TActionRegistry.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "foundation/ErrorMessages.h"
#include "foundation/VException.h"
#include "foundation/XmlElement.h"

#include <algorithm>
#include <mutex>

namespace Tr {

using Vorn::VString;

namespace {

constexpr const char* kUndefinedType = "Undefined type of Key Action";
constexpr const char* kTypeNames[] = {"Text", "Physical", "DownOnly", "UpOnly"};
constexpr int kTagLength = 4;
constexpr int kShortHeader = 8;
constexpr int kRepeatHeader = 12;

std::atomic<bool> suppressKeyIn{false};
std::atomic<bool> suppressKeyOut{false};
std::atomic<bool> applicationActive{false};

bool outputSuppressed(const VString& targetWindow) {
    return suppressKeyOut.load(std::memory_order_relaxed) &&
           applicationActive.load(std::memory_order_relaxed) && targetWindow.isEmpty();
}

void reportError(Vorn::ErrorMessageCallback* errors, const VString& text) {
    if (errors)
        errors->message(Vorn::kLevelError, text);
}

int hexDigit(const VString& text, int position) {
    const int value = readHexDigits(text, position, 1);
    if (value < 0)
        throw Vorn::VException(kUndefinedType);
    return value;
}

bool isModifierEvent(const TKeyEvent& event) {
    return !event.isCharacter() && modifierBit(event.virtualKey()) != 0;
}

// A value of the "Repeat" element: false when it is missing or unusable.
bool readRepeatValue(const Vorn::XmlElement& repeat, const char* name, const char* variableText,
                     Vorn::ErrorMessageCallback* errors, int& value) {
    const Vorn::XmlElement* child = repeat.child(name);
    VarOrNumber number;
    if (!child || !getVarOrNumberAttribute(*child, number))
        return false;
    if (number.isVariable) {
        reportError(errors, variableText);
        return false;
    }
    value = number.value;
    return true;
}

} // namespace

TTransKeyAction::TTransKeyAction(bool incoming) : TTransAction(incoming) {}

TTransKeyAction::~TTransKeyAction() {
    if (repeatTimer_)
        Vorn::VTimerManager::stopTimersByName(repeatTimer_->getName());
}

void TTransKeyAction::setSuppressKeyInWhenActive(bool suppress) {
    suppressKeyIn.store(suppress, std::memory_order_relaxed);
}

void TTransKeyAction::setSuppressKeyOutWhenActive(bool suppress) {
    suppressKeyOut.store(suppress, std::memory_order_relaxed);
}

void TTransKeyAction::setApplicationActive(bool active) {
    applicationActive.store(active, std::memory_order_relaxed);
}

bool TTransKeyAction::setKeyType(int type) {
    if (type < kText || type > kUpOnly)
        return false;
    type_ = type;
    legacyForm_ = kNoLegacyForm;
    return true;
}

void TTransKeyAction::setRepeatEnabled(bool repeat) {
    repeat_ = repeat;
    legacyForm_ = kNoLegacyForm;
}

void TTransKeyAction::setRepeatDelay(int millis) {
    repeatDelay_ = std::clamp(millis, 0, kMaxRepeatDelay);
}

void TTransKeyAction::setRepeatSpeed(int charsPerSecond) {
    repeatSpeed_ = std::clamp(charsPerSecond, 1, kMaxRepeatSpeed);
}

void TTransKeyAction::setTargetWindow(const VString& name) {
    keys_.setTargetWindow(name);
    legacyForm_ = kNoLegacyForm;
}

bool TTransKeyAction::addTypedKey(const TKeyEvent& key) {
    legacyForm_ = kNoLegacyForm;
    if (!singleKey()) {
        keys_.append(key);
        return true;
    }
    if (key.isRelease())
        return false;
    const VString target = keys_.targetWindow();
    TKeyEvent single = key;
    single.setRelease(type_ == kUpOnly);
    keys_.clear();
    keys_.setTargetWindow(target);
    keys_.append(single);
    return true;
}

bool TTransKeyAction::defaultRepeat() const {
    return repeatDelay_ == kDefaultRepeatDelay && repeatSpeed_ == kDefaultRepeatSpeed;
}

VString TTransKeyAction::repeatTimerName() const {
    if (keys_.isEmpty())
        return "KeyRepeatTimer:0";
    const TKeyEvent& key = keys_.events().front();
    const unsigned code = key.virtualKey() != 0 && key.virtualKey() != kVirtualKeyByScan
                              ? key.virtualKey()
                              : key.scanCode();
    return VString::format("KeyRepeatTimer:%X", (code << 8) + (key.isExtended() ? 1u : 0u));
}

void TTransKeyAction::assign(const TTransAction& other) {
    const auto* key = dynamic_cast<const TTransKeyAction*>(&other);
    if (!key || key == this)
        return;
    stopRepeat();
    keys_ = key->keys_;
    type_ = key->type_;
    repeat_ = key->repeat_;
    repeatDelay_ = key->repeatDelay_;
    repeatSpeed_ = key->repeatSpeed_;
    legacyForm_ = key->legacyForm_;
    heldKeys_.clear();
    progress_ = 0;
    heldModifiers_ = 0;
}

VString TTransKeyAction::getDescription() const {
    const VString sequence = keys_.describe(singleKey());
    const char* keys = sequence.c_str();
    const char* injected = !isIncoming() && !targetWindow().isEmpty() ? " (injected)" : "";
    switch (type_) {
    case kText:
        return VString::format("Text: %s%s", keys, injected);
    case kPhysical:
        return VString::format("Physical Keys: %s%s", keys, injected);
    case kDownOnly:
        if (!repeat_)
            return VString::format("Key down: %s%s", keys, injected);
        if (defaultRepeat())
            return VString::format("Key down: %s%s [repeat active]", keys, injected);
        return VString::format("Key down: %s%s [repeat delay %dms, speed %d c/s]", keys, injected,
                               repeatDelay_, repeatSpeed_);
    default:
        return VString::format("Key up: %s%s", keys, injected);
    }
}

VString TTransKeyAction::toString() const {
    if (type_ == kText || !targetWindow().isEmpty())
        return elementFormToString(*this, kTagElement);
    if (legacyForm_ != kNoLegacyForm && type_ == kPhysical && !repeat_)
        return legacyForm_ == kLegacyKey ? keys_.toLegacyString() : keys_.toString();
    TKeySequence keys = keys_;
    if (singleKey())
        keys.keepFirstOnly();
    if (type_ != kDownOnly || !repeat_ || defaultRepeat())
        return VString::format("%s%X%X00", kTagShort, type_ - 1, repeat_ ? 1 : 0) + keys.toString();
    return VString::format("%s%X%X%02X%04X", kTagRepeat, type_ - 1, repeat_ ? 1 : 0,
                           std::clamp(repeatSpeed_, 1, kMaxRepeatSpeed),
                           std::clamp(repeatDelay_, 0, kMaxRepeatDelay)) +
           keys.toString();
}

int TTransKeyAction::fromString(const VString& text) {
    return fromStringReporting(text, nullptr);
}

int TTransKeyAction::fromStringReporting(const VString& text, Vorn::ErrorMessageCallback* errors) {
    const VString tag = text.substring(0, kTagLength);
    if (tag == kTagElement) {
        const int consumed = elementFormFromString(*this, text, kKindName, errors);
        if (consumed > 0)
            legacyForm_ = kNoLegacyForm;
        return consumed;
    }
    if (tag == TKeySequence::kTag || tag == TKeySequence::kLegacyTag) {
        const int consumed = keys_.fromString(text);
        stopRepeat();
        type_ = kPhysical;
        repeat_ = false;
        repeatDelay_ = kDefaultRepeatDelay;
        repeatSpeed_ = kDefaultRepeatSpeed;
        legacyForm_ = tag == TKeySequence::kTag ? kLegacySequence : kLegacyKey;
        return consumed;
    }
    const bool withRepeatValues = tag == kTagRepeat;
    if (!withRepeatValues && tag != kTagShort)
        throw Vorn::VException(kUndefinedType);
    const int header = withRepeatValues ? kRepeatHeader : kShortHeader;
    if (text.length() < header)
        throw Vorn::VException(kUndefinedType);
    const int typeDigit = hexDigit(text, 4);
    const int repeatDigit = hexDigit(text, 5);
    if (typeDigit > 2)
        throw Vorn::VException(kUndefinedType);
    int speed = kDefaultRepeatSpeed;
    int delay = kDefaultRepeatDelay;
    if (withRepeatValues) {
        speed = readHexDigits(text, 6, 2);
        delay = readHexDigits(text, 8, 4);
        if (speed <= 0 || delay < 0)
            throw Vorn::VException(kUndefinedType);
    }
    TKeySequence keys;
    const int consumed = keys.fromString(text.substring(header));
    stopRepeat();
    keys_ = keys;
    type_ = typeDigit + 1;
    repeat_ = repeatDigit != 0;
    setRepeatSpeed(speed);
    setRepeatDelay(delay);
    legacyForm_ = kNoLegacyForm;
    return header + consumed;
}

bool TTransKeyAction::writeElement(Vorn::XmlElement& element) const {
    element.setAttribute("Action", kKindName);
    element.addTextChild("Type", kTypeNames[type_]);
    if (type_ == kDownOnly && repeat_) {
        // "Repeat" alone means repeat with the default values.
        auto* repeat = element.appendChild(std::make_unique<Vorn::XmlElement>("Repeat"));
        if (!defaultRepeat()) {
            auto* delay = repeat->appendChild(std::make_unique<Vorn::XmlElement>("Delay"));
            setVarOrNumberAttribute(*delay, VarOrNumber::number(repeatDelay_));
            auto* speed = repeat->appendChild(std::make_unique<Vorn::XmlElement>("Speed"));
            setVarOrNumberAttribute(*speed, VarOrNumber::number(repeatSpeed_));
        }
    }
    TKeySequence keys = keys_;
    if (singleKey())
        keys.keepFirstOnly();
    keys.writeElement(*element.appendChild(std::make_unique<Vorn::XmlElement>("Keys")));
    return true;
}

bool TTransKeyAction::readElement(const Vorn::XmlElement& element,
                                  Vorn::ErrorMessageCallback* errors) {
    int type = kPhysical;
    if (element.child("Type")) {
        const VString name = element.childText("Type");
        type = -1;
        for (int index = kText; index <= kUpOnly; ++index) {
            if (name.equals(kTypeNames[index], true))
                type = index;
        }
        if (name.equals("Sequence", true))
            type = kPhysical;
        if (type < 0) {
            reportError(errors,
                        VString::format("Keystroke type note supported: '%s'", name.c_str()));
            return false;
        }
    }
    stopRepeat();
    type_ = type;
    repeat_ = false;
    repeatDelay_ = kDefaultRepeatDelay;
    repeatSpeed_ = kDefaultRepeatSpeed;
    if (const Vorn::XmlElement* repeat = element.child("Repeat")) {
        repeat_ = true;
        int delay = 0;
        if (readRepeatValue(*repeat, "Delay", "Variable for keystroke delay is not supported.",
                            errors, delay)) {
            if (delay < 0)
                reportError(errors, VString::format("Keystroke delay out of bounds: %d.", delay));
            else
                setRepeatDelay(delay);
        }
        int speed = 0;
        if (readRepeatValue(*repeat, "Speed", "Variable for keystroke speed is not supported.",
                            errors, speed)) {
            if (speed < 1)
                reportError(errors, VString::format("Keystroke speed out of bounds: %d.", speed));
            else
                setRepeatSpeed(speed);
        }
    }
    TKeySequence keys;
    if (const Vorn::XmlElement* keyList = element.child("Keys"))
        keys.readElement(*keyList, errors);
    keys_ = keys;
    return true;
}

bool TTransKeyAction::onlyReleasesRemain() const {
    const auto& events = keys_.events();
    for (size_t index = progress_; index < events.size(); ++index) {
        if (!events[index].isRelease())
            return false;
    }
    return true;
}

bool TTransKeyAction::physicalDown(const TKeyEvent& key, bool retry) {
    const auto& events = keys_.events();
    const auto isHeld = [this](const TKeyEvent& event) {
        return std::any_of(heldKeys_.begin(), heldKeys_.end(),
                           [&event](const TKeyEvent& held) { return held.sameKey(event); });
    };
    // Still meant to be held at position: pressed before it and not released since.
    const auto stillMeantHeld = [&events](size_t pressed, size_t position) {
        for (size_t later = pressed + 1; later < position; ++later) {
            if (events[later].isRelease() && events[later].sameKey(events[pressed]))
                return false;
        }
        return true;
    };
    size_t next = progress_;
    while (next < events.size() && events[next].isRelease())
        ++next;
    if (next < events.size() && events[next].sameKey(key)) {
        bool earlierHeld = true;
        for (size_t pressed = 0; pressed < next && earlierHeld; ++pressed) {
            if (!events[pressed].isRelease() && stillMeantHeld(pressed, next))
                earlierHeld = isHeld(events[pressed]);
        }
        if (earlierHeld) {
            if (!isHeld(key))
                heldKeys_.push_back(key);
            progress_ = next + 1;
            return true;
        }
    }
    for (size_t pressed = 0; pressed < progress_ && pressed < events.size(); ++pressed) {
        if (!events[pressed].isRelease() && events[pressed].sameKey(key) &&
            stillMeantHeld(pressed, progress_)) {
            if (!isHeld(key))
                heldKeys_.push_back(key);
            return true;
        }
    }
    const bool wasInProgress = progress_ != 0;
    progress_ = 0;
    return retry && wasInProgress && physicalDown(key, false);
}

bool TTransKeyAction::matchPhysical(const TKeyEvent& key, bool down) {
    if (down) {
        if (!physicalDown(key, true))
            return false;
    } else {
        const auto held =
            std::find_if(heldKeys_.begin(), heldKeys_.end(),
                         [&key](const TKeyEvent& event) { return event.sameKey(key); });
        if (held == heldKeys_.end()) {
            progress_ = 0;
            return false;
        }
        heldKeys_.erase(held);
        const auto& events = keys_.events();
        if (progress_ < events.size() && events[progress_].isRelease() &&
            events[progress_].sameKey(key))
            ++progress_;
    }
    if (progress_ == 0 || !onlyReleasesRemain())
        return false;
    progress_ = 0;
    return true;
}

bool TTransKeyAction::textDown(const TKeyEvent& key, bool retry) {
    const auto& events = keys_.events();
    const auto skippable = [](const TKeyEvent& event) {
        return event.isRelease() || isModifierEvent(event);
    };
    size_t next = progress_;
    while (next < events.size() && skippable(events[next]))
        ++next;
    if (next < events.size()) {
        uint32_t required = 0;
        for (size_t index = 0; index < next; ++index) {
            if (!isModifierEvent(events[index]))
                continue;
            const uint32_t bit = modifierBit(events[index].virtualKey());
            required = events[index].isRelease() ? required & ~bit : required | bit;
        }
        const TKeyEvent& expected = events[next];
        bool same = false;
        if (expected.kind() == TKeyEvent::kTypedCharacter) {
            const TextKeyEntry entry = TextKeyManager::instance().entryFor(expected.character());
            same = entry.virtualKey != 0 && entry.virtualKey == key.virtualKey();
            required |= entry.modifiers();
        } else {
            same = expected.sameKey(key);
        }
        if (same && modifierMasksEqual(required, heldModifiers_)) {
            ++next;
            while (next < events.size() && skippable(events[next]))
                ++next;
            if (next >= events.size()) {
                progress_ = 0;
                return true;
            }
            progress_ = next;
            return false;
        }
    }
    const bool wasInProgress = progress_ != 0;
    progress_ = 0;
    return retry && wasInProgress && textDown(key, false);
}

bool TTransKeyAction::matchText(const TKeyEvent& key, bool down) {
    if (const uint32_t bit = modifierBit(key.virtualKey())) {
        heldModifiers_ = down ? heldModifiers_ | bit : heldModifiers_ & ~bit;
        return false;
    }
    return down && textDown(key, true);
}

bool TTransKeyAction::matches(TTransEvent& event) {
    const TKeyEventRecord& record = event.keyEvent;
    if (record.key == TKeyEventRecord::kNoKey || keys_.isEmpty())
        return false;
    if (suppressKeyIn.load(std::memory_order_relaxed) &&
        applicationActive.load(std::memory_order_relaxed))
        return false;
    const bool down = record.down != 0;
    const TKeyEvent key(record.key, record.scanCode, record.extended != 0, !down,
                        TKeyEvent::kByVirtualKey);
    bool matched = false;
    switch (type_) {
    case kDownOnly:
    case kUpOnly:
        matched = record.repeat == 0 && down == (type_ == kDownOnly) &&
                  keys_.events().front().sameKey(key);
        break;
    case kPhysical:
        matched = matchPhysical(key, down);
        break;
    default:
        matched = matchText(key, down);
        break;
    }
    if (matched && event.globals && event.globals->isLogging(TGlobalTranslateParams::kLogIncoming))
        event.globals->logIncoming(getDescription(), event);
    return matched;
}

void TTransKeyAction::stopRepeat() {
    if (repeatTimer_)
        Vorn::VTimerManager::stopTimersByName(repeatTimer_->getName());
}

bool TTransKeyAction::execute(TTransContext& context) {
    if (reportedOffline(*this, context))
        return true;
    const TGlobalTranslateParams* globals = context.globals;
    const bool logging = globals && globals->isLogging(TGlobalTranslateParams::kLogOutgoing);
    const VString& target = targetWindow();
    if (outputSuppressed(target)) {
        if (logging)
            globals->logOutgoing(getDescription() + " : keystroke suppressed (main window active)",
                                 kTypeKeystroke, context);
        return false;
    }
    bool ok = true;
    if (!keys_.isEmpty()) {
        KeySimManager& simulation = KeySimManager::instance();
        const TKeyEvent& first = keys_.events().front();
        switch (type_) {
        case kDownOnly: {
            const VString name = repeatTimerName();
            Vorn::VTimerManager::stopTimersByName(name);
            ok = simulation.sendKey(first, false, target);
            if (repeat_) {
                if (!repeatTimer_)
                    repeatTimer_ = std::make_unique<Vorn::VTimer>(this, 1000, true, name);
                else if (!(repeatTimer_->getName() == name)) // the key was edited; timer stopped
                    repeatTimer_->setName(name);
                repeatReleaseCount_.store(simulation.releaseCount());
                repeatTimer_->setInitialDelay(repeatDelay_);
                repeatTimer_->setPeriod(std::max(1000 / repeatSpeed_, 1));
                repeatTimer_->start();
            }
            break;
        }
        case kUpOnly:
            Vorn::VTimerManager::stopTimersByName(repeatTimerName());
            ok = simulation.sendKey(first, true, target);
            break;
        default:
            ok = keys_.send();
            break;
        }
    }
    if (logging) {
        VString line = ok ? VString() : VString("Error: ");
        if (!target.isEmpty())
            line += "injected ";
        line += getDescription();
        globals->logOutgoing(line, kTypeKeystroke, context);
    }
    return ok;
}

void TTransKeyAction::timerFired(Vorn::VTimer* timer) {
    KeySimManager& simulation = KeySimManager::instance();
    // Every held key was released (processing off, shutdown): the repeat ends with it.
    if (simulation.releaseCount() != repeatReleaseCount_.load()) {
        timer->stop();
        return;
    }
    if (keys_.isEmpty() || outputSuppressed(targetWindow()))
        return;
    simulation.sendKey(keys_.events().front(), false, targetWindow());
}

int TTransKeyAction::getType() const {
    return kTypeKeystroke;
}

int TTransKeyAction::getExecutionLevel() const {
    return kLevelDispatcher;
}

int TTransKeyAction::getCapabilities() const {
    return kCapabilityIncoming | kCapabilityOutgoing;
}

std::unique_ptr<TTransAction> TTransKeyAction::newInstance() const {
    return std::make_unique<TTransKeyAction>(isIncoming());
}

void registerKeyActions() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto create = [](bool incoming) -> std::unique_ptr<TTransAction> {
            return std::make_unique<TTransKeyAction>(incoming);
        };
        for (const char* tag :
             {TTransKeyAction::kTagShort, TTransKeyAction::kTagRepeat, TTransKeyAction::kTagElement,
              TKeySequence::kTag, TKeySequence::kLegacyTag})
            registerAction(
                {tag, create, kTypeKeystroke, kCapabilityIncoming | kCapabilityOutgoing});
    });
}

} // namespace Tr
