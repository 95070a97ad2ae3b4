/*
 * Checks that the byte-stream parser turns raw input into whole MIDI messages handed one by one to
 * a sink. The cases cover running status, real-time bytes that interleave other messages, stray
 * data, incomplete messages left pending, and system exclusive split into chunks of at most
 * kMaxChunk bytes. It also checks two static helpers: misplacedStatus, which finds a status byte
 * where a data byte is due, and messageLength, the length a status byte implies. The parse helper
 * builds a new parser for each call, so nothing carries over between cases. The chunk and reset
 * tests keep one parser across calls to test what it holds.
 */
#include "midi/MidiStreamParser.h"

#include "MidiPortsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using MidiPortsTest::hex;
using MidiPortsTest::hexText;
using Tr::MidiStreamParser;

// Records each delivered message as hex text in delivery order, so a real-time byte that arrives
// inside another message shows before it.
class Collect : public MidiStreamParser::Sink {
public:
    void midiMessage(const uint8_t* data, int length) override {
        messages.push_back(hexText(data, length));
    }
    std::vector<std::string> messages;
};

// Builds a new parser for each call. The flags choose whether F8 timing clock and FE active
// sensing are delivered, and bytes still incomplete at the end are never delivered.
std::vector<std::string> parse(const std::string& input, bool passClock = true,
                               bool passSensing = true) {
    MidiStreamParser parser;
    parser.setPassTimingClock(passClock);
    parser.setPassActiveSensing(passSensing);
    Collect sink;
    const std::vector<uint8_t> bytes = hex(input);
    parser.parse(bytes.data(), int(bytes.size()), sink);
    return sink.messages;
}

struct Case {
    const char* name;
    const char* input;
    std::vector<std::string> expected;
};

TEST(MidiStreamParser, DeliversCompleteMessages) {
    // Real-time bytes are delivered at once, and the message around them completes afterwards. A
    // new status byte delivers an unfinished message as it stands, so "90 3C" comes before "B0 07
    // 64". F6 and the undefined F4, F5, F9 and FD stand alone. Data bytes that follow system
    // exclusive, system common or no status at all are dropped.
    const Case cases[] = {
        {"note on", "90 3C 40", {"90 3C 40"}},
        {"running status", "90 3C 40 3E 40", {"90 3C 40", "90 3E 40"}},
        {"running status of a 2-byte message", "C0 05 06", {"C0 05", "C0 06"}},
        {"clock inside a note on", "90 F8 3C 40", {"F8", "90 3C 40"}},
        {"clock between data bytes", "90 3C F8 40", {"F8", "90 3C 40"}},
        {"real-time bytes inside sysex", "F0 01 FE 02 F7", {"FE", "F0 01 02 F7"}},
        {"stray data without running status", "3C 40 90 3C 40", {"90 3C 40"}},
        {"data after sysex has no running status", "F0 01 F7 3C 40", {"F0 01 F7"}},
        {"system common clears running status", "90 3C 40 F1 01 3C 40", {"90 3C 40", "F1 01"}},
        {"song position", "F2 01 02", {"F2 01 02"}},
        {"tune request alone, note completes", "90 3C F6 40", {"F6", "90 3C 40"}},
        {"undefined status alone", "F4 F5 F9 FD", {"F4", "F5", "F9", "FD"}},
        {"interrupted message delivered as it came", "90 3C B0 07 64", {"90 3C", "B0 07 64"}},
        {"unterminated sysex ends at the next status",
         "F0 01 02 90 3C 40",
         {"F0 01 02", "90 3C 40"}},
        {"lone end of exclusive", "F7", {"F7"}},
        {"truncated message stays pending", "90 3C", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.input), c.expected) << c.name;
}

// Each flag drops only its own byte; FA passes either way.
TEST(MidiStreamParser, DropsClockAndSensingUnlessPassed) {
    EXPECT_EQ(parse("F8 FE 90 3C 40", false, true), (std::vector<std::string>{"FE", "90 3C 40"}));
    EXPECT_EQ(parse("F8 FE 90 3C 40", true, false), (std::vector<std::string>{"F8", "90 3C 40"}));
    EXPECT_EQ(parse("F8 FE FA", false, false), (std::vector<std::string>{"FA"}));
}

