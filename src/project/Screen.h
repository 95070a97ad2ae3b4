#pragma once

#include "foundation/VString.h"

#include <memory>
#include <vector>

namespace Vorn {
class ErrorMessageCallback;
class XmlElement;
} // namespace Vorn

namespace Tr {

class ScreenControl;
class ScreenListener;
class ScreenManager;

// A named panel of controls with a background image. It owns its controls and keeps each one's
// index equal to its position.
//
// Threads: the host's thread only.
class Screen {
public:
    // A new id (first screen 1, never reused in a run); the manager may be null.
    explicit Screen(ScreenManager* manager);
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Replaces name, background image and controls by the element's; a control that cannot be
    // read is left out (and reported to errors). Tells the listeners the screen was reloaded,
    // then changed.
    virtual bool fromXML(const Vorn::XmlElement& element, Vorn::ErrorMessageCallback* errors);
    // Appends the "Screen" element with its controls to parent.
    virtual bool toXML(Vorn::XmlElement& parent) const;
    // A new control of the type (0-10, the caller's duty), in no screen's list yet.
    virtual std::unique_ptr<ScreenControl> createControl(int type);
    // A control read from its XML text, appended; null (nothing appended) when it cannot be read.
    virtual ScreenControl* addControlFromXMLString(const Vorn::VString& text, bool notify,
                                                   Vorn::ErrorMessageCallback* errors);
    virtual ScreenControl* addControl(int type, bool notify);
    // A copy (with a new id) of the control at index, appended; null for a bad index.
    virtual ScreenControl* duplicateControl(int index, bool notify);

    ScreenManager* manager() const { return manager_; }
    int id() const { return id_; }
    const Vorn::VString& name() const { return name_; }
    void setName(const Vorn::VString& name) { name_ = name; }
    const Vorn::VString& backgroundImage() const { return backgroundImage_; }
    // Stored without the bytes 1-32 at either end; a change, with notify, fires a change event.
    void setBackgroundImage(const Vorn::VString& name, bool notify);

    int controlCount() const { return static_cast<int>(controls_.size()); }
    // Null when index is out of range.
    ScreenControl* getControl(int index) const;
    // False for a bad index; else the control is deleted and those after it move up.
    bool removeControl(int index, bool notify);
    // Takes the control at from out and puts it in at to; false for a bad position.
    bool moveControl(int from, int to, bool notify);

    void addListener(ScreenListener* listener);
    void removeListener(ScreenListener* listener);
    // screenChanged on the screen's listeners, then (outside an update) on the manager's.
    void fireChangeEvent();

private:
    // Appends, indexes and, with notify, fires a change event.
    ScreenControl* append(std::unique_ptr<ScreenControl> control, bool notify);
    // Gives every control from first to last (inclusive) its position as index.
    void renumber(int first, int last);
    template <class Call> void notifyScreenListeners(Call call);

    ScreenManager* manager_;
    Vorn::VString name_;
    const int id_;
    std::vector<std::unique_ptr<ScreenControl>> controls_;
    std::vector<ScreenListener*> listeners_;
    Vorn::VString backgroundImage_;
};

} // namespace Tr
