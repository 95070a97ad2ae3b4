// The engine's virtual ports over a private JACK server: they show up in jack_lsp, peers nobody
// here wrote exchange MIDI with them, and a count of 0 closes them.
#include "JackPeers.h"

#include "../midi/MidiPortsTestSupport.h"
#include "../support/WaitUntil.h"
#include "midi/MIDIAlias.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MIDIRouter.h"
#include "midi/MidiManager.h"
#include "midi/MidiSystemFactory.h"
#include "midi/VMIDIFactory.h"
#include "platform/linux/HeadlessDialogs.h"
#include "platform/linux/JackMidiSystem.h"
#include "platform/linux/JackVirtualMidiLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace {

using JackPeers::Process;
using Strings = std::vector<std::string>;
using TestSupport::waitUntil;

// Keys each temporary file to the process id so two runs on one machine never share a file; pid
// 4711 and "lsp" give /tmp/corvane-e2e-4711-lsp.
std::string tempPath(const std::string& what) {
    return "/tmp/corvane-e2e-" + std::to_string(getpid()) + "-" + what;
}

class JackVirtualPortsTest : public ::testing::Test {
protected:
    // The order of steps matters: the private server must answer before the JACK system connects,
    // the library and both factories wrap that one system, and the manager starts only after the
    // control listener and both factories are registered with it.
    void SetUp() override {
        ASSERT_TRUE(server.start()) << "cannot start a private JACK server";
        system = std::make_unique<Platform::JackMidiSystem>();
        ASSERT_TRUE(system->isConnected());
        library = std::make_unique<Platform::JackVirtualMidiLibrary>(*system);
        systemPorts = std::make_unique<Tr::MidiSystemFactory>(*system);
        vmidi = std::make_unique<Tr::VMIDIFactory>(library.get(), dialogs);
        // A settle time of 0 milliseconds, so the port count changes below are not delayed before
        // jack_lsp is asked.
        vmidi->setSettleMillis(0);
        manager.addDeviceControlListener(&control);
        manager.addFactory(systemPorts.get());
        manager.addFactory(vmidi.get());
        manager.start();
    }
    // Undoes SetUp in reverse, and the server member is destroyed only after every client built on
    // it is gone.
    void TearDown() override {
        // a client closed while the test's peer is still leaving the server can take libjack's
        // lock with it: let the peer go first
        if (system && system->isConnected()) {
            // Waits for the peers' ports, seen in both directions, to leave the server; the result
            // is ignored, so teardown goes on after the wait times out too.
            waitUntil([&] { return system->ports(true).empty() && system->ports(false).empty(); });
            usleep(200000);
        }
        // The manager stops before the factories it uses are removed and destroyed.
        manager.stop();
        if (vmidi)
            manager.removeFactory(vmidi.get());
        if (systemPorts)
            manager.removeFactory(systemPorts.get());
        manager.removeDeviceControlListener(&control);
        // Reset in reverse order of creation: vmidi was given the library, and the library and
        // systemPorts were built on system.
        vmidi.reset();
        systemPorts.reset();
        library.reset();
        system.reset();
        // Deletes every output file that jackPorts and the tests recorded.
        for (const std::string& file : files)
            std::remove(file.c_str());
    }

    // The ports jack_lsp lists.
    Strings jackPorts() {
        // Runs jack_lsp with its output written to a per-process file, waits for it to finish,
        // then splits that file into one port name per line; the file is recorded so TearDown
        // removes it.
        const std::string file = tempPath("lsp");
        files.push_back(file);
        Process lsp;
        EXPECT_TRUE(lsp.start({"jack_lsp"}, file));
        lsp.finish();
        Strings ports;
        std::istringstream lines(JackPeers::readFile(file));
        std::string line;
        while (std::getline(lines, line))
            ports.push_back(line);
        return ports;
    }
    // Keeps only ports whose full name begins with this client's name and a colon, strips that
    // prefix and sorts, so the checks do not depend on jack_lsp's order; "client:Vorn Corvane 1
    // in" becomes "Vorn Corvane 1 in".
    Strings ownPorts() {
        Strings own;
        const std::string prefix = system->clientName() + ":";
        for (const std::string& port : jackPorts())
            if (port.rfind(prefix, 0) == 0)
                own.push_back(port.substr(prefix.size()));
        std::sort(own.begin(), own.end());
        return own;
    }
    // Looks up the alias manager's entry for a name and direction; the tests read a nullptr result
    // as the alias being gone.
    Tr::MIDIAlias* alias(const char* name, bool isInput) {
        return aliases.getAlias(name, isInput ? Tr::MIDIAlias::kIn : Tr::MIDIAlias::kOut, false, 0);
    }
    // Finds the manager's entry for the virtual device in that direction; a negative slot fails
    // the test before any open is tried.
    void open(const char* name, bool isInput) {
        const int slot = manager.findEntry(name, Tr::MidiDeviceFactory::kTypeVirtual, isInput);
        ASSERT_GE(slot, 0) << name;
        EXPECT_TRUE(manager.open(slot, isInput)) << name;
    }

    JackPeers::Server server; // outlives every client
    MidiPortsTest::RecordingControl control;
    Platform::HeadlessDialogs dialogs{[](const std::string&) {}};
    Tr::MIDIAliasManager aliases;
    Tr::MidiManager manager{Tr::MidiManager::Options{&aliases, true}};
    // The router keeps pointers to aliases and manager, which are declared, and so constructed,
    // before it.
    Tr::MIDIRouter router{Tr::MIDIRouter::Options{&aliases, &manager, true}};
    std::unique_ptr<Platform::JackMidiSystem> system;
    std::unique_ptr<Platform::JackVirtualMidiLibrary> library;
    std::unique_ptr<Tr::MidiSystemFactory> systemPorts;
    std::unique_ptr<Tr::VMIDIFactory> vmidi;
    Strings files;
};

