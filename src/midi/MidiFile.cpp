/*
 * Converts between Standard MIDI File bytes and a flat list of timed messages. Reading parses the
 * header and hands each MTrk chunk to a TrackReader. The reader collects channel, system exclusive
 * and escape events, plus tempo changes, at absolute ticks. All tracks are then merged by tick,
 * track and position, and a TickClock turns ticks into milliseconds by walking the tempo map
 * forward. Any fault is thrown as a ReadError; readMidiFile catches it and returns an error text
 * with an empty list. Writing builds a single format-0 track at 1 ms per tick, bridges long gaps
 * with filler events, and wraps the track in a header.
 */
#include "midi/MidiFile.h"

#include "midi/MidiStreamParser.h"

#include <algorithm>
#include <cstring>

namespace Tr {

namespace {

constexpr uint32_t kDefaultTempo = 500000; // microseconds per quarter note (120 bpm)
constexpr uint32_t kWrittenDivision = 1000;
constexpr uint32_t kWrittenTempo = 1000000; // with 1000 ticks per quarter: 1 ms per tick
// Latest time a file may reach: far beyond any real file, and no overflow in the sums below.
constexpr int64_t kMaxMillis = int64_t(1) << 50;

// A failure while reading; the text says why.
struct ReadError {
    std::string text;
};

// Reads up to 4 bytes, most significant first; for example 00 00 00 06 gives 6.
uint32_t bigEndian(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | at[i];
    return value;
}

// What one track contributes: its events and tempo changes at their tick positions.
struct TrackEvent {
    uint64_t tick;
    int track;
    int order; // position within the track
    std::vector<uint8_t> bytes;
};
// Tempo changes carry the same tick, track and order keys as events, so both sort the same way.
struct TempoChange {
    uint64_t tick;
    int track;
    int order;
    uint32_t microsPerQuarter;
};

// Reads the bytes of one MTrk chunk. fail throws ReadError, so a reader yields either its whole
// track or nothing. tick_ is the running sum of delta times, and order_ numbers events and tempo
// changes together in the order they appear.
class TrackReader {
public:
    TrackReader(const uint8_t* data, size_t size, int track)
        : data_(data), size_(size), track_(track) {}

    // Loops over delta-time/event pairs until the chunk ends or an end-of-track meta event
    // arrives. Each event becomes a TrackEvent or a TempoChange, or is skipped.
    void read(std::vector<TrackEvent>& events, std::vector<TempoChange>& tempos) {
        while (at_ < size_) {
            tick_ += variableLength();
            // Each delta is at most 28 bits and the sum is checked after every event, so tick_
            // never gets near a 64-bit overflow.
            if (tick_ > kMaxTicks)
                fail("event time out of range");
            const size_t eventStart = at_;
            const uint8_t first = byte("event");
            if (first == 0xFF) {
                const uint8_t type = byte("meta event");
                const std::vector<uint8_t> payload = block("meta event");
                // Meta events clear running status, so a data byte right after one fails instead
                // of reusing the earlier status.
                runningStatus_ = 0;
                if (type == 0x2F)
                    break; // end of track: whatever follows is not part of it
                // Only a 3-byte set-tempo payload counts; for example 0F 42 40 gives 1000000
                // microseconds per quarter note. All other meta events are dropped.
                if (type == 0x51 && payload.size() == 3) {
                    const uint32_t tempo = bigEndian(payload.data(), 3);
                    // Every later event would fall on the same instant.
                    if (tempo == 0)
                        fail("tempo of 0 microseconds per quarter note", int64_t(eventStart));
                    tempos.push_back({tick_, track_, order_++, tempo});
                }
            } else if (first == 0xF0 || first == 0xF7) {
                // These are the packet's length-prefixed bytes; the F0 or F7 type byte itself is
                // not among them.
                std::vector<uint8_t> bytes = block("system exclusive");
                runningStatus_ = 0;
                if (first == 0xF0) {
                    if (sysExStart_ >= 0)
                        fail("unterminated system exclusive", sysExStart_);
                    // The F0 is put back in front so the event holds a complete system exclusive
                    // message, as MidiFileEvent expects.
                    bytes.insert(bytes.begin(), 0xF0);
                    sysExStart_ = int64_t(eventStart);
                }
                // An F0 packet without its F7 goes on in F7 packets; outside one, an F7 packet
                // is an escape and ends nothing.
                if (sysExStart_ >= 0 && !bytes.empty() && bytes.back() == 0xF7)
                    sysExStart_ = -1;
                // A continuation packet becomes an event of its own, without an F0; an empty
                // packet adds nothing.
                if (!bytes.empty())
                    events.push_back({tick_, track_, order_++, std::move(bytes)});
            } else {
                // A channel message may not fall between the packets of an unfinished system
                // exclusive.
                if (sysExStart_ >= 0)
                    fail("unterminated system exclusive", sysExStart_);
                channelMessage(first, events);
            }
        }
        // A track that ends, or reaches end-of-track, with a system exclusive still open is
        // rejected, and the error points at where that message began.
        if (sysExStart_ >= 0)
            fail("unterminated system exclusive", sysExStart_);
    }

private:
    // No file of ours needs more (the writer's ticks are milliseconds up to kMaxMillis), and
    // sums of deltas stay far from overflowing.
    static constexpr uint64_t kMaxTicks = uint64_t(kMaxMillis);
    // Where the system exclusive that is still waiting for its F7 began; -1 when none is.
    int64_t sysExStart_ = -1;

