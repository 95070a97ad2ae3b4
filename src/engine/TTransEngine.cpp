/*
 * Runs incoming events through the active presets' translators and carries out what they trigger.
 * processEvent and midiData take the preset lock shared and call their Held variants, which stamp
 * the globals onto the event, set activity flags and walk every preset in order. For each
 * translator the incoming action is matched and its rules run, and then its outgoing action either
 * runs inline or is posted to the runtime dispatcher. Statistics go either straight to the globals
 * or into a caller's Pending batch, which addPending later folds in. Preset, project and
 * processing-enabled changes are also turned into events here.
 */
#include "engine/TTransEngine.h"

#include "engine/ActionTypes.h"
#include "engine/ReportFailures.h"
#include "engine/TActionRegistry.h"
#include "engine/TPresetHandler.h"
#include "engine/TRuntimeDispatcher.h"
#include "engine/TTTManager.h"
#include "engine/TTransAction.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "engine/TTransStepMath.h"
#include "foundation/VRWLock.h"
#include "platform/HotCode.h"

#include <algorithm>
#include <limits>

namespace Tr {

using Vorn::VString;

namespace {

constexpr int kProjectOpenedKey = 2;

// Converts the action's delay to milliseconds using the context's locals and globals; for example,
// 3 in seconds gives 3000. The product is computed in 64 bits and clamped to the int maximum, so
// 3,000,000 seconds does not overflow. Units other than seconds or milliseconds give 0, and a
// negative value passes through, which the caller treats as no delay.
int delayMillis(const TTransAction& action, const TTransContext& context) {
    int64_t scale = 0;
    if (action.delayUnit() == kDelaySeconds)
        scale = 1000;
    else if (action.delayUnit() == kDelayMillis)
        scale = 1;
    if (scale == 0)
        return 0;
    const int64_t millis =
        int64_t(action.delay().currentValue(context.locals, context.globals)) * scale;
    return static_cast<int>(std::min<int64_t>(millis, std::numeric_limits<int>::max()));
}

} // namespace

TTransEngine::TTransEngine() : TTransEngine(Options{}) {}

// The globals are created before the preset handler and the dispatcher, which both take a pointer
// to them; only then are the globals wired back to the handler and to this engine.
TTransEngine::TTransEngine(const Options& options) : options_(options) {
    registerEngineActions();
    globals_ = std::make_unique<TGlobalTranslateParams>();
    presetHandler_ = std::make_unique<TPresetHandler>(globals_.get(), this);
    dispatcher_ = std::make_unique<TRuntimeDispatcherImpl>(
        globals_.get(), this,
        options.manualDrive ? TRuntimeDispatcherImpl::Drive::Manual
                            : TRuntimeDispatcherImpl::Drive::Threaded);
    globals_->setPresetHandler(presetHandler_.get());
    globals_->setEngine(this);
    globals_->setPresetChangeReceiver(presetHandler_.get());
    globals_->addEnabledListener(this);
    // The translator timers deliver their firings here and follow the engine's drive.
    TTTManager::instance().attachEngine(this, options.manualDrive);
}

TTransEngine::~TTransEngine() {
    globals_->removeEnabledListener(this);
    globals_->setPresetChangeReceiver(nullptr);
    if (timers_) {
        timers_->stopAllTimers();
        timers_->engineDestroyed(this);
    }
    // The dispatcher thread may be processing a posted event that walks the presets: stop it
    // before the presets go. Its pools stay until the translators have been released.
    dispatcher_->stop();
    globals_->stopLogThread(); // it reads translators under the presets' lock
    presetHandler_.reset();
    dispatcher_.reset();
}

void TTransEngine::processEvent(TTransEvent& event, uint32_t& flags) {
    Vorn::ReadLockGuard guard(presetHandler_->presetLock());
    processHeldEvent(event, flags);
}

// The caller must already hold the preset lock shared. With a Pending batch the counts build up in
// the caller's batch and reach the shared statistics only through addPending.
CORVANE_HOT void TTransEngine::processHeldEvent(TTransEvent& event, uint32_t& flags,
                                                TTransStats::Pending* pending) {
    event.globals = globals_.get();
    walk(event, flags, pending);
    if (pending)
        ++pending->events;
    else
        globals_->stats().countEvent(event.type);
}

void TTransEngine::processEventAndNotify(TTransEvent& event) {
    uint32_t flags = 0;
    processEvent(event, flags);
    globals_->addActivity(flags);
}

CORVANE_HOT void TTransEngine::walk(TTransEvent& event, uint32_t& flags,
                                    TTransStats::Pending* pending) {
    // MIDI clock (0xF8) and active sensing (0xFE) status bytes get their own activity bits,
    // separate from other MIDI traffic.
    if (event.type == kTypeMidi && event.data && event.dataLength > 0) {
        if (event.data[0] == 0xF8)
            flags |= kActivityMidiClock;
        else if (event.data[0] == 0xFE)
            flags |= kActivityActiveSensing;
    }
    flags |= activityInBit(event.type);

    const TPresetHandler& handler = *presetHandler_;
    const int presetCount = handler.presetCount();
    // A preset just deactivated still sees its own deactivation.
    const bool isDeactivation = event.type == kTypePresetChange && event.key == 0;
    // Presets are visited in index order, and the translators within each in order; presetIndex
    // and translatorIndex are written onto the event so that actions and contexts know where the
    // match happened.
    for (int i = 0; i < presetCount; ++i) {
        event.presetIndex = i;
        TTransList* preset = handler.preset(i);
        if (!preset)
            continue;
        // Example: a deactivation event with presetIndexArg 2 still reaches preset 2 although that
        // preset is now inactive, but it reaches no other inactive preset.
        if (!preset->isActive() && !(isDeactivation && event.presetIndexArg == i))
            continue;
        event.preset = preset;
        const int translatorCount = preset->count();
        for (int j = 0; j < translatorCount; ++j) {
            event.translatorIndex = j;
            TTransMsg* translator = preset->get(j);
            if (!translator)
                continue;
            event.rerunRequest = 0;
            event.rerun = 0;
            bool matched = matchTranslator(translator, event, flags, pending);
            // A match may set rerunRequest to ask for another pass over the same translator, and
            // rerun marks those passes. The translator counts as matched if any pass matched, and
            // the loop ends only when a pass leaves rerunRequest clear.
            while (event.rerunRequest) {
                event.rerunRequest = 0;
                event.rerun = 1;
                matched = matchTranslator(translator, event, flags, pending) || matched;
            }
            // A matched translator with stop set ends the whole walk, so no later preset sees the
            // event either.
            if (matched && translator->stop())
                return;
        }
    }
}

CORVANE_HOT bool TTransEngine::matchTranslator(TTransMsg* translator, TTransEvent& event,
                                               uint32_t& flags, TTransStats::Pending* pending) {
    TTransAction* incoming = translator->incoming();
    if (!translator->isActive() || !incoming || incoming->getType() != event.type ||
        !incoming->matches(event))
        return false;
    TTransStats& stats = globals_->stats();
    if (pending)
        ++pending->matches;
    else
        stats.countMatch(event.type);
    // A nonzero skip result from the rules treats the translator as unmatched and suppresses its
    // outgoing action. A runaway in the rules is handed to the dispatcher for reporting unless the
    // translator has already reported one.
    if (translator->hasRules()) {
        bool ranAway = false;
        const int skip = translator->rules()->execute(event, &ranAway);
        if (ranAway && !translator->reportedRunaway())
            dispatcher_->reportRuleRunaway(translator);
        if (skip != 0)
            return false;
    }
    event.outputOriginal = translator->outputOriginal() ? 1 : 0;
    flags |= kActivityMatched;

    TTransAction* outgoing = translator->outgoing();
    if (!outgoing)
        return true;
    // With processing disabled only enable actions still run, so a translator can switch
    // processing back on; the translator still counts as matched.
    if (!globals_->processingEnabled() && outgoing->getType() != kTypeEnable)
        return true;
    TTransContext context{globals_.get(),    event.translatorIndex, translator,
                          event.presetIndex, event.preset,          event.locals};
    const int delay = delayMillis(*outgoing, context);
    // Deferred work goes to the dispatcher, which keeps its own copy of the context's locals, so
    // later changes to the event's locals do not reach it; all other actions run inline through
    // runReportingFailures.
    if (event.level < outgoing->getExecutionLevel() || delay > 0)
        dispatcher_->postOutgoing(context, delay);
    else
        runReportingFailures([&] { translator->executeOutgoing(context, flags); });
    if (pending)
        ++pending->outgoing;
    else
        stats.countOutgoing(event.type);
    return true;
}

void TTransEngine::midiData(int slot, int64_t timestamp, const uint8_t* data, int length,
                            bool& swallowed) {
    Vorn::ReadLockGuard guard(presetHandler_->presetLock());
    midiDataHeld(slot, timestamp, data, length, swallowed);
}

// A null or empty buffer is ignored. The swallowed flag works both ways: on entry it sets whether
// the original passes through, and on return it reflects the outputOriginal setting of the last
// matching translator, or the entry value when none matched.
CORVANE_HOT void TTransEngine::midiDataHeld(int slot, int64_t /*timestamp*/, const uint8_t* data,
                                            int length, bool& swallowed,
                                            TTransStats::Pending* pending) {
    if (!data || length <= 0)
        return;
    TTransEvent event;
    event.clear();
    event.type = kTypeMidi;
    event.level = kLevelInput;
    event.key = slot;
    event.data = data;
    event.dataLength = length;
    event.realtime = data[0] == 0xF8 || data[0] == 0xFE ? 1 : 0;
    event.outputOriginal = swallowed ? 0 : 1;
    uint32_t flags = 0;
    processHeldEvent(event, flags, pending);
    if (pending)
        pending->activity |= flags;
    else
        globals_->addActivity(flags);
    swallowed = event.outputOriginal == 0;
}

// Adds the batch to the statistics under the MIDI type and to the activity flags, then resets it
// so that it can be reused.
CORVANE_HOT void TTransEngine::addPending(TTransStats::Pending& pending) {
    globals_->stats().add(kTypeMidi, pending);
    globals_->addActivity(pending.activity);
    pending = TTransStats::Pending{};
}

void TTransEngine::midiThru() {
    globals_->addActivity(kActivityMidiThru);
}

// Clears the global variables and drops all pending dispatcher work, immediate and delayed.
void TTransEngine::reset() {
    globals_->clearGlobalVariables();
    dispatcher_->flush();
}

// Turning processing off stops and pauses the timers but does not pause MIDI output; turning it on
// resumes a paused output, such as the one panic() leaves behind.
void TTransEngine::setProcessing(bool on) {
    globals_->setProcessingEnabled(on ? 1 : 0);
    if (on) {
        if (timers_)
            timers_->setPaused(false);
        if (midiOutput_)
            midiOutput_->setOutputPaused(false);
    } else if (timers_) {
        timers_->stopAllTimers();
        timers_->setPaused(true);
    }
}

// Sends controller 120 (All Sound Off) and controller 123 (All Notes Off) with value 0 on each of
// the 16 channels, then pauses the output.
void TTransEngine::panic() {
    setProcessing(false);
    if (!midiOutput_)
        return;
    for (int channel = 0; channel < 16; ++channel) {
        for (const uint8_t controller : {uint8_t(120), uint8_t(123)}) {
            const uint8_t message[3] = {uint8_t(0xB0 + channel), controller, 0};
            midiOutput_->sendToAllOutputs(message, 3);
        }
    }
    midiOutput_->setOutputPaused(true);
}

// The event is posted at dispatcher level instead of being processed inline; its locals carry 1
// followed by the OS major and minor versions from the options, for matching translators to read.
void TTransEngine::projectOpened(TPresetHandler* /*handler*/) {
    reset();
    TTransEvent event;
    event.clear();
    event.type = kTypeEnable;
    event.level = kLevelDispatcher;
    event.key = kProjectOpenedKey;
    event.locals[0] = 1;
    event.locals[1] = options_.osMajorVersion;
    event.locals[2] = options_.osMinorVersion;
    dispatcher_->postIncoming(event);
}

void TTransEngine::projectReset(TPresetHandler* /*handler*/) {
    reset();
}

void TTransEngine::presetActivationChanged(TPresetHandler* handler, TTransList* preset, int index) {
    if (!preset)
        return;
    // A negative index means the caller did not supply it, so it is looked up under the shared
    // preset lock.
    if (index < 0 && handler) {
        Vorn::ReadLockGuard guard(handler->presetLock());
        index = handler->indexOf(preset);
    }
    const VString name = preset->name();
    TTransEvent event;
    event.clear();
    event.type = kTypePresetChange;
    event.level = kLevelInput;
    // Key 0 marks a deactivation, which is what lets walk() still visit this preset after it has
    // become inactive. The text points into name, which lives until the synchronous processing
    // below has returned.
    event.key = preset->isActive() ? 1 : 0;
    event.presetIndexArg = index;
    event.text = name.c_str();
    event.locals[1] = index;
    processEventAndNotify(event);
}

// The key carries the new enabled value, which incoming enable actions compare with their mode;
// the event is posted to the dispatcher rather than processed here.
void TTransEngine::processingEnabledChanged(int enabled) {
    TTransEvent event;
    event.clear();
    event.type = kTypeEnable;
    event.level = kLevelDispatcher;
    event.key = enabled;
    dispatcher_->postIncoming(event);
}

} // namespace Tr