// Two pairs give four ports, listed sorted by ownPorts.
TEST_F(JackVirtualPortsTest, TwoPortPairsCarryMidiFromAndToPeersAndZeroClosesThem) {
    ASSERT_TRUE(vmidi->setPortCount({2, "Vorn Corvane", false, true, false}));
    EXPECT_EQ(ownPorts(), (Strings{"Vorn Corvane 1 in", "Vorn Corvane 1 out", "Vorn Corvane 2 in",
                                   "Vorn Corvane 2 out"}));
    // the engine's own ports are virtual ports, never system ports
    for (const Platform::MidiPortInfo& info : system->ports(true))
        EXPECT_EQ(info.id.find("Vorn Corvane"), std::string::npos) << info.id;

    // Pair 1's input and pair 2's output are opened and routed, so MIDI that enters pair 1 should
    // leave through pair 2.
    open("Vorn Corvane 1 Virtual In", true);
    open("Vorn Corvane 2 Virtual Out", false);
    router.createRoute(alias("Vorn Virtual Port 1", true), alias("Vorn Virtual Port 2", false));

    Process peer;
    const std::string received = tempPath("peer");
    files.push_back(received);
    // The peer script registers as client vpeer and writes "ready", then every message it
    // receives, to the file.
    ASSERT_TRUE(peer.start({"/usr/bin/python3", "-c", JackPeers::kPeerScript, "vpeer"}, received));
    // jack_connect needs the peer's ports, so it waits until the file begins with "ready".
    ASSERT_TRUE(waitUntil([&] { return JackPeers::readFile(received).find("ready") == 0; }));
    const std::string own = system->clientName() + ":";
    // Peer out into pair 1's input, and pair 2's output back into the peer's input client.
    ASSERT_EQ(JackPeers::run({"jack_connect", "vpeer:out", own + "Vorn Corvane 1 in"}), 0);
    ASSERT_EQ(JackPeers::run({"jack_connect", own + "Vorn Corvane 2 out", "vpeer-in:in"}), 0);

    // A note-on and a short system-exclusive message; both must arrive unchanged and in order
    // after crossing the route.
    peer.say("90 3C 40");
    peer.say("F0 7E 01 02 F7");
    ASSERT_TRUE(waitUntil([&] {
        return JackPeers::readFile(received) == "ready\n90 3C 40\nF0 7E 01 02 F7\n";
    })) << JackPeers::readFile(received);

    // Drains what the control has recorded so far, so the next take holds only what the count of 0
    // caused.
    control.take();
    ASSERT_TRUE(vmidi->setPortCount({0, "", false, true, false}));
    // closed ports stay registered, disconnected and renamed, until an open takes them again
    EXPECT_EQ(ownPorts(), (Strings{"unused in 1", "unused in 2", "unused out 1", "unused out 2"}));
    const Strings closed = control.take();
    EXPECT_NE(std::find(closed.begin(), closed.end(),
                        "message: Closed MIDI IN: Vorn Corvane 1 Virtual In"),
              closed.end());
    // Port 2's alias is gone, while port 1's stays because a route still names it.
    EXPECT_EQ(alias("Vorn Virtual Port 2", true), nullptr);
    ASSERT_NE(alias("Vorn Virtual Port 1", true), nullptr); // the route still names it
    EXPECT_TRUE(alias("Vorn Virtual Port 1", true)->hasFlag(Tr::MIDIAlias::kInternal));

    // A count of 1 takes the first unused pair back under its name, and pair 2 stays unused.
    ASSERT_TRUE(vmidi->setPortCount({1, "Vorn Corvane", false, true, false}));
    EXPECT_EQ(ownPorts(),
              (Strings{"Vorn Corvane 1 in", "Vorn Corvane 1 out", "unused in 2", "unused out 2"}));
}

TEST_F(JackVirtualPortsTest, PortsGoWithTheServerAndComeBackWithIt) {
    ASSERT_TRUE(vmidi->setPortCount({1, "Vorn Corvane", false, true, false}));
    open("Vorn Corvane 1 Virtual In", true);
    control.take();
    // Polls the control until the wanted line turns up; each take drains the recorded lines, so
    // lines before it are consumed and a line is only seen once.
    const auto seen = [&](const std::string& wanted) {
        return waitUntil([&] {
            for (const std::string& line : control.take())
                if (line == wanted)
                    return true;
            return false;
        });
    };

    // With the server gone the client disconnects, the open input reports closed and the port
    // count reads 0.
    server.stop();
    ASSERT_TRUE(waitUntil([&] { return !system->isConnected(); }));
    EXPECT_TRUE(seen("message: Closed MIDI IN: Vorn Corvane 1 Virtual In"));
    EXPECT_EQ(vmidi->portCount(), 0);

    // After a restart the test expects the same pair back and its input reopened.
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitUntil([&] { return system->isConnected(); }));
    EXPECT_TRUE(seen("message: Opened MIDI IN: Vorn Corvane 1 Virtual In"));
    EXPECT_EQ(ownPorts(), (Strings{"Vorn Corvane 1 in", "Vorn Corvane 1 out"}));
}

} // namespace