    // offset: where in the track the fault lies (-1: where reading stands).
    [[noreturn]] void fail(const std::string& what, int64_t offset = -1) const {
        // Track numbers count from 1, and the offset is within the chunk's data, after its 8-byte
        // header.
        throw ReadError{"track " + std::to_string(track_ + 1) + ": " + what + " at byte " +
                        std::to_string(offset < 0 ? int64_t(at_) : offset) + " of the track"};
    }

    // Every read goes through here, so running past the chunk always fails with what was being
    // read rather than reading beyond it.
    uint8_t byte(const char* inside) {
        if (at_ >= size_)
            fail(std::string("truncated ") + inside);
        return data_[at_++];
    }

    // Seven bits per byte, with the high bit set on all but the last; for example 81 00 gives 128.
    // At most 4 bytes are read, so the value stays below 2^28.
    uint32_t variableLength() {
        const size_t start = at_;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = byte("delta time or length");
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return value;
        }
        fail("variable-length number longer than 4 bytes", int64_t(start));
    }

    // The announced length is checked against what is left before copying. Since byte() keeps at_
    // no greater than size_, size_ - at_ cannot wrap.
    std::vector<uint8_t> block(const char* inside) {
        const uint32_t length = variableLength();
        if (length > size_ - at_)
            fail(std::string("truncated ") + inside + " (" + std::to_string(length) +
                 " bytes announced, " + std::to_string(size_ - at_) + " left)");
        std::vector<uint8_t> bytes(data_ + at_, data_ + at_ + length);
        at_ += length;
        return bytes;
    }

    // Builds a complete channel message. A status byte starts one and becomes the running status;
    // a leading data byte reuses the running status. For example, after 90 3C 40 the bytes 3E 40
    // yield 90 3E 40.
    void channelMessage(uint8_t first, std::vector<TrackEvent>& events) {
        uint8_t status = first;
        std::vector<uint8_t> bytes;
        if (first < 0x80) {
            if (runningStatus_ == 0)
                fail("data byte without running status", int64_t(at_) - 1);
            status = runningStatus_;
            bytes = {status, first};
        } else if (first >= 0xF0) {
            // Status bytes F1 to FE other than F7 reach here. In a file they are accepted only
            // inside an F7 escape.
            fail("system message " + hexByte(first) + " outside an escape", int64_t(at_) - 1);
        } else {
            bytes = {status};
            runningStatus_ = status;
        }
        // The total length, status byte included, comes from the stream parser. The loop reads
        // data bytes until that length is reached and rejects any status byte among them.
        const int length = MidiStreamParser::messageLength(status);
        while (int(bytes.size()) < length) {
            const uint8_t data = byte("channel message");
            if (data >= 0x80)
                fail("status byte " + hexByte(data) + " inside a channel message",
                     int64_t(at_) - 1);
            bytes.push_back(data);
        }
        events.push_back({tick_, track_, order_++, std::move(bytes)});
    }

