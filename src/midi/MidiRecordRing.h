#pragma once

#include "foundation/VBoundedQueue.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <semaphore>
#include <thread>
#include <vector>

namespace Tr {

// Carries MIDI messages off the thread that delivers them (a real-time input thread, the JACK
// process thread) to a thread of the ring's own, which hands each message, whole, to the sink.
// The delivering thread copies the bytes into fixed-size pieces of a lock-free ring sized once:
// no lock, no allocation, no wait. A message longer than one piece takes several; the ring's
// thread joins them again. A full ring drops what does not fit (a message that lost a piece is
// dropped whole) and counts it.
//
// Threads: push from any thread, several at once (the pieces of one message stay in order per
// tag and slot, which is all one input thread sends); the sink is called on the ring's thread.
class MidiRecordRing {
public:
    // A piece: its header and bytes fill 64 bytes.
    static constexpr int kPieceBytes = 40;
    static constexpr size_t kPieces = 2048;
    static constexpr int kFlushMillis = 1000;

    class Sink {
    public:
        virtual ~Sink();
        // On the ring's thread, one message at a time, in the order they were pushed.
        virtual void midiRecord(int tag, int slot, int64_t stamp, const uint8_t* data,
                                int length) = 0;
    };

    // Starts the thread, named threadName.
    MidiRecordRing(Sink& sink, const char* threadName);
    // Hands over what is queued, then ends the thread.
    ~MidiRecordRing();
    MidiRecordRing(const MidiRecordRing&) = delete;
    MidiRecordRing& operator=(const MidiRecordRing&) = delete;

    // Queues the message; false when it (or a piece of it) found the ring full.
    bool push(int tag, int slot, int64_t stamp, const uint8_t* data, int length);
    // Waits (at most kFlushMillis) until every message pushed so far was handed over.
    void flush() const;
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    struct Piece {
        int32_t tag;
        int32_t slot;
        int64_t stamp;
        uint32_t index; // of the piece within its message
        uint16_t length;
        uint8_t last;
        uint8_t bytes[kPieceBytes];
    };
    struct Partial {
        uint32_t next = 0;
        std::vector<uint8_t> bytes;
    };

    void run(const char* threadName);
    void drain();
    void take(const Piece& piece);

    Sink& sink_;
    Vorn::VBoundedQueue<Piece, kPieces> pieces_;
    std::atomic<int64_t> pending_{0}; // messages pushed and not yet handed over or dropped
    std::atomic<uint64_t> dropped_{0};
    std::map<int64_t, Partial> partials_; // ring's thread only: by tag and slot
    std::counting_semaphore<> wakeup_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace Tr
