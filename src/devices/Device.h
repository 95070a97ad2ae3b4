#pragma once

#include "foundation/VString.h"

#include <atomic>
#include <cstdint>

namespace Vorn {
class XmlElement;
}

namespace Tr {

class DeviceManager;

// A port-like object of one device kind (serial ports and any later non-MIDI kind): a name, an
// optional display name, a state and property bits. An alias is a device whose target is another
// device (itself possibly an alias); a project names aliases, the user maps them to devices.
//
// Threads: changed on the host's thread or the manager's refresh; the state and the properties
// are read from any thread.
class Device {
public:
    enum State {
        kClosed = 0,
        kOpen = 1,
        kInputOpen = 2,
        kOutputOpen = 3,
        kUnplugged = 4,
        kPending = 5,
        kPendingInput = 6,
        kPendingOutput = 7,
        kUnassigned = 8,
        kDestroyed = 9,
    };
    enum Property {
        kAlias = 0x1,
        kWantInput = 0x2,
        kWantOutput = 0x4,
        kPresent = 0x8,
        kCopiedBits = kWantInput | kWantOutput | kPresent, // what copyFrom takes over
        kHidden = 0x20,
        kMidiPort = 0x40,
        kUserCreated = 0x1000000,
    };
    // Longer alias chains, cycles included, resolve to nothing.
    static constexpr int kMaxAliasSteps = 50;

    // The state's name, or "" for a value outside the table.
    static const char* stateName(int state);
    // The pending state of the wanted directions (kPending for both or neither).
    static State pendingState(bool input, bool output);
    // The open state of the open directions (kClosed for neither).
    static State openState(bool input, bool output);

    Device(DeviceManager* manager, const Vorn::VString& name, int properties = 0);
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    DeviceManager* manager() const { return manager_; }
    const Vorn::VString& name() const { return name_; }
    void setName(const Vorn::VString& name);
    // The display name, or the name when there is none.
    const Vorn::VString& description() const {
        return displayName_.isEmpty() ? name_ : displayName_;
    }
    virtual void setDisplayName(const Vorn::VString& name);
    int state() const { return state_.load(std::memory_order_acquire); }
    // Tells the manager's listeners when the state changes.
    virtual void setState(int state);
    int properties() const { return properties_.load(std::memory_order_acquire); }
    bool hasProperty(int bits) const { return (properties() & bits) != 0; }
    // Sets or clears the bits, telling the listeners when they change.
    void setProperty(int bits, bool on);
    bool isAlias() const { return hasProperty(kAlias); }
    bool isDestroyed() const { return state() == kDestroyed; }
    bool isHidden() const { return hasProperty(kHidden); }

    // -1 without another device; else the names compared ignoring case.
    virtual int compareName(const Device* other) const;
    virtual void afterOpen() {}
    // Opens the directions; a device that is not there becomes pending and is opened when it
    // appears. False when nothing could be opened now.
    virtual bool open(bool input, bool output) = 0;
    // A direction left open keeps the device open; closing the last one closes it.
    virtual void close(bool input, bool output) = 0;
    // Writes the bytes to the device (an alias: to the device it resolves to); false when the
    // device takes no data or is not open for output.
    virtual bool write(const uint8_t* /*bytes*/, int /*count*/) { return false; }
    // Takes over the wanted directions, the presence and the names; tells the listeners.
    virtual void copyFrom(const Device& other);
    // The kind's settings as attributes of the element; false when there are none to write.
    virtual bool writeSettings(Vorn::XmlElement& /*element*/) const { return false; }
    virtual void copySettings(const Device& /*other*/, bool /*propagate*/) {}
    virtual void readSettings(const Vorn::XmlElement& /*element*/, bool /*propagate*/) {}

    // An alias's target (null for none, or for a device that is not an alias).
    Device* aliasTarget() const { return target_; }
    void setAliasTarget(Device* target);
    // The first device of the alias chain that is not an alias; this device when it is none;
    // null for an unmapped alias or a chain longer than kMaxAliasSteps.
    Device* resolve();

protected:
    void changed();

private:
    DeviceManager* const manager_;
    Vorn::VString name_;
    Vorn::VString displayName_;
    std::atomic<int> state_{kClosed};
    std::atomic<int> properties_;
    Device* target_ = nullptr;
};

} // namespace Tr
