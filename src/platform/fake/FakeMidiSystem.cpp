/*
 * Keeps a list of shared port records that the system and every open port object point to. Tests
 * add, remove, fail, fill or feed ports by id while the code under test lists and opens them. Each
 * record has two mutexes: the port mutex guards its state, and the feed mutex is held whenever the
 * input callback runs or is changed. The feed mutex is always taken before the port mutex, and the
 * system-wide list mutex is also taken before any port mutex. Each open bumps the port's
 * generation, and an open port object acts only while its generation is still current, so a stale
 * object from an earlier open cannot close or send on a later one.
 */
#include "platform/fake/FakeMidiSystem.h"

#include <algorithm>

namespace Platform {

// Records are never erased from the list. A vanished port keeps its record, so adding it again
// restores the same id.
struct FakeMidiSystem::Port {
    std::string id;
    bool isInput = true;
    std::string name;
    PortDetails details;

    std::mutex mutex; // guards the fields below
    bool plugged = true;
    bool inUse = false;
    bool full = false;
    uint64_t dropped = 0; // since the open
    bool open = false;
    int openCount = 0;
    int generation = 0; // counts opens: a port object only closes its own open
    std::vector<std::vector<uint8_t>> sent;

    // Held by a feed while the callback runs, and by close and removal, so that the callback
    // never runs concurrently with itself, after its port closed or after it was told lost.
    std::mutex feedMutex;
    MidiInputCallback* callback = nullptr; // guarded by feedMutex
};

namespace {

class FakeInputPort final : public MidiInputPort {
public:
    FakeInputPort(std::shared_ptr<FakeMidiSystem::Port> port, int generation)
        : port_(std::move(port)), generation_(generation) {}
    // The feed mutex is taken first, so a feed in progress finishes before the callback is
    // cleared. If the port was unplugged and reopened since, the generations differ and the newer
    // open is left untouched.
    ~FakeInputPort() override {
        std::lock_guard<std::mutex> feeding(port_->feedMutex);
        std::lock_guard<std::mutex> hold(port_->mutex);
        if (port_->generation != generation_)
            return;
        port_->callback = nullptr;
        port_->open = false;
    }

private:
    std::shared_ptr<FakeMidiSystem::Port> port_;
    const int generation_;
};

class FakeOutputPort final : public MidiOutputPort {
public:
    FakeOutputPort(std::shared_ptr<FakeMidiSystem::Port> port, int generation)
        : port_(std::move(port)), generation_(generation) {}
    ~FakeOutputPort() override {
        std::lock_guard<std::mutex> hold(port_->mutex);
        if (port_->generation == generation_)
            port_->open = false;
    }
    // Short messages take one to three bytes. Any other length fails without touching the port or
    // the dropped count.
    MidiResult sendShort(const uint8_t* data, int length) override {
        return length >= 1 && length <= 3 ? send(data, length) : MidiResult::kFailed;
    }
    MidiResult sendLong(const uint8_t* data, int length) override {
        return length >= 1 ? send(data, length) : MidiResult::kFailed;
    }
    // A stale object reports 0, because the newer open reset dropped.
    uint64_t droppedMessages() const override {
        std::lock_guard<std::mutex> hold(port_->mutex);
        return port_->generation == generation_ ? port_->dropped : 0;
    }

private:
    // A vanished port or a stale object gives kClosed before the full flag is looked at, so
    // nothing is counted as dropped in that case. Example: an output is opened at generation 1,
    // then the port is removed, re-added and reopened at generation 2. Sends on the first object
    // return kClosed, while the second object records its bytes.
    MidiResult send(const uint8_t* data, int length) {
        std::lock_guard<std::mutex> hold(port_->mutex);
        if (!port_->plugged || port_->generation != generation_)
            return MidiResult::kClosed;
        if (port_->full) {
            ++port_->dropped;
            return MidiResult::kFull;
        }
        port_->sent.emplace_back(data, data + length);
        return MidiResult::kOk;
    }

