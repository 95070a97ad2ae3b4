#pragma once

#include "platform/VirtualMidiLibrary.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

// In-process virtual ports for tests: ports added through the library or planted by the test
// (any kind, name and identifier, as another program might have left them), bytes fed into a
// port's second side as if a program wrote them, and what the engine sent on its first side.
// Failures of the bus, of adding and of removing are set by the test. The library lists ports
// in the order they came. Thread-safe.
class FakeVirtualMidiLibrary final : public VirtualMidiLibrary {
public:
    FakeVirtualMidiLibrary();
    ~FakeVirtualMidiLibrary() override;

    bool isBusInstalled() override;
    int portCount(const std::string& client) override;
    int portInfo(const std::string& client, int index, VirtualMidiPortInfo& info) override;
    int addPort(const std::string& client, const std::string& firstName,
                const std::string& secondName) override;
    int removePort(const std::string& client, int portId) override;
    int connect(const std::string& client, int index, Side side, MidiInputCallback* callback,
                std::unique_ptr<VirtualMidiConnection>& connection) override;
    std::string errorText(int code) const override;

    void setBusInstalled(bool installed);
    // A port as another program left it; its id and number are given here. Empty identifier: a
    // fresh one after every identifier given so far.
    void plantPort(int kind, const std::string& firstName, const std::string& secondName,
                   const std::string& identifier = "");
    // The next adds (or removes) fail with this code; kOk stops that.
    void failAdds(int code);
    void failRemoves(int code);
    // While set, connecting to the named port's sides fails with kPortInUse.
    void setInUse(const std::string& name, bool inUse);

    // The ports' first-side names (second side where there is no first), in identifier order.
    std::vector<std::string> names() const;
    // The client name the last call carried.
    std::string lastClient() const;
    // Delivers one block to the connected second side of the named port on the calling thread;
    // false when that side is not connected.
    bool feed(const std::string& name, const std::vector<uint8_t>& bytes);
    // What was sent on the named port's first side, one block per send.
    std::vector<std::vector<uint8_t>> sent(const std::string& name) const;
    bool isConnected(const std::string& name, Side side) const;

    struct Port; // shared with the connections

private:
    std::shared_ptr<Port> findLocked(const std::string& name) const;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Port>> ports_;
    bool busInstalled_ = true;
    int addFailure_ = kOk;
    int removeFailure_ = kOk;
    int nextId_ = 1;
    std::string lastClient_;
};

} // namespace Platform
