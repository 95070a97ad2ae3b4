/*
 * Holds state shared across the engine: log switches and listener, the processing-enabled flag and
 * its listeners, global variables, and the engine and preset handler, each set once. Log lines
 * from real-time threads are pushed to the TLogRing rather than delivered on that thread. Other
 * threads first wait for earlier ring lines, then format and deliver directly, so lines keep their
 * order. deliverLock_ serializes delivery to the listener, and setLogListener also takes it.
 * Variable indices below kFirstGlobalVariable address the caller's locals; the rest are atomic
 * globals.
 */
#include "engine/TGlobalTranslateParams.h"

#include "engine/TLogRing.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "platform/RealTimeThread.h"

namespace Tr {

namespace {
// Number of log kinds: a switch outside 0..3 reads as off and cannot be set.
constexpr int kLogKindCount = 4;
bool isLogKind(int kind) {
    return kind >= 0 && kind < kLogKindCount;
}
} // namespace

TGlobalTranslateParams::TGlobalTranslateParams() : logRing_(std::make_unique<TLogRing>(*this)) {}

TGlobalTranslateParams::~TGlobalTranslateParams() {
    stopLogThread();
}

void TGlobalTranslateParams::setLogListener(TLogListener* listener) {
    // The ring is started before the listener is stored; a null listener leaves the ring as it is.
    if (listener)
        logRing_->start();
    logListener_.store(listener, std::memory_order_release);
    // Taking and dropping deliverLock_ waits out any tell still inside the previous listener, so
    // that listener may go once this returns.
    std::lock_guard<std::mutex> wait(deliverLock_);
}

void TGlobalTranslateParams::stopLogThread() {
    logRing_->stop();
}

uint64_t TGlobalTranslateParams::lostLogLines() const {
    return logRing_->droppedLines();
}

void TGlobalTranslateParams::setProcessingEnabled(int enabled) {
    Vorn::ScopedLock hold(&enabledLock_);
    // exchange returns the old value, so an unchanged setting notifies nobody.
    if (processingEnabled_.exchange(enabled, std::memory_order_relaxed) == enabled)
        return;
    // Index walk: a listener may (un)register from inside the call (the lock is recursive).
    for (int i = 0; i < enabledListeners_.count(); ++i)
        enabledListeners_.get(i)->processingEnabledChanged(enabled);
}

void TGlobalTranslateParams::addEnabledListener(TEngineEnabledListener* listener) {
    Vorn::ScopedLock hold(&enabledLock_);
    // A null listener is ignored, and addUnique keeps a listener from being added twice.
    if (listener != nullptr)
        enabledListeners_.addUnique(listener);
}

void TGlobalTranslateParams::removeEnabledListener(TEngineEnabledListener* listener) {
    Vorn::ScopedLock hold(&enabledLock_);
    enabledListeners_.remove(listener);
}

int TGlobalTranslateParams::logSwitch(int kind) const {
    return isLogKind(kind) ? logSwitches_[kind].load(std::memory_order_relaxed) : 0;
}

void TGlobalTranslateParams::setLogSwitch(int kind, int on) {
    if (isLogKind(kind))
        logSwitches_[kind].store(on != 0 ? 1 : 0, std::memory_order_relaxed);
}

void TGlobalTranslateParams::addActivity(uint32_t flags) const {
    // Zero flags make no listener call.
    if (flags == 0)
        return;
    if (TShowEventsListener* listener = activityListener())
        listener->addActivity(flags);
}

void TGlobalTranslateParams::logMessage(const Vorn::VString& text) const {
    TLogLine line;
    line.kind = kLogMessages;
    logText(line, text);
}

void TGlobalTranslateParams::logIncoming(const Vorn::VString& text,
                                         const TTransEvent& event) const {
    logText(TLogLine::ofEvent(kLogIncoming, event, TLogLine::kNothing), text);
}

void TGlobalTranslateParams::logOutgoing(const Vorn::VString& text, int value,
                                         const TTransContext& context) const {
    TLogLine line = TLogLine::ofContext(context, value);
    line.source = TLogLine::kNothing;
    logText(line, text);
}

void TGlobalTranslateParams::logRule(const Vorn::VString& text, int ruleIndex,
                                     const TTransEvent& event) const {
    TLogLine line = TLogLine::ofEvent(kLogRules, event, TLogLine::kNothing);
    line.values[0] = ruleIndex;
    logText(line, text);
}

void TGlobalTranslateParams::logText(TLogLine line, const Vorn::VString& text) const {
    if (!isLogging(line.kind))
        return;
    line.translator = nullptr; // the text is all there is
    // Real-time threads only set the text into the line and push it; they neither format nor call
    // the listener.
    if (Platform::isRealTimeThread()) {
        line.setText(text.view());
        logRing_->push(line);
        return;
    }
    // Other threads wait until earlier ring lines are out, keeping the log in order across
    // threads.
    logRing_->awaitEarlierLines();
    tell(line, text);
}

void TGlobalTranslateParams::log(const TLogLine& line, const TLogLine::Parts& parts) const {
    if (!isLogging(line.kind))
        return;
    if (Platform::isRealTimeThread()) {
        // Only the line is pushed; the parts are not passed to the ring.
        logRing_->push(line);
        return;
    }
    logRing_->awaitEarlierLines();
    deliver(line, parts);
}

void TGlobalTranslateParams::deliver(const TLogLine& line, const TLogLine::Parts& parts) const {
    Vorn::VString text;
    // A line with no format, or whose format returns false, delivers nothing.
    if (line.format && line.format(line, parts, text))
        tell(line, text);
}

void TGlobalTranslateParams::tell(const TLogLine& line, const Vorn::VString& text) const {
    std::lock_guard<std::mutex> hold(deliverLock_);
    TLogListener* listener = logListener();
    // The switch is checked again at delivery, so a line of a kind turned off since it was queued
    // is dropped.
    if (!listener || logSwitch(line.kind) == 0)
        return;
    switch (line.kind) {
    case kLogMessages:
        listener->logMessage(text);
        break;
    case kLogIncoming:
        listener->logIncoming(text, line.values[0], line.values[1], line.values[2]);
        break;
    case kLogOutgoing:
        listener->logOutgoing(text, line.values[0], line.values[1], line.values[2]);
        break;
    case kLogRules:
        listener->logRule(text, line.values[0], line.values[1], line.values[2]);
        break;
    default:
        break;
    }
}

void TGlobalTranslateParams::setPresetHandler(TPresetHandler* handler) {
    TPresetHandler* expected = nullptr;
    // Compare-exchange from null: only the first non-null handler is kept, and later calls change
    // nothing.
    presetHandler_.compare_exchange_strong(expected, handler, std::memory_order_acq_rel);
}

void TGlobalTranslateParams::setEngine(TTransEngine* engine) {
    TTransEngine* expected = nullptr;
    engine_.compare_exchange_strong(expected, engine, std::memory_order_acq_rel);
}

int32_t TGlobalTranslateParams::getVariable(int index, const int32_t* locals) const {
    // Locals without a locals array read 0; a negative index falls through and reads 0 through the
    // global range check.
    if (index >= 0 && index < kFirstGlobalVariable)
        return locals != nullptr ? locals[index] : 0;
    return globalVariable(index - kFirstGlobalVariable);
}

void TGlobalTranslateParams::setVariable(int index, int32_t value, int32_t* locals) {
    if (index >= 0 && index < kFirstGlobalVariable) {
        if (locals != nullptr)
            locals[index] = value;
        return;
    }
    // Indices outside both ranges are ignored by setGlobalVariable's range check.
    setGlobalVariable(index - kFirstGlobalVariable, value);
}

int32_t TGlobalTranslateParams::globalVariable(int globalIndex) const {
    if (globalIndex < 0 || globalIndex >= kGlobalVariableCount)
        return 0;
    // Relaxed order: each variable is atomic on its own, with no ordering between variables.
    return globalVariables_[globalIndex].load(std::memory_order_relaxed);
}

void TGlobalTranslateParams::setGlobalVariable(int globalIndex, int32_t value) {
    if (globalIndex >= 0 && globalIndex < kGlobalVariableCount)
        globalVariables_[globalIndex].store(value, std::memory_order_relaxed);
}

void TGlobalTranslateParams::clearGlobalVariables() {
    for (std::atomic<int32_t>& variable : globalVariables_)
        variable.store(0, std::memory_order_relaxed);
}

} // namespace Tr