// 5000 bytes are cut into 2048, 2048 and 904, which adds up to 5000. F0 opens the first chunk, F7
// closes the last, and the parser is idle once F7 has passed.
TEST(MidiStreamParser, SplitsLongSystemExclusiveIntoChunks) {
    MidiStreamParser parser;
    std::vector<std::vector<uint8_t>> chunks;
    struct Keep : MidiStreamParser::Sink {
        std::vector<std::vector<uint8_t>>* chunks;
        void midiMessage(const uint8_t* data, int length) override {
            chunks->emplace_back(data, data + length);
        }
    } sink;
    sink.chunks = &chunks;

    std::vector<uint8_t> message(5000, 0x11);
    message.front() = 0xF0;
    message.back() = 0xF7;
    parser.parse(message.data(), int(message.size()), sink);

    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].size(), 2048u);
    EXPECT_EQ(chunks[1].size(), 2048u);
    EXPECT_EQ(chunks[2].size(), 904u);
    EXPECT_EQ(chunks[0].front(), 0xF0);
    EXPECT_EQ(chunks[2].back(), 0xF7);
    std::vector<uint8_t> joined;
    for (const auto& chunk : chunks)
        joined.insert(joined.end(), chunk.begin(), chunk.end());
    EXPECT_EQ(joined, message);
    EXPECT_TRUE(parser.isIdle());

    // A huge unterminated one never grows a chunk past the limit and ends at the next status.
    chunks.clear();
    // 1 << 20 is 1048576 bytes with no F7. The loop skips the last chunk, which must be the note
    // whose status byte ended the exclusive. The other chunks must add up to the whole input, so
    // nothing was lost or added.
    std::vector<uint8_t> huge(1 << 20, 0x22);
    huge.front() = 0xF0;
    parser.parse(huge.data(), int(huge.size()), sink);
    const uint8_t note[] = {0x90, 0x3C, 0x40};
    parser.parse(note, 3, sink);
    size_t total = 0;
    for (size_t i = 0; i + 1 < chunks.size(); ++i) {
        EXPECT_LE(chunks[i].size(), size_t(MidiStreamParser::kMaxChunk));
        total += chunks[i].size();
    }
    EXPECT_EQ(total, huge.size());
    EXPECT_EQ(chunks.back(), std::vector<uint8_t>(note, note + 3));
}

// reset discards the pending "90 3C" and the running status. "40 3E 40" is then stray data, so
// nothing is delivered. Without reset, 40 would complete "90 3C 40".
TEST(MidiStreamParser, ResetForgetsRunningStatus) {
    MidiStreamParser parser;
    Collect sink;
    const std::vector<uint8_t> first = hex("90 3C");
    parser.parse(first.data(), int(first.size()), sink);
    parser.reset();
    const std::vector<uint8_t> rest = hex("40 3E 40");
    parser.parse(rest.data(), int(rest.size()), sink);
    EXPECT_TRUE(sink.messages.empty());
}

// The position is the index of the first status byte where a data byte is due, or -1. Real-time
// bytes and F6 are allowed anywhere. Fragments of system exclusive and events cut short pass,
// since they may continue in another event.
TEST(MidiStreamParser, FindsStatusBytesWhereDataBytesAreDue) {
    const std::pair<const char*, int> cases[] = {
        {"90 3C 40", -1},
        {"90 80 80", 1}, // data bytes with the top bit set
        {"90 3C 80", 2},
        {"90 3C FF", -1},          // a real-time byte stands anywhere
        {"90 3C F6 40", -1},       // as does a tune request, as the parser takes it
        {"90 3C F7", 2},           // an end of exclusive inside a note
        {"C0 90 3C 40", 1},        // a program change without its program
        {"C0 05 06", -1},          // running status
        {"90 3C 40 3E 80", 4},     // inside a running-status message
        {"90 3C 40 80 3C 00", -1}, // two messages
        {"F1 90", 1},              // system common messages have data bytes too
        {"F2 01 F0", 2},
        {"F0 7D 01 02 F7", -1}, // system exclusive
        {"F0 7D 01", -1},       // its first piece
        {"01 02 F7", -1},       // its last piece
        {"F0 7D 90 3C 40", -1}, // a status ends it, as in a byte stream
        {"90 3C", -1},          // cut short: the rest may follow in the next event
        {"3C 40", -1},          // data continuing an earlier event
        {"", -1},
    };
    for (const auto& [input, position] : cases) {
        const std::vector<uint8_t> bytes = hex(input);
        EXPECT_EQ(MidiStreamParser::misplacedStatus(bytes.data(), int(bytes.size())), position)
            << input;
    }
}

// Expected results: -1 for a data byte, and 0 for F0, F7 and the undefined F4, F5, F9 and FD.
// Every other status gives the whole length including itself, so C0 gives 2, F2 gives 3 and F8
// gives 1.
TEST(MidiStreamParser, MessageLengths) {
    const std::pair<int, int> cases[] = {
        {0x3C, -1}, {0x80, 3}, {0x9F, 3}, {0xA0, 3}, {0xB0, 3}, {0xC0, 2}, {0xD5, 2}, {0xE0, 3},
        {0xF0, 0},  {0xF1, 2}, {0xF2, 3}, {0xF3, 2}, {0xF4, 0}, {0xF5, 0}, {0xF6, 1}, {0xF7, 0},
        {0xF8, 1},  {0xF9, 0}, {0xFA, 1}, {0xFD, 0}, {0xFE, 1}, {0xFF, 1},
    };
    for (const auto& [status, length] : cases)
        EXPECT_EQ(MidiStreamParser::messageLength(uint8_t(status)), length) << std::hex << status;
}

} // namespace
