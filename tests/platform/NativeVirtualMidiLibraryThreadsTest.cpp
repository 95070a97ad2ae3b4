// The list and the connections the Linux virtual port backends share, over ports that only
// count: connecting, names, removal, and no delivery after a disconnect returns.
#include "platform/linux/NativeVirtualMidiLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Platform::MidiInputCallback;
using Platform::NativeVirtualMidiLibrary;
using Platform::VirtualMidiConnection;
using Platform::VirtualMidiLibrary;
using Platform::VirtualMidiPortInfo;

// Stands in for a native port: sendOut only counts calls, and alive lets a test declare the native
// port gone.
class CountingPort final : public NativeVirtualMidiLibrary::Port {
public:
    int sendOut(const uint8_t*, int) override {
        sent.fetch_add(1);
        return VirtualMidiLibrary::kOk;
    }
    bool isAlive() const override { return alive.load(); }
    std::atomic<int> sent{0};
    std::atomic<bool> alive{true};
};

class CountingLibrary final : public NativeVirtualMidiLibrary {
public:
    // Calls dropPorts before the base part of the library is destroyed.
    ~CountingLibrary() override { dropPorts(); }
    bool isBusInstalled() override { return true; }
    std::shared_ptr<CountingPort> last;

    bool refuse = false; // createPort fails

protected:
    // Each successful call replaces last, so a test reads the newest port from it right after
    // addPort or after a port is made again.
    std::shared_ptr<Port> createPort(const std::string&, const std::string&, int& code) override {
        if (refuse) {
            code = kFailed;
            return nullptr;
        }
        last = std::make_shared<CountingPort>();
        return last;
    }
};

// Counts what arrives, and what arrives after it was told it is gone.
class Receiver final : public MidiInputCallback {
public:
    // received counts every call; late counts those that arrive after gone was set, which must
    // stay zero once the connection is released.
    void midiInput(const uint8_t*, int, int64_t) override {
        received.fetch_add(1);
        if (gone.load())
            late.fetch_add(1);
    }
    void midiInputLost(bool, const std::string&) override {}
    std::atomic<bool> gone{false};
    std::atomic<int> received{0};
    std::atomic<int> late{0};
};

TEST(NativeVirtualMidiLibrary, PortsConnectionsAndNames) {
    CountingLibrary library;
    // B is added before A, and ports are listed in creation order, not by name.
    ASSERT_EQ(library.addPort("", "B", "B"), VirtualMidiLibrary::kOk);
    ASSERT_EQ(library.addPort("", "A", "A"), VirtualMidiLibrary::kOk);
    // Reusing the name A, or an empty name, is refused with kBadName.
    EXPECT_EQ(library.addPort("", "A", "other"), VirtualMidiLibrary::kBadName);
    EXPECT_EQ(library.addPort("", "", "C"), VirtualMidiLibrary::kBadName);
    ASSERT_EQ(library.portCount(""), 2);
    VirtualMidiPortInfo first, second;
    ASSERT_EQ(library.portInfo("", 0, first), VirtualMidiLibrary::kOk);
    ASSERT_EQ(library.portInfo("", 1, second), VirtualMidiLibrary::kOk);
    EXPECT_EQ(first.firstName, "B");
    EXPECT_LT(first.identifier, second.identifier); // creation order
    EXPECT_EQ(second.kind, VirtualMidiPortInfo::kBothSides);

    Receiver receiver;
    std::unique_ptr<VirtualMidiConnection> in, again, out;
    // Index 1 is port A. Its second side takes one receiver, so a second connect gets kPortInUse,
    // while its first side can still be connected without a receiver.
    EXPECT_EQ(library.connect("", 1, VirtualMidiLibrary::kSecondSide, &receiver, in),
              VirtualMidiLibrary::kOk);
    EXPECT_EQ(library.connect("", 1, VirtualMidiLibrary::kSecondSide, &receiver, again),
              VirtualMidiLibrary::kPortInUse);
    EXPECT_EQ(library.connect("", 1, VirtualMidiLibrary::kFirstSide, nullptr, out),
              VirtualMidiLibrary::kOk);
    // Index 2 is past the two ports, so kNoSuchPort.
    EXPECT_EQ(library.connect("", 2, VirtualMidiLibrary::kFirstSide, nullptr, again),
              VirtualMidiLibrary::kNoSuchPort);
    const uint8_t note[3] = {0x90, 0x3C, 0x40};
    // in was opened on the receiving side, so it cannot send; out sends through the port's
    // sendOut.
    EXPECT_EQ(in->send(note, 3), VirtualMidiLibrary::kNoSuchSide);
    EXPECT_EQ(out->send(note, 3), VirtualMidiLibrary::kOk);
    // Input fed into the native port reaches the receiver connected on the second side.
    library.last->midiInput(note, 3, -1);
    EXPECT_EQ(receiver.received.load(), 1);

    // a removed port is listed no more; its open sides keep working until they close
    std::shared_ptr<CountingPort> removed = library.last;
    // Removal uses the id from portInfo; removing it again finds nothing.
    EXPECT_EQ(library.removePort("", second.id), VirtualMidiLibrary::kOk);
    EXPECT_EQ(library.removePort("", second.id), VirtualMidiLibrary::kNoSuchPort);
    EXPECT_EQ(library.portCount(""), 1);
    // out still sends after removal because the port object lives on; its count reaches 2, the
    // send before removal and this one.
    EXPECT_EQ(out->send(note, 3), VirtualMidiLibrary::kOk);
    EXPECT_EQ(removed->sent.load(), 2);
}

