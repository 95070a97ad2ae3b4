#pragma once

#include "midi/MidiInputBase.h"
#include "midi/MidiStreamParser.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace Tr {

// Keeps a real-time input thread from waiting behind an edit. The input thread delivers a
// message itself when its listener can take it without waiting; otherwise the message goes
// into a ring, and a worker thread delivers it as soon as the listener can. Once something is
// in the ring, everything after it follows it there, so the order is kept.
//
// A full ring drops the arriving message (never one the worker may be delivering) and the
// worker reports "MIDI IN buffer overflow (MIDI messages lost)." once, then "MIDI IN buffer OK."
// when the ring has drained. The worker also reports the invalid events the input dropped.
//
// Where output leaves in cycles (JACK), what the worker sends goes into the next cycle, while
// what the input thread delivers itself leaves in the current one. So once told of cycles, the
// input thread delivers a cycle's messages itself only when the ring was empty as the cycle
// began, and once one message of the cycle went into the ring, the rest of the cycle follows.
//
// A cycle delivered inline takes what the listener's deliveries need once, as it begins (see
// DataListener::tryEnterCycle), and gives it back as it ends; when it cannot be had at once, the
// whole cycle goes into the ring.
//
// The hand-off ends as soon as the listener is free again, however busy the worker's thread is:
// before a cycle (or, without cycles, before a message of its own), the input thread delivers
// what is still in the ring itself, in order, when the listener takes it at once and the worker
// is not delivering one just then. Whoever delivers from the ring holds the claim, so the two
// never deliver at the same time; the worker holds it for one message at a time.
//
// Threads: deliver and beginCycle on the input's thread only (one producer); start and stop on
// the owner's thread. The input thread never allocates, locks or waits here.
class MidiInputHandoff {
public:
    // Bytes of the ring: a record is a 16-byte header plus the message rounded up to 8 bytes,
    // so about 1,300 short messages, or a 5,000-byte system exclusive several times over.
    static constexpr size_t kRingBytes = 1 << 15;
    static constexpr int kMaxMessage = MidiStreamParser::kMaxChunk;
    // How often the worker tries again while the listener cannot take a message.
    static constexpr int kRetryMillis = 1;

    explicit MidiInputHandoff(MidiInputBase& input) : input_(input) {}
    ~MidiInputHandoff();
    MidiInputHandoff(const MidiInputHandoff&) = delete;
    MidiInputHandoff& operator=(const MidiInputHandoff&) = delete;

    // Starts the worker with an empty ring; stop drops what is still waiting.
    void start();
    void stop();

    // One complete message (at most kMaxMessage bytes) from the input thread.
    void deliver(int64_t timestamp, const uint8_t* data, int length);
    // A new input cycle begins, before the other threads' sends are taken into it; and ends,
    // after its last message.
    void beginCycle();
    void endCycle();
    // Input thread: the input has something for the worker to report (see
    // MidiInputBase::reportInvalidEvents).
    void wakeWorker();

private:
    struct Header {
        int64_t timestamp;
        uint32_t length;
        uint32_t spare;
    };

    enum class Taken { kEmpty, kDelivered, kRefused };

    bool push(int64_t timestamp, const uint8_t* data, int length);
    // With the claim held: the oldest message of the ring to the listener, copied through buffer.
    Taken deliverOldest(std::array<uint8_t, kMaxMessage>& buffer);
    // Input thread: delivers the whole ring itself when it can; true when the ring is empty.
    bool catchUp();
    void copyIn(uint64_t at, const void* from, size_t length);
    void copyOut(uint64_t at, void* to, size_t length) const;
    static size_t recordBytes(uint32_t length) { return sizeof(Header) + ((length + 7u) & ~7u); }
    void run();
    void reportOverflow();

    // what every message reads comes first, on one line: a cycle whose caches went cold
    // fetches it once
    MidiInputBase& input_;
    bool cycles_ = false;        // input thread only: told of cycles
    bool inlineInCycle_ = false; // input thread only: this cycle may still be delivered inline
    // input thread only: the listener entered for the cycle, until it ends
    MidiInputBase::DataListener* cycleListener_ = nullptr;
    alignas(64) std::atomic<uint64_t> written_{0}; // advanced by the input thread only
    alignas(64) std::atomic<uint64_t> read_{0};    // advanced by the worker only
    std::atomic<bool> dropped_{false};
    std::atomic<uint32_t> wakes_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> claimed_{false};                // someone delivers from the ring
    bool overflowReported_ = false;                   // worker only
    std::array<uint8_t, kMaxMessage> message_{};      // worker only
    std::array<uint8_t, kMaxMessage> inputMessage_{}; // input thread only
    std::thread worker_;
    alignas(64) std::array<uint8_t, kRingBytes> ring_{};
};

} // namespace Tr
