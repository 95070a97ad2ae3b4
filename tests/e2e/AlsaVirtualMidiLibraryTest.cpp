// Virtual ports of the ALSA sequencer, where the sequencer exists: another sequencer client
// sees them and exchanges MIDI with them; the engine's own listing leaves them out.
#include "platform/linux/AlsaVirtualMidiLibrary.h"
#include "../midi/MidiPortsTestSupport.h"
#include "../support/WaitUntil.h"
#include "platform/linux/AlsaSequencerMidiSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Platform::VirtualMidiLibrary;

using Collect = MidiPortsTest::CollectingInput;

// Returns the id of the first port in that direction whose name contains part, or an empty string
// if there is none.
std::string portNamed(Platform::MidiSystem& system, bool isInput, const std::string& part) {
    for (const Platform::MidiPortInfo& info : system.ports(isInput))
        if (info.name.find(part) != std::string::npos)
            return info.id;
    return "";
}

TEST(AlsaVirtualMidiLibraryTest, AnotherClientExchangesMidiWithTheVirtualPort) {
    if (!Platform::AlsaSequencerMidiSystem::sequencerAnswers())
        GTEST_SKIP() << "skipped: no ALSA sequencer here (/dev/snd/seq is missing)";
    Platform::AlsaVirtualMidiLibrary library("Corvane test");
    ASSERT_TRUE(library.isBusInstalled());
    // Adds a virtual port named "VP 1".
    ASSERT_EQ(library.addPort("", "VP 1", "VP 1"), VirtualMidiLibrary::kOk);
    Collect engineSide;
    std::unique_ptr<Platform::VirtualMidiConnection> in, out;
    // The engine's side receives into engineSide; the first side is opened with no callback and
    // used only to send.
    ASSERT_EQ(library.connect("", 0, VirtualMidiLibrary::kSecondSide, &engineSide, in),
              VirtualMidiLibrary::kOk);
    ASSERT_EQ(library.connect("", 0, VirtualMidiLibrary::kFirstSide, nullptr, out),
              VirtualMidiLibrary::kOk);

    // A system under the library's own client name does not list the virtual port in either
    // direction.
    Platform::AlsaSequencerMidiSystem own("Corvane test");
    EXPECT_EQ(portNamed(own, true, "VP 1"), "");
    EXPECT_EQ(portNamed(own, false, "VP 1"), "");

    Platform::AlsaSequencerMidiSystem peer("Peer");
    std::string toVirtual, fromVirtual;
    // A separate client named "Peer" must see the port in both directions; both lookups are
    // retried because the port may take a while to appear.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        toVirtual = portNamed(peer, false, "VP 1");
        fromVirtual = portNamed(peer, true, "VP 1");
        return !toVirtual.empty() && !fromVirtual.empty();
    }));
    Collect peerSide;
    std::unique_ptr<Platform::MidiInputPort> peerIn;
    std::unique_ptr<Platform::MidiOutputPort> peerOut;
    std::string error;
    ASSERT_EQ(peer.openInput(fromVirtual, peerSide, peerIn, error), Platform::MidiResult::kOk)
        << error;
    ASSERT_EQ(peer.openOutput(toVirtual, peerOut, error), Platform::MidiResult::kOk) << error;

    const Bytes note{0x90, 0x3C, 0x40}, control{0xB0, 0x07, 0x7F};
    // Peer to engine: the note sent into the virtual port must reach engineSide unchanged.
    ASSERT_EQ(peerOut->sendShort(note.data(), 3), Platform::MidiResult::kOk);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !engineSide.take().empty(); }));
    EXPECT_EQ(engineSide.take(), std::vector<Bytes>{note});
    // Engine to peer: the control change sent through the first side must reach the peer's input.
    ASSERT_EQ(out->send(control.data(), 3), VirtualMidiLibrary::kOk);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !peerSide.take().empty(); }));
    EXPECT_EQ(peerSide.take(), std::vector<Bytes>{control});
}

} // namespace