    // Two uppercase hex digits; for example 0xF4 gives "F4".
    static std::string hexByte(uint8_t value) {
        static const char digits[] = "0123456789ABCDEF";
        return {digits[value >> 4], digits[value & 15]};
    }

    const uint8_t* data_;
    size_t size_;
    int track_;
    size_t at_ = 0;
    uint64_t tick_ = 0;
    int order_ = 0;
    // 0 means no running status. A channel status byte sets it; meta, system exclusive and escape
    // events clear it.
    uint8_t runningStatus_ = 0;
};

// Strict order by tick, then track, then position within the track. No two entries from one read
// compare equal, because order_ differs within a track.
bool byTimeThenTrack(uint64_t tickA, int trackA, int orderA, uint64_t tickB, int trackB,
                     int orderB) {
    if (tickA != tickB)
        return tickA < tickB;
    if (trackA != trackB)
        return trackA < trackB;
    return orderA < orderB;
}

// Ticks to microseconds: a quarter-note division follows the tempo map, an SMPTE division
// (frames per second, ticks per frame) has a fixed tick length.
class TickClock {
public:
    // For an SMPTE division the high byte holds minus the frame rate and the low byte the ticks
    // per frame. For example, E7 28 means 25 fps at 40 ticks per frame: 2500 * 40 = 100000, so one
    // tick is 1 ms. Tempo changes are sorted so that millisAt can walk them forward just once.
    TickClock(uint16_t division, std::vector<TempoChange> tempos) : tempos_(std::move(tempos)) {
        if (division & 0x8000) {
            const int fps = -int(int8_t(division >> 8));
            const int ticksPerFrame = division & 0xFF;
            if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticksPerFrame == 0)
                throw ReadError{"unknown SMPTE time division"};
            // 29 stands for 30 drop-frame: 29.97 frames per second.
            smpteTicksPerSecondTimes100_ = (fps == 29 ? 2997 : fps * 100) * ticksPerFrame;
        } else if (division == 0) {
            throw ReadError{"time division of 0 ticks per quarter note"};
        }
        ticksPerQuarter_ = division;
        std::sort(tempos_.begin(), tempos_.end(), [](const TempoChange& a, const TempoChange& b) {
            return byTimeThenTrack(a.tick, a.track, a.order, b.tick, b.track, b.order);
        });
    }

    // Ticks must come in ascending order. Beyond kMaxMillis the result is only known to be
    // larger.
    int64_t millisAt(uint64_t tick) {
        Wide millis;
        if (smpteTicksPerSecondTimes100_) {
            millis = Wide(tick) * 100000 / smpteTicksPerSecondTimes100_;
        } else {
            // Each tempo change at or before tick closes a segment: the segment's length at the
            // old tempo is added to segmentMicros_, and the new tempo takes over. For example,
            // with division 480, no changes and tick 960: 960 * 500000 / 480 = 1000000
            // microseconds, which is 1000 ms.
            while (next_ < tempos_.size() && tempos_[next_].tick <= tick) {
                segmentMicros_ += micros(tempos_[next_].tick - segmentTick_);
                segmentTick_ = tempos_[next_].tick;
                tempo_ = tempos_[next_].microsPerQuarter;
                ++next_;
            }
            millis = (segmentMicros_ + micros(tick - segmentTick_)) / 1000;
        }
        // Results past kMaxMillis are clamped to kMaxMillis + 1. The caller still sees an
        // out-of-range time, and the 128-bit value is never narrowed.
        return int64_t(std::min<Wide>(millis, Wide(kMaxMillis) + 1));
    }

private:
    // Ticks (up to 2^50) times a tempo (up to 2^24) need more than 64 bits.
    using Wide = unsigned __int128;

