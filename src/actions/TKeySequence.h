#pragma once

#include "actions/TKeyEvent.h"
#include "foundation/VString.h"

#include <vector>

namespace Vorn {
class ErrorMessageCallback;
class XmlElement;
} // namespace Vorn

namespace Tr {

// An ordered list of key events and the name of the window they go to (empty: whatever window
// has the focus). Stored as "KSQ1", a four-digit hexadecimal count and three hexadecimal digits
// per event; the legacy form "Key " is followed by the events alone.
class TKeySequence {
public:
    class ChangeListener {
    public:
        virtual ~ChangeListener() = default;
        // After the events were replaced, parsed or edited.
        virtual void sequenceChanged(TKeySequence& sequence) = 0;
    };

    static constexpr const char* kTag = "KSQ1";
    static constexpr const char* kLegacyTag = "Key ";

    TKeySequence() = default;
    TKeySequence(const TKeySequence& other);
    TKeySequence& operator=(const TKeySequence& other); // keeps this sequence's listener

    void setChangeListener(ChangeListener* listener) { listener_ = listener; }

    Vorn::VString toString() const;
    // The legacy form: "Key " and the events.
    Vorn::VString toLegacyString() const;
    // Returns the characters consumed; throws Vorn::VException "The string is not a valid key
    // sequence" and keeps the old events on failure.
    int fromString(const Vorn::VString& text);
    // "Ctrl(A)", "A D"; with firstOnly only the first event is described.
    Vorn::VString describe(bool firstOnly) const;
    // Sends the events through the key simulation manager; false when any send failed (sending
    // continues after a failure). Every key pressed and not released is released at the end.
    bool send() const;

    // The "Key" elements and the target window into element.
    void writeElement(Vorn::XmlElement& element) const;
    // Reads the "Key" children of element; a corrupt key is reported and skipped.
    void readElement(const Vorn::XmlElement& element, Vorn::ErrorMessageCallback* errors);

    // Removes all events and the target window.
    void clear();
    // Removes the last key-down or typed character and, for a key-down, the first later release
    // of the same key.
    void removeLast();
    void append(const TKeyEvent& event);
    // Keeps only the first event.
    void keepFirstOnly();

    const std::vector<TKeyEvent>& events() const { return events_; }
    bool isEmpty() const { return events_.empty(); }
    const Vorn::VString& targetWindow() const { return targetWindow_; }
    void setTargetWindow(const Vorn::VString& name) { targetWindow_ = name; }

private:
    void changed();

    ChangeListener* listener_ = nullptr;
    std::vector<TKeyEvent> events_;
    Vorn::VString targetWindow_;
};

} // namespace Tr