    std::shared_ptr<FakeMidiSystem::Port> port_;
    const int generation_;
};

} // namespace

FakeMidiSystem::FakeMidiSystem() = default;
FakeMidiSystem::~FakeMidiSystem() = default;

// Lists only plugged ports of the asked direction, in creation order. Vanished ones stay in the
// list but are skipped.
std::vector<MidiPortInfo> FakeMidiSystem::ports(bool isInput) {
    std::vector<MidiPortInfo> result;
    std::lock_guard<std::mutex> hold(mutex_);
    for (const auto& port : ports_) {
        std::lock_guard<std::mutex> holdPort(port->mutex);
        if (port->isInput != isInput || !port->plugged)
            continue;
        MidiPortInfo info;
        info.id = port->id;
        info.name = port->name;
        info.manufacturer = port->details.manufacturer;
        info.deviceId = port->details.deviceId;
        info.serialNumber = port->details.serialNumber;
        info.secondaryId = port->details.secondaryId;
        info.isInput = isInput;
        result.push_back(std::move(info));
    }
    return result;
}

// Returns the record even when the port is unplugged, so callers check plugged themselves. The
// list lock is released on return, and the record is then used under its own locks only.
std::shared_ptr<FakeMidiSystem::Port> FakeMidiSystem::find(const std::string& id) const {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const auto& port : ports_)
        if (port->id == id)
            return port;
    return nullptr;
}

namespace {
// Checks a port for opening; the port's mutex is held.
MidiResult checkOpenable(const FakeMidiSystem::Port* port, bool isInput, std::string& error) {
    // A null record, the wrong direction and a vanished port all give the same answer. A second
    // open while the first port object is alive fails with kInUse, because open stays set until
    // that object is destroyed.
    if (!port || port->isInput != isInput || !port->plugged) {
        error = "no such port";
        return MidiResult::kNoSuchPort;
    }
    if (port->inUse || port->open) {
        error = "port in use by another client";
        return MidiResult::kInUse;
    }
    return MidiResult::kOk;
}

// Calls the open input's callback on the calling thread; false when the port is not open.
template <class Call>
bool callOpenInput(const std::shared_ptr<FakeMidiSystem::Port>& port, Call call) {
    if (!port)
        return false;
    // The feed mutex stays held across the call, so a close or removal on another thread waits
    // until the callback returns.
    std::lock_guard<std::mutex> feeding(port->feedMutex);
    if (!port->callback)
        return false;
    call(*port->callback);
    return true;
}
} // namespace

MidiResult FakeMidiSystem::openInput(const std::string& id, MidiInputCallback& callback,
                                     std::unique_ptr<MidiInputPort>& port, std::string& error) {
    const std::shared_ptr<Port> found = find(id);
    if (!found) {
        error = "no such port";
        return MidiResult::kNoSuchPort;
    }
    // Holding the feed mutex while the callback is set keeps a concurrent feed from seeing a
    // half-opened port.
    std::lock_guard<std::mutex> feeding(found->feedMutex);
    std::lock_guard<std::mutex> hold(found->mutex);
    const MidiResult result = checkOpenable(found.get(), true, error);
    if (result != MidiResult::kOk)
        return result;
    found->open = true;
    ++found->openCount;
    found->callback = &callback;
    // The pre-increment gives the first open generation 1, and the object keeps the value it was
    // opened with.
    port = std::make_unique<FakeInputPort>(found, ++found->generation);
    return MidiResult::kOk;
}

MidiResult FakeMidiSystem::openOutput(const std::string& id, std::unique_ptr<MidiOutputPort>& port,
                                      std::string& error) {
    const std::shared_ptr<Port> found = find(id);
    if (!found) {
        error = "no such port";
        return MidiResult::kNoSuchPort;
    }
    std::lock_guard<std::mutex> hold(found->mutex);
    const MidiResult result = checkOpenable(found.get(), false, error);
    if (result != MidiResult::kOk)
        return result;
    found->open = true;
    ++found->openCount;
    // Resetting here makes droppedMessages count only the current open.
    found->dropped = 0;
    port = std::make_unique<FakeOutputPort>(found, ++found->generation);
    return MidiResult::kOk;
}

void FakeMidiSystem::setListener(Listener* listener) {
    std::lock_guard<std::mutex> hold(listenerMutex_);
    listener_ = listener;
}

// The listener runs under listenerMutex_, so setListener blocks until a running notification
// returns.
void FakeMidiSystem::notify() {
    std::lock_guard<std::mutex> hold(listenerMutex_);
    if (listener_)
        listener_->midiPortsChanged();
}

std::string FakeMidiSystem::addPort(bool isInput, const std::string& name,
                                    const PortDetails& details) {
    std::string id;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        for (const auto& port : ports_) {
            std::lock_guard<std::mutex> holdPort(port->mutex);
            // A vanished port with the same direction and name is plugged back in under its old
            // id. Its sent blocks and openCount are kept, and only its details are replaced.
            if (!port->plugged && port->isInput == isInput && port->name == name) {
                port->plugged = true;
                port->details = details;
                id = port->id;
                break;
            }
        }
        if (id.empty()) {
            auto port = std::make_shared<Port>();
            // Ids run "fake:1", "fake:2" and so on in creation order and are never reused, since
            // records are never erased.
            port->id = "fake:" + std::to_string(nextId_++);
            port->isInput = isInput;
            port->name = name;
            port->details = details;
            id = port->id;
            ports_.push_back(std::move(port));
        }
    }
    // The listener is told after the list lock is released, so it may call ports() from inside.
    notify();
    return id;
}

