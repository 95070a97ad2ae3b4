/*
 * Implements the shared Device behaviour: the state and the property bits held in atomics, the
 * names, and alias resolution along target pointers. Changes reach the owning manager through
 * changed, which calls its deviceChanged. setName, setState, setProperty and setAliasTarget report
 * only an actual change, while setDisplayName and copyFrom report every call. The destructor
 * removes the device from the handle registry.
 */
#include "devices/Device.h"

#include "devices/DeviceManager.h"
#include "foundation/HandleRegistry.h"

namespace Tr {

const char* Device::stateName(int state) {
    static const char* const names[] = {
        "closed",     "open",      "input open",      "output open",
        "unplugged",  "pending",   "pending (input)", "pending (output)",
        "unassigned", "destroyed",
    };
    // Negative values and values above kDestroyed return "" rather than reading outside the table.
    return state >= 0 && state <= kDestroyed ? names[state] : "";
}

// (true, false) gives kPendingInput, (false, true) gives kPendingOutput, and equal flags give
// kPending.
Device::State Device::pendingState(bool input, bool output) {
    if (input != output)
        return input ? kPendingInput : kPendingOutput;
    return kPending;
}

Device::State Device::openState(bool input, bool output) {
    if (input && output)
        return kOpen;
    if (input || output)
        return input ? kInputOpen : kOutputOpen;
    return kClosed;
}

Device::Device(DeviceManager* manager, const Vorn::VString& name, int properties)
    : manager_(manager), name_(name), properties_(properties) {}

Device::~Device() {
    Vorn::HandleRegistry::instance().forget(this);
}

void Device::changed() {
    // A device without a manager changes without telling anyone.
    if (manager_)
        manager_->deviceChanged(this);
}

void Device::setName(const Vorn::VString& name) {
    if (name_ == name)
        return;
    name_ = name;
    changed();
}

void Device::setDisplayName(const Vorn::VString& name) {
    displayName_ = name;
    changed();
}

void Device::setState(int state) {
    // exchange returns the old state, so setting the same state twice notifies only once.
    if (state_.exchange(state, std::memory_order_acq_rel) != state)
        changed();
}

void Device::setProperty(int bits, bool on) {
    // fetch_or and fetch_and return the previous bits; comparing them with the expected result
    // detects a real flip. With bits 0x6 on, before 0x2 becomes 0x6 and notifies, while before 0x6
    // stays 0x6 and stays silent.
    const int before = on ? properties_.fetch_or(bits) : properties_.fetch_and(~bits);
    if (before != (on ? before | bits : before & ~bits))
        changed();
}

int Device::compareName(const Device* other) const {
    return other ? name_.compare(other->name_, true) : -1;
}

void Device::copyFrom(const Device& other) {
    const int copied = other.properties() & kCopiedBits;
    int current = properties_.load();
    // Replaces only the kCopiedBits and keeps kAlias, kHidden, kMidiPort and kUserCreated. On
    // failure compare_exchange_weak reloads current, so a concurrent change is merged on the
    // retry.
    while (!properties_.compare_exchange_weak(current, (current & ~kCopiedBits) | copied)) {
    }
    name_ = other.name_;
    displayName_ = other.displayName_;
    changed();
}

void Device::setAliasTarget(Device* target) {
    if (target_ == target)
        return;
    target_ = target;
    changed();
}

Device* Device::resolve() {
    Device* device = this;
    // The loop follows at most kMaxAliasSteps targets: a chain of 50 aliases ending at a real
    // device resolves, 51 aliases give null, and a cycle such as A to B to A runs out of steps and
    // gives null.
    for (int step = 0; step <= kMaxAliasSteps; ++step) {
        if (!device || !device->isAlias())
            return device;
        device = device->target_;
    }
    return nullptr;
}

} // namespace Tr
