/*
 * Builds Standard MIDI Files byte by byte in memory, reads them with readMidiFile, and compares
 * each event as "<ms> <hex>" or the exact error text. chunk gives each piece a four-byte type and
 * a big-endian length, smf joins a header and tracks, and operator+ joins hand-made chunks that
 * smf cannot produce. readLines turns the reader's result into strings, so each table row needs
 * only one comparison. The last test writes events with writeMidiFile, checks the header, and
 * reads them back into the same list.
 */
#include "midi/MidiFile.h"

#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using MidiTestSupport::bytes;

// E.g. a 6-byte body gives the type, then 00 00 00 06, then the body.
std::vector<uint8_t> chunk(const char* type, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out(type, type + 4);
    const uint32_t length = uint32_t(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(length >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A file with a correct header and one MTrk chunk per track text (hex).
std::vector<uint8_t> smf(int format, const char* division,
                         std::initializer_list<const char*> tracks) {
    // The format word and track-count word each get only their low byte set, so at most 255 tracks
    // fit. With division "00 60" the header body is 00 0F 00 0N 00 60: 96 ticks per quarter note.
    std::vector<uint8_t> header = bytes("00 00 00 00");
    header[1] = uint8_t(format);
    header[3] = uint8_t(tracks.size());
    const std::vector<uint8_t> divisionBytes = bytes(division);
    header.insert(header.end(), divisionBytes.begin(), divisionBytes.end());
    std::vector<uint8_t> file = chunk("MThd", header);
    for (const char* track : tracks) {
        const std::vector<uint8_t> body = chunk("MTrk", bytes(track));
        file.insert(file.end(), body.begin(), body.end());
    }
    return file;
}

// The left side is taken by value, so a + b + c copies and extends without touching the operands.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// "<ms> <HEX>" per event, or "error: <text>".
std::vector<std::string> readLines(const std::vector<uint8_t>& file) {
    std::vector<Tr::MidiFileEvent> events;
    std::string error;
    // On failure only the error line comes back, and any events already read are ignored.
    if (!Tr::readMidiFile(file.data(), file.size(), events, error))
        return {"error: " + error};
    std::vector<std::string> lines;
    for (const Tr::MidiFileEvent& event : events)
        lines.push_back(std::to_string(event.millis) + " " +
                        MidiTestSupport::hex(event.bytes.data(), int(event.bytes.size())));
    return lines;
}

using Lines = std::vector<std::string>;

TEST(MidiFileTest, ReadsEventsAtTheirMilliseconds) {
    // Default tempo is 500,000 µs per quarter, so 0x60 = 96 ticks is 500 ms. With 3 ticks per
    // quarter, one tick is 166.67 ms, floored to 166, and two ticks floor to 333. In format 1,
    // 0F4240 = 1,000,000 µs per quarter makes tick 96 fall at 1000 ms. The tempo then becomes
    // 03D090 = 250,000, so 96 more ticks end at 1250. For SMPTE, E7 is -25 fps and 0x28 is 40
    // ticks per frame: 1000 ticks per second. The delta 8B 5C is 11·128 + 92 = 1500.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        Lines expected;
    } cases[] = {
        {"running status, meta skipped, default tempo 120 bpm at 96 ticks per quarter",
         smf(0, "00 60", {"00 90 3C 40 00 FF 03 02 68 69 60 90 3C 00 00 FF 2F 00"}),
         {"0 90 3C 40", "500 90 3C 00"}},
        {"running status resolved across message lengths",
         smf(0, "00 60", {"00 C1 05 00 06 00 B1 07 64 00 08 7F"}),
         {"0 C1 05", "0 C1 06", "0 B1 07 64", "0 B1 08 7F"}},
        {"times rounded down (3 ticks per quarter: 166.67 ms per tick)",
         smf(0, "00 03", {"01 90 3C 40 01 3C 00"}),
         {"166 90 3C 40", "333 90 3C 00"}},
        {"format 1: tracks merged, tempo map of track 1 applies to all, earlier track first",
         smf(1, "00 60",
             {"00 FF 51 03 0F 42 40 60 FF 51 03 03 D0 90", "60 90 3C 40 60 80 3C 00",
              "00 C0 01 60 C0 02"}),
         {"0 C0 01", "1000 90 3C 40", "1000 C0 02", "1250 80 3C 00"}},
        {"system exclusive with F0 restored, F7 escape as it stands, continuation packet",
         smf(0, "00 60", {"00 F0 03 7E 01 F7 00 F7 02 F8 FA 00 F0 02 43 10 00 F7 02 20 F7"}),
         {"0 F0 7E 01 F7", "0 F8 FA", "0 F0 43 10", "0 20 F7"}},
        {"SMPTE 25 fps x 40 ticks per frame: 1 ms per tick, tempo ignored",
         smf(0, "E7 28", {"00 FF 51 03 0F 42 40 8B 5C 90 3C 40"}),
         {"1500 90 3C 40"}},
        {"end of track ends it; unknown chunks are skipped",
         chunk("MThd", bytes("00 01 00 02 00 60")) +
             chunk("MTrk", bytes("00 90 3C 40 00 FF 2F 00 00 80 3C 00")) +
             chunk("XFIH", bytes("01 02 03")) + chunk("MTrk", bytes("60 80 3C 00")),
         {"0 90 3C 40", "500 80 3C 00"}},
    };
    // Each row's description goes into the failure message.
    for (const auto& c : cases)
        EXPECT_EQ(readLines(c.file), c.expected) << c.what;
}

TEST(MidiFileTest, BadFilesGiveTheirReason) {
    // Layout: MThd is bytes 0-3 and its length 4-7. Format is 8-9, track count 10-11 and division
    // 12-13. MTrk is 14-17, with its length at 18-21.
    const std::vector<uint8_t> oneTrack = smf(0, "00 60", {"00 90 3C 40"});
    std::vector<uint8_t> lyingTrack = oneTrack;
    // The real track body is only 4 bytes ("00 90 3C 40").
    lyingTrack[21] = 0x40; // the MTrk length claims 64 bytes
    std::vector<uint8_t> twoAnnounced = oneTrack;
    twoAnnounced[11] = 2;
    // Byte positions in the messages count from the start of the track body. E.g. the tempo meta
    // after delta byte 0 is at byte 1, and a meta event clears running status, so the 3C after it
    // has no status.
    const struct {
        std::vector<uint8_t> file;
        std::string error;
    } cases[] = {
        {{}, "truncated header"},
        {bytes("4D 54 68 64 00 00"), "truncated header"},
        {chunk("RIFF", bytes("00 00 00 01 00 60")), "not a MIDI file (no MThd header)"},
        {bytes("4D 54 68 64 00 00 00 FF 00 00 00 01 00 60"),
         "truncated header (chunk length 255, 6 bytes left)"},
        {chunk("MThd", bytes("00 00 00")), "header chunk of 3 bytes (6 needed)"},
        {lyingTrack, "chunk 1 claims 64 bytes, 4 left in the file"},
        {twoAnnounced, "truncated: 2 tracks announced, 1 found"},
        {smf(2, "00 60", {"00 90 3C 40"}), "format 2 files are not supported"},
        {smf(0, "00 00", {"00 90 3C 40"}), "time division of 0 ticks per quarter note"},
        {smf(0, "00 60", {"00 FF 51 03 00 00 00 00 90 3C 40"}),
         "track 1: tempo of 0 microseconds per quarter note at byte 1 of the track"},
        // a system exclusive without its F7 before the track ends or another message starts
        {smf(0, "00 60", {"00 90 3C 40 00 F0 02 7E 01"}),
         "track 1: unterminated system exclusive at byte 5 of the track"},
        {smf(0, "00 60", {"00 F0 02 7E 01 00 F7 01 02 00 FF 2F 00"}),
         "track 1: unterminated system exclusive at byte 1 of the track"},
        {smf(0, "00 60", {"00 F0 02 7E 01 00 90 3C 40"}),
         "track 1: unterminated system exclusive at byte 1 of the track"},
        {smf(0, "00 60", {"00 F0 02 7E 01 00 F0 01 F7"}),
         "track 1: unterminated system exclusive at byte 1 of the track"},
        {smf(0, "E4 28", {"00 90 3C 40"}), "unknown SMPTE time division"},
        {smf(0, "00 60", {"00 90 3C"}),
         "track 1: truncated channel message at byte 3 of the track"},
        {smf(0, "00 60", {"00 F0 05 7E F7"}),
         "track 1: truncated system exclusive (5 bytes announced, 2 left) at byte 3 of the track"},
        {smf(0, "00 60", {"00 FF 01 09 41"}),
         "track 1: truncated meta event (9 bytes announced, 1 left) at byte 4 of the track"},
        {smf(0, "00 60", {"81 80 80 80 00 90 3C 40"}),
         "track 1: variable-length number longer than 4 bytes at byte 0 of the track"},
        {smf(0, "00 60", {"00 90 3C 40 00 FF 01 00 00 3C 00"}),
         "track 1: data byte without running status at byte 9 of the track"},
        {smf(0, "00 60", {"00 90 3C 90"}),
         "track 1: status byte 90 inside a channel message at byte 3 of the track"},
        {smf(0, "00 60", {"00 F8"}),
         "track 1: system message F8 outside an escape at byte 1 of the track"},
        {smf(0, "00 60", {"00 90 3C 40 8F"}),
         "track 1: truncated delta time or length at byte 5 of the track"},
    };
    // On a mismatch the file's bytes are printed, because the rows carry no description.
    for (const auto& c : cases)
        EXPECT_EQ(readLines(c.file), Lines{"error: " + c.error})
            << ::testing::PrintToString(c.file);
}

TEST(MidiFileTest, WrittenFileReadsBackAtOneMillisecondPerTick) {
    // 1 << 29 = 536,870,912 ticks exceeds 0x0FFFFFFF, the largest four-byte variable-length delta,
    // so the writer must bridge the gap. F8 and the incomplete "90 3C" can only be stored as
    // escapes.
    const std::vector<Tr::MidiFileEvent> events = {
        {0, bytes("90 3C 40")},    {5, bytes("F0 7E 7F 09 01 F7")},
        {5, bytes("F8")},          {5, bytes("C0 05")},
        {5, bytes("90 3C")}, // an escaped piece, not a message
        {1234, bytes("80 3C 00")}, {int64_t(1) << 29, bytes("B0 07 64")}, // beyond one delta time
    };
    const std::vector<uint8_t> file = Tr::writeMidiFile(events);
    // Format 0, one track, 03 E8 = 1000 ticks per quarter. For one tick to read back as 1 ms, the
    // file must carry a tempo of 1,000,000 µs per quarter rather than the default 500,000.
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 14),
              bytes("4D 54 68 64 00 00 00 06 00 00 00 01 03 E8"));
    std::vector<Tr::MidiFileEvent> read;
    std::string error;
    ASSERT_TRUE(Tr::readMidiFile(file.data(), file.size(), read, error)) << error;
    // Every timestamp and byte sequence must survive the write and the read unchanged.
    EXPECT_EQ(read, events);
}

} // namespace
