#pragma once

#include "engine/TLogLine.h"
#include "engine/TTransStats.h"
#include "foundation/VList.h"
#include "foundation/VLock.h"
#include "foundation/VString.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Tr {

class TLogRing;
class TPresetHandler;
class TProjectOpener;
class TTransAction;
class TTransEngine;
class TTransMsg;
struct TTransContext;
struct TTransEvent;

// Told when the processing switch changes. Called on the thread that changed it.
class TEngineEnabledListener {
public:
    virtual ~TEngineEnabledListener() = default;
    virtual void processingEnabledChanged(int enabled) = 0;
};

// Receives the engine's log lines, one operation per log kind, on the thread that logs, or on the
// log ring's thread for lines logged on a real-time thread (engine/TLogRing.h). The three
// integers depend on the kind.
class TLogListener {
public:
    virtual ~TLogListener() = default;
    virtual void logMessage(const Vorn::VString& text) = 0;
    virtual void logIncoming(const Vorn::VString& text, int value1, int value2, int value3) = 0;
    virtual void logOutgoing(const Vorn::VString& text, int value1, int value2, int value3) = 0;
    virtual void logRule(const Vorn::VString& text, int value1, int value2, int value3) = 0;
};

// Receives activity bits (engine/ActionTypes.h) from every event-processing thread.
class TShowEventsListener {
public:
    virtual ~TShowEventsListener() = default;
    virtual void addActivity(uint32_t flags) = 0;
};

// Carries out preset change requests of outgoing preset change actions (the project's preset
// handler). Called on the dispatcher thread.
class TEngineEnabledCallback {
public:
    virtual ~TEngineEnabledCallback() = default;
    virtual void executePresetChange(TTransAction* action, int changeType,
                                     const Vorn::VString& name, int number) = 0;
};

// Receives the actions on the computer and the outside world (keys, mouse, programs, serial,
// unknown actions) in place of performing them: offline translation. Called on the thread that
// executes the action.
class TOfflineActionListener {
public:
    virtual ~TOfflineActionListener() = default;
    virtual void offlineAction(const Vorn::VString& description) = 0;
};

// Told after a translator's outgoing action ran, on the thread that ran it: an input thread, the
// dispatcher or the timer thread, perhaps a real-time one (where the listener must neither wait
// nor allocate). The translator is held by the caller for the call.
class TActionExecutedListener {
public:
    virtual ~TActionExecutedListener() = default;
    virtual void actionExecuted(TTransMsg& translator, TTransAction& action) = 0;
};

// Engine-wide parameters: processing switch, log switches and listeners, the global variables
// and the statistics. Read by every event-processing thread without locks (relaxed atomics);
// the switches and listeners are set by the host thread.
class TGlobalTranslateParams {
public:
    enum LogKind { kLogMessages = 0, kLogIncoming = 1, kLogOutgoing = 2, kLogRules = 3 };
    static constexpr int kGlobalVariableCount = 360;
    static constexpr int kFirstGlobalVariable = 10; // variable indexes 0..9 are the locals
    static constexpr int kVariableCount = kFirstGlobalVariable + kGlobalVariableCount;

    TGlobalTranslateParams();
    virtual ~TGlobalTranslateParams();
    TGlobalTranslateParams(const TGlobalTranslateParams&) = delete;
    TGlobalTranslateParams& operator=(const TGlobalTranslateParams&) = delete;

    // Processing switch, 1 initially. A change (not a repeat of the current value) is stored and
    // then told to every enabled listener in registration order, on the calling thread.
    int processingEnabled() const { return processingEnabled_.load(std::memory_order_relaxed); }
    void setProcessingEnabled(int enabled);
    void addEnabledListener(TEngineEnabledListener* listener);
    void removeEnabledListener(TEngineEnabledListener* listener);

    // Log switches (0/1, all 0 initially), one per LogKind; other kinds read as 0.
    int logSwitch(int kind) const;
    void setLogSwitch(int kind, int on);
    // True when the switch is on and a log listener is set: worth formatting a line for.
    bool isLogging(int kind) const { return logSwitch(kind) != 0 && logListener() != nullptr; }

