// The ALSA sequencer backend against the kernel's own "Midi Through" port, where the sequencer
// exists.
#include "platform/linux/AlsaSequencerMidiSystem.h"
#include "../midi/MidiPortsTestSupport.h"
#include "../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

using Collect = MidiPortsTest::CollectingInput;

TEST(AlsaSequencerMidiSystemTest, EveryKindOfMessagePassesThroughTheSequencer) {
    // Skips rather than fails on machines without a sequencer.
    if (!Platform::AlsaSequencerMidiSystem::sequencerAnswers())
        GTEST_SKIP() << "skipped: no ALSA sequencer here (/dev/snd/seq is missing)";
    Platform::AlsaSequencerMidiSystem system("Corvane test");
    std::string through;
    // Takes the id of the last output whose name contains "Midi Through".
    for (const Platform::MidiPortInfo& info : system.ports(false))
        if (info.name.find("Midi Through") != std::string::npos)
            through = info.id;
    if (through.empty())
        GTEST_SKIP() << "skipped: the sequencer has no Midi Through port";
    // rfind at position 0 tests for a prefix: no listed port, in either direction, may start with
    // this client's name.
    for (bool isInput : {true, false})
        for (const Platform::MidiPortInfo& info : system.ports(isInput))
            EXPECT_NE(info.name.rfind("Corvane test", 0), 0u) << info.name;

    Collect collect;
    std::unique_ptr<Platform::MidiInputPort> in;
    std::unique_ptr<Platform::MidiOutputPort> out;
    std::string error;
    ASSERT_EQ(system.openInput(through, collect, in, error), Platform::MidiResult::kOk) << error;
    ASSERT_EQ(system.openOutput(through, out, error), Platform::MidiResult::kOk) << error;
    // A 5000-byte system exclusive: F0, then 0x11 filler, then F7.
    Bytes sysex(5000, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    // A note on, the long exclusive, timing clock F8 and active sensing FE, each of which must
    // arrive whole.
    const std::vector<Bytes> sent{{0x90, 0x3C, 0x40}, sysex, {0xF8}, {0xFE}};
    for (const Bytes& message : sent)
        ASSERT_EQ(out->sendLong(message.data(), int(message.size())), Platform::MidiResult::kOk);
    // Waits until at least as many messages have arrived as were sent, then expects them in the
    // same order.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return collect.take().size() >= sent.size(); }));
    EXPECT_EQ(collect.take(), sent);
}

} // namespace