TEST(NativeVirtualMidiLibrary, PortsWhoseNativePortsWentAreMadeAgainOrDropped) {
    CountingLibrary library;
    ASSERT_EQ(library.addPort("", "A", "A"), VirtualMidiLibrary::kOk);
    std::shared_ptr<CountingPort> first = library.last;
    ASSERT_EQ(library.addPort("", "B", "B"), VirtualMidiLibrary::kOk);
    std::shared_ptr<CountingPort> second = library.last;
    VirtualMidiPortInfo before, after;
    ASSERT_EQ(library.portInfo("", 0, before), VirtualMidiLibrary::kOk);

    // When a native port reports itself dead, portCount makes it again through createPort; the
    // listing keeps the same identifier and name.
    first->alive.store(false);
    ASSERT_EQ(library.portCount(""), 2);
    EXPECT_NE(library.last, first); // made again
    ASSERT_EQ(library.portInfo("", 0, after), VirtualMidiLibrary::kOk);
    EXPECT_EQ(after.identifier, before.identifier);
    EXPECT_EQ(after.firstName, "A");

    // With createPort refusing, the dead port B cannot be made again and is dropped from the list,
    // leaving A.
    library.refuse = true;
    second->alive.store(false);
    EXPECT_EQ(library.portCount(""), 1);
    ASSERT_EQ(library.portInfo("", 0, after), VirtualMidiLibrary::kOk);
    EXPECT_EQ(after.firstName, "A");
}

TEST(NativeVirtualMidiLibrary, NothingArrivesOnceADisconnectReturns) {
    CountingLibrary library;
    ASSERT_EQ(library.addPort("", "P", "P"), VirtualMidiLibrary::kOk);
    std::shared_ptr<CountingPort> port = library.last;
    std::atomic<bool> stop{false};
    // A second thread feeds clock bytes into the port without pause while connections come and go.
    std::thread input([&] {
        const uint8_t clock = 0xF8;
        while (!stop.load())
            port->midiInput(&clock, 1, -1);
    });
    int received = 0;
    int late = 0;
    // Each of 200 rounds connects a fresh receiver, waits for at least one message, then releases
    // the connection and marks the receiver gone.
    for (int round = 0; round < 200; ++round) {
        Receiver receiver;
        std::unique_ptr<VirtualMidiConnection> connection;
        ASSERT_EQ(library.connect("", 0, VirtualMidiLibrary::kSecondSide, &receiver, connection),
                  VirtualMidiLibrary::kOk);
        while (receiver.received.load() == 0)
            std::this_thread::yield();
        // Once reset returns, no midiInput may reach the receiver, so any call after gone is set
        // counts as late.
        connection.reset();
        receiver.gone.store(true);
        // The yield gives the feeding thread a chance to deliver a late message before the counts
        // are read.
        std::this_thread::yield();
        received += receiver.received.load();
        late += receiver.late.load();
    }
    stop.store(true);
    input.join();
    // Each round saw at least one message, and none arrived after its disconnect returned.
    EXPECT_GE(received, 200);
    EXPECT_EQ(late, 0);
}

} // namespace