// An output port never has a callback, so for it only the unplug flags take effect.
MidiInputCallback* FakeMidiSystem::detachInput(Port& port, bool unplug) {
    std::lock_guard<std::mutex> feeding(port.feedMutex);
    std::lock_guard<std::mutex> hold(port.mutex);
    MidiInputCallback* callback = port.callback;
    port.callback = nullptr;
    if (unplug) {
        port.plugged = false;
        port.open = false;
    }
    return callback;
}

bool FakeMidiSystem::removePort(const std::string& id) {
    const std::shared_ptr<Port> port = find(id);
    if (!port)
        return false;
    {
        std::lock_guard<std::mutex> hold(port->mutex);
        // A port that already vanished is left alone and reported as not removed.
        if (!port->plugged)
            return false;
    }
    // Told outside the locks: the owner may close the port from inside.
    if (MidiInputCallback* callback = detachInput(*port, true))
        callback->midiInputLost(true, "port vanished");
    notify();
    return true;
}

bool FakeMidiSystem::failPort(const std::string& id) {
    const std::shared_ptr<Port> port = find(id);
    if (!port)
        return false;
    // Without unplugging, open stays set. The port still counts as open and cannot be reopened
    // until its object is destroyed, while further feeds return false because the callback is
    // gone. On an output port this always returns false.
    MidiInputCallback* callback = detachInput(*port, false);
    if (callback)
        callback->midiInputLost(false, "port failed");
    return callback != nullptr;
}

void FakeMidiSystem::setFull(const std::string& id, bool full) {
    if (const std::shared_ptr<Port> port = find(id)) {
        std::lock_guard<std::mutex> hold(port->mutex);
        port->full = full;
    }
}

void FakeMidiSystem::setInUse(const std::string& id, bool inUse) {
    if (const std::shared_ptr<Port> port = find(id)) {
        std::lock_guard<std::mutex> hold(port->mutex);
        port->inUse = inUse;
    }
}

bool FakeMidiSystem::feed(const std::string& id, const uint8_t* data, int length,
                          int64_t timestamp) {
    // The timestamp, -1 by default, reaches the callback unchanged.
    return callOpenInput(find(id), [&](MidiInputCallback& callback) {
        callback.midiInput(data, length, timestamp);
    });
}

bool FakeMidiSystem::beginCycle(const std::string& id, int64_t cycleMicros) {
    return callOpenInput(find(id), [cycleMicros](MidiInputCallback& callback) {
        callback.midiInputCycle(cycleMicros);
    });
}

bool FakeMidiSystem::endCycle(const std::string& id) {
    return callOpenInput(find(id),
                         [](MidiInputCallback& callback) { callback.midiInputCycleEnd(); });
}

std::vector<uint8_t> FakeMidiSystem::sentBytes(const std::string& id) const {
    std::vector<uint8_t> bytes;
    // Concatenates the blocks of a copy taken under the port lock.
    for (const auto& block : sentBlocks(id))
        bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

std::vector<std::vector<uint8_t>> FakeMidiSystem::sentBlocks(const std::string& id) const {
    const std::shared_ptr<Port> port = find(id);
    if (!port)
        return {};
    std::lock_guard<std::mutex> hold(port->mutex);
    return port->sent;
}

void FakeMidiSystem::clearSent(const std::string& id) {
    if (const std::shared_ptr<Port> port = find(id)) {
        std::lock_guard<std::mutex> hold(port->mutex);
        port->sent.clear();
    }
}

// An unknown id gives false here and 0 from openCount. A vanished port still answers with its last
// state.
bool FakeMidiSystem::isOpen(const std::string& id) const {
    const std::shared_ptr<Port> port = find(id);
    if (!port)
        return false;
    std::lock_guard<std::mutex> hold(port->mutex);
    return port->open;
}

int FakeMidiSystem::openCount(const std::string& id) const {
    const std::shared_ptr<Port> port = find(id);
    if (!port)
        return 0;
    std::lock_guard<std::mutex> hold(port->mutex);
    return port->openCount;
}

} // namespace Platform
