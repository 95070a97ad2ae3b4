/*
 * Simulates a virtual MIDI driver library as a list of port records. Each record has a first side
 * that sends blocks into it and a second side that receives fed blocks through its callback. The
 * library mutex guards the list and the record fields. Each record's feed mutex is held while the
 * second side's callback runs or changes, and it is always taken before the library mutex.
 * Connections share ownership of their record, so a removed port's record stays alive for them.
 * Every library call that takes a client name records it for lastClient().
 */
#include "platform/fake/FakeVirtualMidiLibrary.h"

#include <algorithm>
#include <cstdio>

namespace Platform {

struct FakeVirtualMidiLibrary::Port {
    VirtualMidiPortInfo info;
    bool inUse = false;
    bool removed = false;
    // Set while a first-side connection exists, allowing one at a time.
    bool firstConnected = false;
    std::vector<std::vector<uint8_t>> sent;
    // Held while the callback runs and while the second side disconnects, so that no block
    // arrives after the connection is gone.
    std::mutex feedMutex;
    MidiInputCallback* callback = nullptr; // the connected second side; guarded by feedMutex

    // Planted ports may lack a first name, in which case the second name is used in names().
    const std::string& name() const {
        return info.firstName.empty() ? info.secondName : info.firstName;
    }
};

namespace {

class FakeConnection final : public VirtualMidiConnection {
public:
    FakeConnection(std::mutex& libraryMutex, std::shared_ptr<FakeVirtualMidiLibrary::Port> port,
                   VirtualMidiLibrary::Side side)
        : libraryMutex_(libraryMutex), port_(std::move(port)), side_(side) {}
    // Removing the port does not clear these, only destroying the connection does.
    ~FakeConnection() override {
        std::lock_guard<std::mutex> feeding(port_->feedMutex);
        std::lock_guard<std::mutex> hold(libraryMutex_);
        if (side_ == VirtualMidiLibrary::kSecondSide)
            port_->callback = nullptr;
        else
            port_->firstConnected = false;
    }
    // Only first-side connections send. The side check comes before the removed check, so a
    // second-side connection gets kNoSuchSide even on a removed port. Each successful send is kept
    // as its own block.
    int send(const uint8_t* data, int length) override {
        std::lock_guard<std::mutex> hold(libraryMutex_);
        if (side_ != VirtualMidiLibrary::kFirstSide)
            return VirtualMidiLibrary::kNoSuchSide;
        if (port_->removed)
            return VirtualMidiLibrary::kNoSuchPort;
        if (!data || length <= 0)
            return VirtualMidiLibrary::kFailed;
        port_->sent.emplace_back(data, data + length);
        return VirtualMidiLibrary::kOk;
    }

private:
    std::mutex& libraryMutex_; // the library outlives its connections
    std::shared_ptr<FakeVirtualMidiLibrary::Port> port_;
    const VirtualMidiLibrary::Side side_;
};

// Gives eight zero-padded uppercase hex digits; for example, 26 gives "0000001A".
std::string identifierOf(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(number));
    return text;
}

} // namespace

FakeVirtualMidiLibrary::FakeVirtualMidiLibrary() = default;
FakeVirtualMidiLibrary::~FakeVirtualMidiLibrary() = default;

bool FakeVirtualMidiLibrary::isBusInstalled() {
    std::lock_guard<std::mutex> hold(mutex_);
    return busInstalled_;
}

int FakeVirtualMidiLibrary::portCount(const std::string& client) {
    std::lock_guard<std::mutex> hold(mutex_);
    lastClient_ = client;
    return static_cast<int>(ports_.size());
}

int FakeVirtualMidiLibrary::portInfo(const std::string& client, int index,
                                     VirtualMidiPortInfo& info) {
    std::lock_guard<std::mutex> hold(mutex_);
    lastClient_ = client;
    // Indices follow the current list, so removing a port shifts the indices of the ports after
    // it.
    if (index < 0 || index >= static_cast<int>(ports_.size()))
        return kNoSuchPort;
    info = ports_[static_cast<size_t>(index)]->info;
    return kOk;
}

int FakeVirtualMidiLibrary::addPort(const std::string& client, const std::string& firstName,
                                    const std::string& secondName) {
    std::lock_guard<std::mutex> hold(mutex_);
    lastClient_ = client;
    // An arranged failure is returned before the names are checked and uses up no id.
    if (addFailure_ != kOk)
        return addFailure_;
    // A name clashes if any port uses it as either side's name. With "A"/"B" present, adding
    // "B"/"C" gives kBadName.
    if (firstName.empty() || secondName.empty() || findLocked(firstName) || findLocked(secondName))
        return kBadName;
    auto port = std::make_shared<Port>();
    // Ids are never reused after removal. The id also gives the identifier text and the last info
    // field.
    const int id = nextId_++;
    port->info = VirtualMidiPortInfo{id,
                                     VirtualMidiPortInfo::kBothSides,
                                     firstName,
                                     secondName,
                                     identifierOf(id),
                                     static_cast<uint32_t>(id)};
    ports_.push_back(std::move(port));
    return kOk;
}