    TLogListener* logListener() const { return logListener_.load(std::memory_order_acquire); }
    // Starts the log ring's thread for a listener; once it returns, no line goes to the
    // previous listener any more.
    void setLogListener(TLogListener* listener);
    // Ends the log ring's thread after it handed over what is queued (before the presets go).
    void stopLogThread();
    // Log lines of real-time threads lost for want of room in the log ring.
    uint64_t lostLogLines() const;
    TShowEventsListener* activityListener() const {
        return activityListener_.load(std::memory_order_acquire);
    }
    void setActivityListener(TShowEventsListener* listener) {
        activityListener_.store(listener, std::memory_order_release);
    }
    // While set, actions on the outside world are reported to it and not performed.
    TOfflineActionListener* offlineActionListener() const {
        return offlineActionListener_.load(std::memory_order_acquire);
    }
    void setOfflineActionListener(TOfflineActionListener* listener) {
        offlineActionListener_.store(listener, std::memory_order_release);
    }
    TActionExecutedListener* actionExecutedListener() const {
        return actionExecutedListener_.load(std::memory_order_acquire);
    }
    void setActionExecutedListener(TActionExecutedListener* listener) {
        actionExecutedListener_.store(listener, std::memory_order_release);
    }
    // Who opens a project for an action; null while no project master runs.
    TProjectOpener* projectOpener() const { return projectOpener_.load(std::memory_order_acquire); }
    void setProjectOpener(TProjectOpener* opener) {
        projectOpener_.store(opener, std::memory_order_release);
    }
    // Hands non-zero flags to the activity listener, if one is set.
    void addActivity(uint32_t flags) const;

    // Each does nothing while its switch is 0 or no log listener is set. On a real-time thread
    // the line goes to the log ring (the text copied, cut to TLogLine::kMaxBytes): build the
    // line with log(TLogLine) there instead, which formats nothing on that thread.
    void logMessage(const Vorn::VString& text) const;
    // Passes the event's type, preset index and translator index.
    void logIncoming(const Vorn::VString& text, const TTransEvent& event) const;
    // Passes value and the context's preset index and translator index.
    void logOutgoing(const Vorn::VString& text, int value, const TTransContext& context) const;
    // Passes the rule index and the event's preset index and translator index.
    void logRule(const Vorn::VString& text, int ruleIndex, const TTransEvent& event) const;
    // The line of its kind, from its parts: on a real-time thread left in the log ring, on any
    // other formatted now with parts (what the calling action or rule is). Nothing while the
    // kind is not logging.
    void log(const TLogLine& line, const TLogLine::Parts& parts) const;
    // Formats the line and tells the listener; lines whose formatter fails are left out. The
    // log ring's thread and log().
    void deliver(const TLogLine& line, const TLogLine::Parts& parts) const;

    // Set once: a call while the field is already set is ignored.
    TPresetHandler* presetHandler() const { return presetHandler_.load(std::memory_order_acquire); }
    void setPresetHandler(TPresetHandler* handler);
    TTransEngine* engine() const { return engine_.load(std::memory_order_acquire); }
    void setEngine(TTransEngine* engine);

    // Registered by the engine at construction, cleared (nullptr) at its destruction.
    TEngineEnabledCallback* presetChangeReceiver() const {
        return presetChangeReceiver_.load(std::memory_order_acquire);
    }
    void setPresetChangeReceiver(TEngineEnabledCallback* receiver) {
        presetChangeReceiver_.store(receiver, std::memory_order_release);
    }

    // Variable index 0..9 reads locals (0 when locals is null), 10..369 the globals; any other
    // index reads 0 and writes nothing. Concurrent writers race; the last write wins.
    int32_t getVariable(int index, const int32_t* locals) const;
    void setVariable(int index, int32_t value, int32_t* locals);
    // Global variable by its own index 0..359 (0 outside).
    int32_t globalVariable(int globalIndex) const;
    void setGlobalVariable(int globalIndex, int32_t value);
    void clearGlobalVariables();

    TTransStats& stats() { return stats_; }
    const TTransStats& stats() const { return stats_; }

private:
    // A line of ready text: on a real-time thread left in the log ring, else told now.
    void logText(TLogLine line, const Vorn::VString& text) const;
    // Hands the text to the listener while one is set and the kind's switch is on.
    void tell(const TLogLine& line, const Vorn::VString& text) const;

    std::atomic<int> processingEnabled_{1};
    std::atomic<int> logSwitches_[4] = {};
    std::atomic<TLogListener*> logListener_{nullptr};
    // Held while a line is handed to the listener, so that setLogListener can wait for it.
    mutable std::mutex deliverLock_;
    std::unique_ptr<TLogRing> logRing_;
    std::atomic<TShowEventsListener*> activityListener_{nullptr};
    std::atomic<TOfflineActionListener*> offlineActionListener_{nullptr};
    std::atomic<TActionExecutedListener*> actionExecutedListener_{nullptr};
    std::atomic<TProjectOpener*> projectOpener_{nullptr};
    std::atomic<TPresetHandler*> presetHandler_{nullptr};
    std::atomic<TTransEngine*> engine_{nullptr};
    std::atomic<TEngineEnabledCallback*> presetChangeReceiver_{nullptr};
    // Guards enabledListeners_; held (recursively) while they are told of a change.
    mutable Vorn::VLock enabledLock_;
    Vorn::VList<TEngineEnabledListener*> enabledListeners_;
    std::atomic<int32_t> globalVariables_[kGlobalVariableCount] = {};
    TTransStats stats_;
};

} // namespace Tr