    // The integer division here and in millisAt rounds times down.
    Wide micros(uint64_t ticks) const { return Wide(ticks) * tempo_ / ticksPerQuarter_; }

    std::vector<TempoChange> tempos_;
    uint32_t ticksPerQuarter_ = 0;
    uint64_t smpteTicksPerSecondTimes100_ = 0;
    // next_ is the first tempo change not yet passed; segmentTick_ and segmentMicros_ mark where
    // the current tempo began, in ticks and in microseconds.
    size_t next_ = 0;
    uint64_t segmentTick_ = 0;
    Wide segmentMicros_ = 0;
    uint32_t tempo_ = kDefaultTempo;
};

// Fills result or throws ReadError; readMidiFile catches the error.
void read(const uint8_t* data, size_t size, std::vector<MidiFileEvent>& result) {
    // Data shorter than 4 bytes skips the tag check and then fails as a truncated header.
    if (size >= 4 && std::memcmp(data, "MThd", 4) != 0)
        throw ReadError{"not a MIDI file (no MThd header)"};
    if (size < 8)
        throw ReadError{"truncated header"};
    const uint32_t headerLength = bigEndian(data + 4, 4);
    if (headerLength < 6)
        throw ReadError{"header chunk of " + std::to_string(headerLength) + " bytes (6 needed)"};
    // headerLength may exceed 6; any extra bytes are skipped, because tracks start at 8 +
    // headerLength.
    if (headerLength > size - 8)
        throw ReadError{"truncated header (chunk length " + std::to_string(headerLength) + ", " +
                        std::to_string(size - 8) + " bytes left)"};
    const uint32_t format = bigEndian(data + 8, 2);
    const uint32_t trackCount = bigEndian(data + 10, 2);
    const uint16_t division = uint16_t(bigEndian(data + 12, 2));
    if (format > 1)
        throw ReadError{"format " + std::to_string(format) + " files are not supported"};

    std::vector<TrackEvent> events;
    std::vector<TempoChange> tempos;
    size_t at = 8 + headerLength;
    uint32_t tracks = 0;
    // Chunks other than MTrk are skipped and not counted. Reading stops after trackCount MTrk
    // chunks, so any bytes after them are ignored.
    while (tracks < trackCount) {
        if (size - at < 8)
            throw ReadError{"truncated: " + std::to_string(trackCount) + " tracks announced, " +
                            std::to_string(tracks) + " found"};
        const uint32_t length = bigEndian(data + at + 4, 4);
        // Written as a subtraction: size - at is at least 8 here, so it cannot wrap, whereas at +
        // 8 + length could.
        if (length > size - at - 8)
            throw ReadError{"chunk " + std::to_string(tracks + 1) + " claims " +
                            std::to_string(length) + " bytes, " + std::to_string(size - at - 8) +
                            " left in the file"};
        if (std::memcmp(data + at, "MTrk", 4) == 0) {
            TrackReader(data + at + 8, length, int(tracks)).read(events, tempos);
            ++tracks;
        }
        at += 8 + size_t(length);
    }

    const auto earlier = [](const TrackEvent& a, const TrackEvent& b) {
        return byTimeThenTrack(a.tick, a.track, a.order, b.tick, b.track, b.order);
    };
    // A single track, the usual case, is in order already.
    if (!std::is_sorted(events.begin(), events.end(), earlier))
        std::stable_sort(events.begin(), events.end(), earlier);
    // Events are now in ascending tick order, which millisAt requires.
    TickClock clock(division, std::move(tempos));
    result.reserve(events.size());
    for (TrackEvent& event : events) {
        const int64_t millis = clock.millisAt(event.tick);
        // Reached when millisAt clamped, for example when a slow tempo stretches valid ticks
        // beyond kMaxMillis.
        if (millis > kMaxMillis)
            throw ReadError{"event time out of range"};
        result.push_back({millis, std::move(event.bytes)});
    }
}

