/*
 * Serves as a timer action in one of three modes: start a named timer, kill it, or match the
 * timer's firing as an incoming event. setTimerName turns the name into the manager's timer id,
 * and matches() and killTimer() work on that id alone. The stored form is kTag, a four-character
 * mode form and a text field for the name; a start timer adds count:delay:period. Text with no
 * known form is read in the older layout of three four-digit hexadecimal constants. A start whose
 * count is 1 and delay 0 skips the manager and posts its firing to the dispatcher straight away.
 */
#include "engine/TTransTimerAction.h"

#include "engine/ActionFields.h"
#include "engine/ActionTypes.h"
#include "engine/TActionRegistry.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TRuntimeDispatcher.h"
#include "engine/TTTManager.h"
#include "engine/TTransContext.h"
#include "engine/TTransEngine.h"
#include "engine/TTransEvent.h"
#include "foundation/TIniFile.h"
#include "foundation/VException.h"

namespace Tr {

using Vorn::VString;

namespace {

// Both kTag at the start and the mode form after it are read as this many characters, and
// fromString steps over each by this length.
constexpr int kTagLength = 4;
// Text shorter than this is refused as corrupt before any field is read.
constexpr int kMinimumLength = 9;
// A mode form follows kTag in the stored text; when none of the three stands there, fromString
// reads the older hexadecimal layout.
constexpr const char* kKillForm = "TimK";
constexpr const char* kIncomingForm = "TimT";
constexpr const char* kStartForm = "TimS";
constexpr const char* kCorrupt = "Corrupt timer configuration.";

// Each read helper below ends here, so any malformed field aborts fromString with this one
// message.
[[noreturn]] void corrupt() {
    throw Vorn::VException(kCorrupt);
}

// substr shortens at the text's end, so a form cut short compares unequal instead of matching a
// prefix.
bool startsWith(const VString& text, int position, const char* form) {
    return text.view().substr(position, kTagLength) == form;
}

// A text field; a field too short for its length is corrupt.
int readName(const VString& text, int position, VString& name) {
    try {
        return readTextField(text, position, name);
    } catch (const Vorn::VException&) {
        corrupt();
    }
}

// A start timer needs all three values, so reading nothing is corrupt; "0" still consumes one
// character and reads as a value.
int readValue(const VString& text, int position, VarOrNumber& value) {
    const int used = value.parse(text, position);
    if (used == 0)
        corrupt();
    return used;
}

// Callers pass position++, so the colon is checked and then stepped past.
void expectColon(const VString& text, int position) {
    if (position >= text.length() || text.view()[position] != ':')
        corrupt();
}

// A negative result means the four characters are not all hexadecimal digits; "000A" reads as 10.
int readOldHex(const VString& text, int position) {
    const int value = readHexDigits(text, position, 4);
    if (value < 0)
        corrupt();
    return value;
}

} // namespace

// An incoming action listens for the timer and an outgoing one starts it; kill mode is set by
// fromString or assign.
TTransTimerAction::TTransTimerAction(bool incoming)
    : TTransAction(incoming), timerMode_(incoming ? kIncoming : kStart) {}

// checkItemLength throws before anything changes when the name is too long to store; matches() and
// killTimer() use the id looked up here, not the name.
void TTransTimerAction::setTimerName(const VString& name) {
    TIniFile::checkItemLength(name, "The timer name");
    timerName_ = name;
    timerId_ = TTTManager::instance().idForName(name, true);
}

// The argument order is delay, period, count, while the stored form lists count, delay, period.
void TTransTimerAction::setTimes(VarOrNumber initialDelay, VarOrNumber period,
                                 VarOrNumber repeatCount) {
    initialDelay_ = initialDelay;
    period_ = period;
    repeatCount_ = repeatCount;
}

// Copying the id with the name avoids a fresh lookup; a non-timer source leaves this action
// unchanged.
void TTransTimerAction::assign(const TTransAction& other) {
    const auto* timer = dynamic_cast<const TTransTimerAction*>(&other);
    if (!timer)
        return;
    timerName_ = timer->timerName_;
    timerId_ = timer->timerId_;
    initialDelay_ = timer->initialDelay_;
    period_ = timer->period_;
    repeatCount_ = timer->repeatCount_;
    timerMode_ = timer->timerMode_;
}

// The repeat count picks the wording: a constant below 1 reads as periodic, exactly 1 as one-shot
// with only its delay, and anything else, a variable count too, names the count, e.g. "Timer 3
// times ...".
VString TTransTimerAction::getDescription() const {
    // The %s of format needs text ending in NUL, which a view does not promise, so each part is
    // copied into a std::string first.
    const std::string name(timerName_.view());
    switch (timerMode_) {
    case kKill:
        return VString::format("Kill timer \"%s\"", name.c_str());
    case kIncoming:
        return VString::format("On timer \"%s\"", name.c_str());
    default:
        break;
    }
    const std::string delay(initialDelay_.toString().view());
    const std::string period(period_.toString().view());
    if (!repeatCount_.isVariable && repeatCount_.value < 1)
        return VString::format("Periodic timer \"%s\": %s ms (initial delay: %s ms)", name.c_str(),
                               period.c_str(), delay.c_str());
    if (!repeatCount_.isVariable && repeatCount_.value == 1)
        return VString::format("One-shot timer \"%s\": %s ms delay", name.c_str(), delay.c_str());
    const std::string count(repeatCount_.toString().view());
    return VString::format("Timer %s times \"%s\": %s ms (initial delay: %s ms)", count.c_str(),
                           name.c_str(), period.c_str(), delay.c_str());
}

// Kill and incoming store only the name; a start timer with count 1, delay 500 and period 0 stores
// kTag, "TimS", the name field and "1:500:0".
VString TTransTimerAction::toString() const {
    VString text(kTag);
    if (timerMode_ == kKill || timerMode_ == kIncoming) {
        text += timerMode_ == kKill ? kKillForm : kIncomingForm;
        appendTextField(text, timerName_);
        return text;
    }
    text += kStartForm;
    appendTextField(text, timerName_);
    text += repeatCount_.toString();
    text += ":";
    text += initialDelay_.toString();
    text += ":";
    text += period_.toString();
    return text;
}

// Returns the characters consumed. Fields are parsed into locals and applied only at the end, so a
// corrupt text throws before the mode or times change.
int TTransTimerAction::fromString(const VString& text) {
    if (text.length() < kMinimumLength || !startsWith(text, 0, kTag))
        corrupt();
    VString name;
    int position = kTagLength;
    int mode = kStart;
    VarOrNumber count;
    VarOrNumber delay;
    VarOrNumber period;
    if (startsWith(text, position, kKillForm) || startsWith(text, position, kIncomingForm)) {
        mode = startsWith(text, position, kKillForm) ? kKill : kIncoming;
        // The name field starts after the form; position goes from 4 past the form and then past
        // the name.
        position += readName(text, position + kTagLength, name) + kTagLength;
    } else if (startsWith(text, position, kStartForm)) {
        position += kTagLength;
        position += readName(text, position, name);
        position += readValue(text, position, count);
        expectColon(text, position++);
        position += readValue(text, position, delay);
        expectColon(text, position++);
        position += readValue(text, position, period);
    } else {
        // The older form: three constants of four hexadecimal digits.
        position += readName(text, position, name);
        count = VarOrNumber::number(readOldHex(text, position));
        delay = VarOrNumber::number(readOldHex(text, position + 4));
        period = VarOrNumber::number(readOldHex(text, position + 8));
        position += 12;
    }
    timerMode_ = mode;
    // Times are set only for a start, so a kill or incoming text keeps the times this action had.
    if (mode == kStart)
        setTimes(delay, period, count);
    setTimerName(name);
    return position;
}

// Only the id is compared; the incoming log line is written only when globals exist and incoming
// logging is on.
bool TTransTimerAction::matches(TTransEvent& event) {
    if (event.key != timerId_)
        return false;
    if (event.globals && event.globals->isLogging(TGlobalTranslateParams::kLogIncoming))
        event.globals->logIncoming(getDescriptionWithDelay(), event);
    return true;
}

// killId stops the scheduled timer, and cancelEvents removes immediate firings already waiting in
// the dispatcher queue.
void TTransTimerAction::killTimer(TTTManager& manager, TTransContext& context) {
    manager.killId(timerId_);
    // Whichever action posted them, this timer's queued immediate firings go too.
    if (context.globals && context.globals->engine())
        context.globals->engine()->dispatcher().cancelEvents(kTypeTimer, timerId_);
}

// Incoming mode has nothing to perform and returns false. An immediate start kills the old timer
// first, so no earlier firing of it still follows. It is posted only while the queue is at most
// kMaxImmediateFillPercent full; otherwise, or without an engine, the manager starts it.
bool TTransTimerAction::execute(TTransContext& context) {
    if (timerMode_ != kStart && timerMode_ != kKill)
        return false;
    TTTManager& manager = TTTManager::instance();
    if (timerMode_ == kKill) {
        killTimer(manager, context);
    } else {
        TTransEngine* engine = context.globals ? context.globals->engine() : nullptr;
        const bool immediate = !repeatCount_.isVariable && repeatCount_.value == 1 &&
                               !initialDelay_.isVariable && initialDelay_.value == 0;
        if (immediate)
            killTimer(manager, context);
        if (immediate && engine &&
            engine->dispatcher().getQueueFillPercent() <= kMaxImmediateFillPercent) {
            // The event is cleared before its fields are set, and its key is the timer id, so an
            // incoming action of the same timer matches it.
            TTransEvent event;
            event.clear();
            event.type = kTypeTimer;
            event.level = kLevelInput;
            event.key = timerId_;
            engine->dispatcher().postIncoming(event);
        } else {
            manager.startAction(*this, context.locals, context.globals);
        }
    }
    if (context.globals && context.globals->isLogging(TGlobalTranslateParams::kLogOutgoing))
        logDescription(context, kTypeTimer);
    return true;
}

int TTransTimerAction::getType() const {
    return kTypeTimer;
}

int TTransTimerAction::getExecutionLevel() const {
    return kLevelDispatcher;
}

// Both capabilities are given, since one class serves the incoming and the outgoing side.
int TTransTimerAction::getCapabilities() const {
    return kCapabilityIncoming | kCapabilityOutgoing;
}

// The new instance keeps this action's direction but none of its fields.
std::unique_ptr<TTransAction> TTransTimerAction::newInstance() const {
    return std::make_unique<TTransTimerAction>(isIncoming());
}

} // namespace Tr
