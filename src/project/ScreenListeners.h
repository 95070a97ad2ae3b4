#pragma once

#include "foundation/VString.h"

#include <algorithm>
#include <vector>

namespace Tr {

class Screen;
class ScreenControl;
class ScreenManager;

// Told of changes to one control: its values (as a value listener) or its definition (as a
// definition listener).
class ScreenControlListener {
public:
    virtual ~ScreenControlListener() = default;
    virtual void controlChanged(ScreenControl* control) = 0;
    virtual void stringParamChanged(ScreenControl* control, int param,
                                    const Vorn::VString& text) = 0;
    virtual void intParamChanged(ScreenControl* control, int param, int value) = 0;
    virtual void doubleParamChanged(ScreenControl* control, int param, double value) = 0;
    // From the control's destructor: use the pointer only to identify the control.
    virtual void controlDeleted(ScreenControl* control) = 0;
};

class ScreenListener {
public:
    virtual ~ScreenListener() = default;
    virtual void screenChanged(Screen* screen) = 0;
    virtual void screenReloaded(Screen* screen) = 0;
};

// Told when a batch of changes begins and ends (the outermost pair only).
class ScreenManagerUpdateListener {
public:
    virtual ~ScreenManagerUpdateListener() = default;
    virtual void beginUpdate(ScreenManager* manager) = 0;
    virtual void endUpdate(ScreenManager* manager) = 0;
};

// Told of every control's changes outside a batch.
class ScreenManagerControlListener {
public:
    virtual ~ScreenManagerControlListener() = default;
    virtual void valueChanged(ScreenControl* control, int value) = 0;  // the Value parameter
    virtual void value2Changed(ScreenControl* control, int value) = 0; // the Value 2 parameter
    virtual void controlChanged(ScreenControl* control) = 0;           // any other change
};

// Calls every listener of a list, the last registered first; a listener may remove itself.
template <class Listener, class Call>
void notifyFromLast(const std::vector<Listener*>& listeners, Call call) {
    const std::vector<Listener*> snapshot = listeners;
    for (auto listener = snapshot.rbegin(); listener != snapshot.rend(); ++listener)
        call(**listener);
}

// Registration: a listener is in a list at most once; null is never added.
template <class Listener> void addListenerOnce(std::vector<Listener*>& list, Listener* listener) {
    if (listener && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}
template <class Listener> void removeListener(std::vector<Listener*>& list, Listener* listener) {
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

} // namespace Tr