// Unlike addPort, this skips every check and arranged failure and accepts any kind and names. An
// empty identifier falls back to the hex form of the id.
void FakeVirtualMidiLibrary::plantPort(int kind, const std::string& firstName,
                                       const std::string& secondName,
                                       const std::string& identifier) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto port = std::make_shared<Port>();
    const int id = nextId_++;
    port->info = VirtualMidiPortInfo{id,
                                     kind,
                                     firstName,
                                     secondName,
                                     identifier.empty() ? identifierOf(id) : identifier,
                                     static_cast<uint32_t>(id)};
    ports_.push_back(std::move(port));
}

int FakeVirtualMidiLibrary::removePort(const std::string& client, int portId) {
    std::lock_guard<std::mutex> hold(mutex_);
    lastClient_ = client;
    if (removeFailure_ != kOk)
        return removeFailure_;
    const auto found = std::find_if(ports_.begin(), ports_.end(),
                                    [&](const auto& port) { return port->info.id == portId; });
    if (found == ports_.end())
        return kNoSuchPort;
    (*found)->removed = true;
    ports_.erase(found);
    return kOk;
}

int FakeVirtualMidiLibrary::connect(const std::string& client, int index, Side side,
                                    MidiInputCallback* callback,
                                    std::unique_ptr<VirtualMidiConnection>& connection) {
    std::shared_ptr<Port> port;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        lastClient_ = client;
        if (index < 0 || index >= static_cast<int>(ports_.size()))
            return kNoSuchPort;
        // The pointer is copied and the library lock released, so the feed mutex can be taken
        // first, in the same order as in FakeConnection's destructor.
        port = ports_[static_cast<size_t>(index)];
    }
    std::lock_guard<std::mutex> feeding(port->feedMutex);
    std::lock_guard<std::mutex> hold(mutex_);
    const int kind = port->info.kind;
    if (side == kSecondSide) {
        // Each side is allowed only when its bit is set in the kind, and a second side also needs
        // a callback. inUse blocks both sides, and each side accepts one connection at a time.
        if (!(kind & VirtualMidiPortInfo::kSecondSideOnly) || !callback)
            return kNoSuchSide;
        if (port->inUse || port->callback)
            return kPortInUse;
        port->callback = callback;
    } else {
        if (!(kind & VirtualMidiPortInfo::kFirstSideOnly))
            return kNoSuchSide;
        if (port->inUse || port->firstConnected)
            return kPortInUse;
        port->firstConnected = true;
    }
    connection = std::make_unique<FakeConnection>(mutex_, port, side);
    return kOk;
}

std::string FakeVirtualMidiLibrary::errorText(int code) const {
    return "fake error " + std::to_string(code);
}

void FakeVirtualMidiLibrary::setBusInstalled(bool installed) {
    std::lock_guard<std::mutex> hold(mutex_);
    busInstalled_ = installed;
}

void FakeVirtualMidiLibrary::failAdds(int code) {
    std::lock_guard<std::mutex> hold(mutex_);
    addFailure_ = code;
}

void FakeVirtualMidiLibrary::failRemoves(int code) {
    std::lock_guard<std::mutex> hold(mutex_);
    removeFailure_ = code;
}

// Only affects later connects; existing connections keep working.
void FakeVirtualMidiLibrary::setInUse(const std::string& name, bool inUse) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (const std::shared_ptr<Port> port = findLocked(name))
        port->inUse = inUse;
}

std::shared_ptr<FakeVirtualMidiLibrary::Port>
FakeVirtualMidiLibrary::findLocked(const std::string& name) const {
    for (const std::shared_ptr<Port>& port : ports_)
        if (port->info.firstName == name || port->info.secondName == name)
            return port;
    return nullptr;
}

std::vector<std::string> FakeVirtualMidiLibrary::names() const {
    std::lock_guard<std::mutex> hold(mutex_);
    // Sorting a copy leaves the list order, and so the indices, untouched. The stable sort keeps
    // creation order among equal identifiers.
    std::vector<std::shared_ptr<Port>> sorted = ports_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a->info.identifier < b->info.identifier;
    });
    std::vector<std::string> result;
    for (const std::shared_ptr<Port>& port : sorted)
        result.push_back(port->name());
    return result;
}

std::string FakeVirtualMidiLibrary::lastClient() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return lastClient_;
}

bool FakeVirtualMidiLibrary::feed(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::shared_ptr<Port> port;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // The library lock is released before the feed mutex is taken, keeping the feed mutex
        // first in the lock order.
        port = findLocked(name);
    }
    if (!port)
        return false;
    std::lock_guard<std::mutex> feeding(port->feedMutex);
    if (!port->callback)
        return false;
    // Every fed block gets timestamp -1. The callback runs on the caller's thread under the feed
    // mutex.
    port->callback->midiInput(bytes.data(), static_cast<int>(bytes.size()), -1);
    return true;
}

std::vector<std::vector<uint8_t>> FakeVirtualMidiLibrary::sent(const std::string& name) const {
    std::lock_guard<std::mutex> hold(mutex_);
    const std::shared_ptr<Port> port = findLocked(name);
    return port ? port->sent : std::vector<std::vector<uint8_t>>();
}

bool FakeVirtualMidiLibrary::isConnected(const std::string& name, Side side) const {
    std::lock_guard<std::mutex> hold(mutex_);
    const std::shared_ptr<Port> port = findLocked(name);
    if (!port)
        return false;
    // The first side is reported from its flag, the second from whether a callback is stored.
    return side == kFirstSide ? port->firstConnected : port->callback != nullptr;
}

} // namespace Platform
