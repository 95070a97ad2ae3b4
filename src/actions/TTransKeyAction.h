#pragma once

#include "actions/TKeySequence.h"
#include "engine/TTransAction.h"
#include "foundation/VTimer.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Tr {

// Computer keystrokes. Outgoing: types text or presses physical keys, optionally into a named
// target window, and can hold a key down with auto-repeat through a named timer (so a key-up
// action in another translator stops it). Incoming: matches keystrokes typed anywhere.
//
// Stored as "KAM1" (type digit, repeat digit, "00", sequence), "KAM2" (also speed and delay) or
// "KAM3" (the element form); the bare sequence forms "KSQ1" and "Key " read as a Physical
// action and are written back as they came while it stays one.
//
// Threads: as TTransAction; repeat firings run on the timer thread; matching runs on the thread
// that delivers keystrokes.
class TTransKeyAction : public TTransAction, public Vorn::VTimer::Listener {
public:
    enum KeyType { kText = 0, kPhysical = 1, kDownOnly = 2, kUpOnly = 3 };
    static constexpr const char* kTagShort = "KAM1";
    static constexpr const char* kTagRepeat = "KAM2";
    static constexpr const char* kTagElement = "KAM3";
    static constexpr const char* kKindName = "KeyStrokes";
    static constexpr int kDefaultRepeatDelay = 500; // ms
    static constexpr int kDefaultRepeatSpeed = 33;  // characters per second
    static constexpr int kMaxRepeatDelay = 60000;
    static constexpr int kMaxRepeatSpeed = 255;

    explicit TTransKeyAction(bool incoming);
    ~TTransKeyAction() override;

    // Process-wide, set by the host: while the main window is active, keystrokes are not
    // matched (in) or not sent without a target window (out).
    static void setSuppressKeyInWhenActive(bool suppress);
    static void setSuppressKeyOutWhenActive(bool suppress);
    static void setApplicationActive(bool active);

    const TKeySequence& keys() const { return keys_; }
    TKeySequence& keys() { return keys_; }
    int keyType() const { return type_; }
    // False, and the type unchanged, for a type outside 0-3.
    bool setKeyType(int type);
    bool repeatEnabled() const { return repeat_; }
    void setRepeatEnabled(bool repeat);
    int repeatDelay() const { return repeatDelay_; }
    int repeatSpeed() const { return repeatSpeed_; }
    void setRepeatDelay(int millis);         // clamped to 0-60000
    void setRepeatSpeed(int charsPerSecond); // clamped to 1-255
    const Vorn::VString& targetWindow() const { return keys_.targetWindow(); }
    void setTargetWindow(const Vorn::VString& name);
    // Adds a key as the user typed it: a sequence takes it at its end; a one-key action (DownOnly,
    // UpOnly) takes a press as its key, kept as a press or a release by its type, and ignores a
    // release. False when ignored.
    bool addTypedKey(const TKeyEvent& key);
    // The name of the repeat timers of this action's key.
    Vorn::VString repeatTimerName() const;

    void assign(const TTransAction& other) override;
    Vorn::VString getDescription() const override;
    Vorn::VString toString() const override;
    // Throws Vorn::VException "Undefined type of Key Action" or the sequence's message.
    int fromString(const Vorn::VString& text) override;
    int fromStringReporting(const Vorn::VString& text, Vorn::ErrorMessageCallback* errors) override;
    bool readElement(const Vorn::XmlElement& element, Vorn::ErrorMessageCallback* errors) override;
    bool writeElement(Vorn::XmlElement& element) const override;
    bool matches(TTransEvent& event) override;
    bool execute(TTransContext& context) override;
    int getType() const override;
    int getExecutionLevel() const override;
    int getCapabilities() const override;

    void timerFired(Vorn::VTimer* timer) override;

protected:
    std::unique_ptr<TTransAction> newInstance() const override;

private:
    enum LegacyForm { kNoLegacyForm, kLegacySequence, kLegacyKey };

    bool singleKey() const { return type_ == kDownOnly || type_ == kUpOnly; }
    bool defaultRepeat() const;
    bool matchPhysical(const TKeyEvent& key, bool down);
    bool physicalDown(const TKeyEvent& key, bool retry);
    bool matchText(const TKeyEvent& key, bool down);
    bool textDown(const TKeyEvent& key, bool retry);
    bool onlyReleasesRemain() const;
    void stopRepeat();

    TKeySequence keys_;
    int type_ = kPhysical;
    bool repeat_ = false;
    int repeatDelay_ = kDefaultRepeatDelay;
    int repeatSpeed_ = kDefaultRepeatSpeed;
    LegacyForm legacyForm_ = kNoLegacyForm;
    std::unique_ptr<Vorn::VTimer> repeatTimer_;
    std::atomic<uint64_t> repeatReleaseCount_{0}; // the key simulation's count at the start
    // Incoming matching state.
    std::vector<TKeyEvent> heldKeys_;
    size_t progress_ = 0;
    uint32_t heldModifiers_ = 0;
};

void registerKeyActions();

} // namespace Tr
