#pragma once

#include "platform/VirtualMidiLibrary.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {

// What the Linux backends of the virtual ports share: the list of ports this process made (in
// the order they were added, identifiers "%08X" of their ids), and the connections to their
// sides. A backend makes the native ports of one virtual port (createPort); they go when the
// port is removed and its last connection closes. The client name of the calls is not used:
// every port belongs to this process.
class NativeVirtualMidiLibrary : public VirtualMidiLibrary {
public:
    // One port. What arrives on its native input goes to the callback connected to the second
    // side; sends on the first side go out through sendOut.
    class Port : public MidiInputCallback {
    public:
        // On the backend's input thread; never blocks.
        void midiInput(const uint8_t* data, int length, int64_t timestampMillis) override;
        void midiInputLost(bool vanished, const std::string& reason) override;
        void midiInputCycle(int64_t cycleMicros) override;
        void midiInputCycleEnd() override;
        // Any thread, never blocks; kOk when sent.
        virtual int sendOut(const uint8_t* data, int length) = 0;
        // False once the native ports went away by themselves (their server was lost): the
        // port is then made again under the same name and identifier, or dropped from the list
        // when that fails.
        virtual bool isAlive() const { return true; }

    private:
        friend class NativeVirtualMidiLibrary;
        friend class NativeVirtualConnection;
        void detach();

        VirtualMidiPortInfo info_;
        std::atomic<MidiInputCallback*> target_{nullptr};
        std::atomic<int> delivering_{0};
        std::atomic<bool> outConnected_{false};
    };

    ~NativeVirtualMidiLibrary() override;

    int portCount(const std::string& client) override;
    int portInfo(const std::string& client, int index, VirtualMidiPortInfo& info) override;
    int addPort(const std::string& client, const std::string& firstName,
                const std::string& secondName) override;
    int removePort(const std::string& client, int portId) override;
    int connect(const std::string& client, int index, Side side, MidiInputCallback* callback,
                std::unique_ptr<VirtualMidiConnection>& connection) override;
    std::string errorText(int code) const override;

protected:
    // The native ports of a new virtual port; null with code set when they cannot be made.
    virtual std::shared_ptr<Port> createPort(const std::string& firstName,
                                             const std::string& secondName, int& code) = 0;
    // The ports made earlier are gone (the bus went away): none are listed.
    virtual bool portsAlive() { return isBusInstalled(); }
    // Derived classes call this first thing in their destructor, while createPort's ports can
    // still be closed.
    void dropPorts();

private:
    // Under the mutex: dead ports are made again (connections to the old ones stay dead) or
    // dropped; the old ones go to gone, to be closed once the lock is released.
    void renewDeadLocked(std::vector<std::shared_ptr<Port>>& gone);

    std::mutex mutex_; // the list; never taken on an input thread
    std::vector<std::shared_ptr<Port>> ports_;
    int nextId_ = 1;
};

} // namespace Platform