// The largest value a 4-byte variable-length number can hold (28 bits).
constexpr uint64_t kMaxDelta = 0x0FFFFFFF;

// True only when the status is a channel status (80 to EF), the length is exactly what the parser
// expects for it, and every data byte is below 80. Such a message is written raw, with its status
// each time and no running status.
bool isCompleteChannelMessage(const std::vector<uint8_t>& bytes) {
    const uint8_t status = bytes[0];
    if (status < 0x80 || status >= 0xF0 ||
        int(bytes.size()) != MidiStreamParser::messageLength(status))
        return false;
    return std::all_of(bytes.begin() + 1, bytes.end(), [](uint8_t b) { return b < 0x80; });
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Splits the value into 7-bit groups, least significant first, then writes them most significant
// first with the high bit set on all but the last; for example 128 gives 81 00. Ten groups cover
// all 64 bits.
void putVariableLength(std::vector<uint8_t>& out, uint64_t value) {
    uint8_t groups[10];
    int count = 0;
    do {
        groups[count++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value);
    while (count > 1)
        out.push_back(groups[--count] | 0x80);
    out.push_back(groups[0]);
}

} // namespace

bool readMidiFile(const uint8_t* data, size_t size, std::vector<MidiFileEvent>& events,
                  std::string& error) {
    // Cleared first and again on failure, so events never holds part of a file.
    events.clear();
    try {
        read(data, size, events);
        return true;
    } catch (const ReadError& failure) {
        events.clear();
        error = failure.text;
        return false;
    }
}

std::vector<uint8_t> writeMidiFile(const std::vector<MidiFileEvent>& events) {
    // The track opens with a tempo meta event at delta 0, so readers use kWrittenTempo and one
    // tick is one millisecond.
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03};
    putBigEndian(track, kWrittenTempo, 3);
    int64_t last = 0;
    for (const MidiFileEvent& event : events) {
        // An empty event writes nothing and leaves the time unchanged.
        if (event.bytes.empty())
            continue;
        // An event earlier than the previous one is moved up to it, so deltas are never negative;
        // a first event with negative millis lands at 0.
        const int64_t at = std::max(event.millis, last);
        uint64_t delta = uint64_t(at - last);
        // A delta time holds at most 28 bits: longer gaps are bridged by empty text events.
        for (; delta > kMaxDelta; delta -= kMaxDelta) {
            putVariableLength(track, kMaxDelta);
            track.insert(track.end(), {0xFF, 0x01, 0x00});
        }
        putVariableLength(track, delta);
        last = at;
        if (isCompleteChannelMessage(event.bytes)) {
            track.insert(track.end(), event.bytes.begin(), event.bytes.end());
            continue;
        }
        // A system exclusive keeps its F0 as the event type; anything else is escaped whole.
        const bool sysEx = event.bytes[0] == 0xF0;
        track.push_back(sysEx ? 0xF0 : 0xF7);
        // With F0 as the event type, the length counts only the bytes that follow it; an F7 escape
        // counts every byte. readMidiFile restores both as given.
        putVariableLength(track, event.bytes.size() - (sysEx ? 1 : 0));
        track.insert(track.end(), event.bytes.begin() + (sysEx ? 1 : 0), event.bytes.end());
    }
    const uint8_t endOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
    track.insert(track.end(), std::begin(endOfTrack), std::end(endOfTrack));

    // The header has a 6-byte body: format 0, one track, and 1000 ticks per quarter note. The
    // single MTrk chunk follows with its length.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
    putBigEndian(file, 6, 4);
    putBigEndian(file, 0, 2); // format 0
    putBigEndian(file, 1, 2); // one track
    putBigEndian(file, kWrittenDivision, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    putBigEndian(file, uint32_t(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

} // namespace Tr
