/*
 * Keeps a mutex-guarded list of virtual ports, each with a first side that sends and a second side
 * that delivers input to one callback. Each query first recreates ports that are no longer alive
 * under their old info, or drops them when that fails. Ports leaving the list go into locals
 * declared before the lock guard, so they are destroyed after the mutex is released. Connections
 * share ownership of their port, keeping it usable after removal from the list.
 */
#include "platform/linux/NativeVirtualMidiLibrary.h"

#include <cstdio>
#include <thread>

namespace Platform {

void NativeVirtualMidiLibrary::Port::midiInput(const uint8_t* data, int length,
                                               int64_t timestampMillis) {
    // The count rises before the target is loaded, so detach either sees this delivery counted or
    // it finds no target; the three methods below follow the same pattern.
    delivering_.fetch_add(1);
    if (MidiInputCallback* callback = target_.load())
        callback->midiInput(data, length, timestampMillis);
    delivering_.fetch_sub(1);
}

void NativeVirtualMidiLibrary::Port::midiInputCycle(int64_t cycleMicros) {
    delivering_.fetch_add(1);
    if (MidiInputCallback* callback = target_.load())
        callback->midiInputCycle(cycleMicros);
    delivering_.fetch_sub(1);
}

void NativeVirtualMidiLibrary::Port::midiInputCycleEnd() {
    delivering_.fetch_add(1);
    if (MidiInputCallback* callback = target_.load())
        callback->midiInputCycleEnd();
    delivering_.fetch_sub(1);
}

void NativeVirtualMidiLibrary::Port::midiInputLost(bool vanished, const std::string& reason) {
    delivering_.fetch_add(1);
    if (MidiInputCallback* callback = target_.load())
        callback->midiInputLost(vanished, reason);
    delivering_.fetch_sub(1);
}

// Once the target is cleared, a delivery that has not loaded it yet finds none; one that has
// is counted and is waited for.
void NativeVirtualMidiLibrary::Port::detach() {
    target_.store(nullptr);
    // A detach run from inside a delivery on the same port counts itself and would wait forever.
    while (delivering_.load() > 0)
        std::this_thread::yield();
}

// Closing the second side detaches the callback; closing the first clears outConnected_, so
// another first-side connection can be made.
class NativeVirtualConnection final : public VirtualMidiConnection {
public:
    NativeVirtualConnection(std::shared_ptr<NativeVirtualMidiLibrary::Port> port,
                            VirtualMidiLibrary::Side side)
        : port_(std::move(port)), side_(side) {}
    ~NativeVirtualConnection() override {
        if (side_ == VirtualMidiLibrary::kSecondSide)
            port_->detach();
        else
            port_->outConnected_.store(false);
    }
    int send(const uint8_t* data, int length) override {
        if (side_ != VirtualMidiLibrary::kFirstSide)
            return VirtualMidiLibrary::kNoSuchSide;
        if (!data || length <= 0)
            return VirtualMidiLibrary::kFailed;
        return port_->sendOut(data, length);
    }

private:
    std::shared_ptr<NativeVirtualMidiLibrary::Port> port_;
    const VirtualMidiLibrary::Side side_;
};

NativeVirtualMidiLibrary::~NativeVirtualMidiLibrary() = default;

void NativeVirtualMidiLibrary::dropPorts() {
    std::vector<std::shared_ptr<Port>> ports;
    std::lock_guard<std::mutex> hold(mutex_);
    ports.swap(ports_); // closed once the lock is released
}

// The caller must hold mutex_. Old ports go into gone so they are destroyed after the caller's
// lock; when recreating one fails its entry is erased, so with [A, B, C] and B failing, index 1
// then means C.
void NativeVirtualMidiLibrary::renewDeadLocked(std::vector<std::shared_ptr<Port>>& gone) {
    for (auto it = ports_.begin(); it != ports_.end();) {
        if ((*it)->isAlive()) {
            ++it;
            continue;
        }
        // Copied first because the entry is moved from below.
        const VirtualMidiPortInfo info = (*it)->info_;
        int code = kFailed;
        std::shared_ptr<Port> again = createPort(info.firstName, info.secondName, code);
        gone.push_back(std::move(*it));
        if (again) {
            again->info_ = info;
            *it = std::move(again);
            ++it;
        } else {
            it = ports_.erase(it);
        }
    }
}

int NativeVirtualMidiLibrary::portCount(const std::string& /*client*/) {
    if (!portsAlive())
        return 0;
    // gone is declared before the guard so renewed ports are destroyed after the mutex is
    // released.
    std::vector<std::shared_ptr<Port>> gone;
    std::lock_guard<std::mutex> hold(mutex_);
    renewDeadLocked(gone);
    return static_cast<int>(ports_.size());
}

int NativeVirtualMidiLibrary::portInfo(const std::string& /*client*/, int index,
                                       VirtualMidiPortInfo& info) {
    if (!portsAlive())
        return kNoSuchPort;
    std::vector<std::shared_ptr<Port>> gone;
    std::lock_guard<std::mutex> hold(mutex_);
    renewDeadLocked(gone);
    if (index < 0 || index >= static_cast<int>(ports_.size()))
        return kNoSuchPort;
    info = ports_[static_cast<size_t>(index)]->info_;
    return kOk;
}

// Names must be non-empty and differ from every other port's name on the same side. Ids count up
// only when a port is made: a port with id 26 gets the identifier "0000001A".
int NativeVirtualMidiLibrary::addPort(const std::string& /*client*/, const std::string& firstName,
                                      const std::string& secondName) {
    if (!portsAlive())
        return kNotConnected;
    std::shared_ptr<Port> port; // ports not kept close after the lock is released
    std::vector<std::shared_ptr<Port>> gone;
    std::lock_guard<std::mutex> hold(mutex_);
    renewDeadLocked(gone);
    if (firstName.empty() || secondName.empty())
        return kBadName;
    for (const std::shared_ptr<Port>& other : ports_)
        if (other->info_.firstName == firstName || other->info_.secondName == secondName)
            return kBadName;
    int code = kFailed;
    port = createPort(firstName, secondName, code);
    if (!port)
        return code;
    const int id = nextId_++;
    char identifier[16];
    std::snprintf(identifier, sizeof identifier, "%08X", static_cast<unsigned>(id));
    port->info_ =
        VirtualMidiPortInfo{id,         VirtualMidiPortInfo::kBothSides, firstName, secondName,
                            identifier, static_cast<uint32_t>(id)};
    ports_.push_back(std::move(port));
    return kOk;
}

// Looks up by id, not index, and works even when portsAlive is false.
int NativeVirtualMidiLibrary::removePort(const std::string& /*client*/, int portId) {
    std::shared_ptr<Port> removed; // its native ports close after the lock is released
    std::lock_guard<std::mutex> hold(mutex_);
    for (auto it = ports_.begin(); it != ports_.end(); ++it) {
        if ((*it)->info_.id == portId) {
            removed = std::move(*it);
            ports_.erase(it);
            return kOk;
        }
    }
    return kNoSuchPort;
}

// The port is taken under the lock, then the side is claimed atomically outside it: the second
// side installs the callback only when none is set, the first side only when its flag was clear.
int NativeVirtualMidiLibrary::connect(const std::string& /*client*/, int index, Side side,
                                      MidiInputCallback* callback,
                                      std::unique_ptr<VirtualMidiConnection>& connection) {
    if (!portsAlive())
        return kNotConnected;
    std::shared_ptr<Port> port;
    std::vector<std::shared_ptr<Port>> gone;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        renewDeadLocked(gone);
        if (index < 0 || index >= static_cast<int>(ports_.size()))
            return kNoSuchPort;
        port = ports_[static_cast<size_t>(index)];
    }
    if (side == kSecondSide) {
        MidiInputCallback* none = nullptr;
        if (!callback)
            return kNoSuchSide;
        if (!port->target_.compare_exchange_strong(none, callback))
            return kPortInUse;
    } else if (port->outConnected_.exchange(true)) {
        return kPortInUse;
    }
    connection = std::make_unique<NativeVirtualConnection>(std::move(port), side);
    return kOk;
}

// Unknown codes, kFailed among them, share the last text.
std::string NativeVirtualMidiLibrary::errorText(int code) const {
    switch (code) {
    case kOk:
        return "no error";
    case kBadName:
        return "the name is empty, too long or taken by another port";
    case kNoSuchPort:
        return "no such virtual port";
    case kNoSuchSide:
        return "the port has no such side";
    case kNotConnected:
        return "the MIDI service does not answer";
    case kPortInUse:
        return "port seems to be in use already.";
    default:
        return "the MIDI service refused to make the port";
    }
}

} // namespace Platform
