#include "midi/MidiInputBase.h"

#include "MidiPortsTestSupport.h"
#include "foundation/SystemClock.h"
#include "midi/InvalidEventReport.h"
#include "midi/MidiDeviceFactory.h"
#include "platform/fake/ManualClock.h"

#include "../support/ReportedMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using MidiPortsTest::hex;
using MidiPortsTest::hexText;
using MidiPortsTest::NoFactory;
using MidiPortsTest::TestInput;

struct Received {
    int64_t timestamp;
    std::string bytes;
};

class Listener : public Tr::MidiInputBase::DataListener {
public:
    void midiData(Tr::MidiInputBase*, int64_t timestamp, const uint8_t* data, int length) override {
        received.push_back({timestamp, hexText(data, length)});
    }
    std::vector<Received> received;
};

// Records what the device layer tells the manager.
class FactoryListener : public Tr::MidiDeviceFactory::Listener {
public:
    void deviceOpened(Tr::MidiDeviceBase*) override { events.push_back("opened"); }
    void deviceError(Tr::MidiDeviceBase*, const Vorn::VString& message) override {
        events.push_back("error " + MidiPortsTest::str(message));
    }
    void deviceClosed(Tr::MidiDeviceBase*) override { events.push_back("closed"); }
    void deviceLost(Tr::MidiDeviceBase*) override { events.push_back("lost"); }
    std::vector<std::string> events;
};

class MidiInputBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        Vorn::useClock(&clock);
        factory.setListener(&events);
        input.setDataListener(&listener);
    }
    void TearDown() override { Vorn::useClock(nullptr); }

    void block(const char* text) {
        const std::vector<uint8_t> bytes = hex(text);
        input.feedBlock(bytes.data(), int(bytes.size()));
    }

    Platform::ManualClock clock{5000};
    // The listeners outlive the factory and the input that tell them of their end.
    FactoryListener events;
    Listener listener;
    NoFactory factory;
    TestInput input{&factory};
};

TEST_F(MidiInputBaseTest, BlocksGoThroughTheParserAndStampTimeSinceOpen) {
    Vorn::VString error;
    ASSERT_TRUE(input.open(error));
    clock.advance(40);
    block("90 3C 40"); // direct
    block("3E 40");    // running status of the direct block
    block("F0 01 02"); // pieces of a system exclusive
    block("03 F7");
    block("B0 07"); // a message split over blocks
    clock.advance(2);
    block("64");
    ASSERT_EQ(listener.received.size(), 4u);
    EXPECT_EQ(listener.received[0].bytes, "90 3C 40");
    EXPECT_EQ(listener.received[0].timestamp, 40);
    EXPECT_EQ(listener.received[1].bytes, "90 3E 40");
    EXPECT_EQ(listener.received[2].bytes, "F0 01 02 03 F7");
    EXPECT_EQ(listener.received[3].bytes, "B0 07 64");
    EXPECT_EQ(listener.received[3].timestamp, 42);

    // A 3-byte block that is not a plain channel message is parsed, not passed on as it is.
    listener.received.clear();
    block("C0 05 06");
    ASSERT_EQ(listener.received.size(), 2u);
    EXPECT_EQ(listener.received[0].bytes, "C0 05");
    EXPECT_EQ(listener.received[1].bytes, "C0 06");
}

TEST_F(MidiInputBaseTest, InvalidEventsAreDroppedCountedAndReportedOncePerBurst) {
    TestSupport::ReportedMessages reports;
    Vorn::VString error;
    ASSERT_TRUE(input.open(error));
    block("B0 07");    // a message cut short, completed by a later event
    block("90 80 80"); // dropped: the split message is not disturbed
    block("64");
    block("90 3C 80");
    block("90 3C 40");
    ASSERT_EQ(listener.received.size(), 2u);
    EXPECT_EQ(listener.received[0].bytes, "B0 07 64");
    EXPECT_EQ(listener.received[1].bytes, "90 3C 40");
    EXPECT_EQ(input.invalidEventCount(), 2u);
    const std::string first =
        "1 Dropped an invalid MIDI event from MIDI IN \"Keys\": 90 80 80 (1 since the port was "
        "opened)";
    EXPECT_EQ(reports.lines(), std::vector<std::string>{first});

    // the burst goes on while invalid events keep coming; a quiet second ends it
    clock.advance(Tr::InvalidEventReport::kQuietMillis - 1);
    block("C0 80");
    clock.advance(Tr::InvalidEventReport::kQuietMillis);
    std::vector<uint8_t> longEvent = hex("F2 01 F0");
    longEvent.resize(20, 0x11);
    input.feedBlock(longEvent.data(), int(longEvent.size()));
    EXPECT_EQ(reports.lines(),
              (std::vector<std::string>{first, "1 Dropped an invalid MIDI event from MIDI IN "
                                               "\"Keys\": F2 01 F0 11 11 11 11 11 11 11 11 11 "
                                               "... (20 bytes) (4 since the port was opened)"}));
    EXPECT_EQ(listener.received.size(), 2u);

    // counted afresh once the port is opened again
    input.close();
    ASSERT_TRUE(input.open(error));
    EXPECT_EQ(input.invalidEventCount(), 0u);
}

TEST_F(MidiInputBaseTest, PassFlagsAndMissingListener) {
    Vorn::VString error;
    ASSERT_TRUE(input.open(error));
    input.setPassTimingClock(false);
    input.setPassActiveSensing(false);
    block("F8 FE FA");
    ASSERT_EQ(listener.received.size(), 1u);
    EXPECT_EQ(listener.received[0].bytes, "FA");

    input.setDataListener(nullptr);
    const std::vector<uint8_t> note = hex("90 3C 40");
    EXPECT_EQ(input.feedBlock(note.data(), 3), -1);
}

TEST_F(MidiInputBaseTest, OpenCloseAndLostTellTheListener) {
    Vorn::VString error;
    input.failOpen = true;
    EXPECT_FALSE(input.open(error));
    EXPECT_EQ(MidiPortsTest::str(error), "refused");
    EXPECT_TRUE(events.events.empty());

    input.failOpen = false;
    ASSERT_TRUE(input.open(error));
    EXPECT_TRUE(input.open(error)); // already open
    input.lost();
    EXPECT_FALSE(input.isOpen());
    EXPECT_FALSE(input.isConnected());
    input.close(); // neither open nor connected: nothing
    EXPECT_EQ(events.events, (std::vector<std::string>{"opened", "closed", "lost"}));

    // A close forgets a message in progress.
    ASSERT_TRUE(input.open(error));
    block("90 3C");
    input.close();
    ASSERT_TRUE(input.open(error));
    block("40");
    EXPECT_TRUE(listener.received.empty());
}

} // namespace
