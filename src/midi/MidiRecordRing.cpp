/*
 * Moves messages from the pushing threads to the ring's own thread: push cuts each message into
 * pieces in the bounded queue and releases the semaphore, run wakes and drains, and take joins the
 * pieces per tag and slot before calling the sink. pending_ counts messages neither handed over
 * nor dropped, and flush polls it.
 */
#include "midi/MidiRecordRing.h"

#include "platform/ThreadControl.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace Tr {

MidiRecordRing::Sink::~Sink() = default;

MidiRecordRing::MidiRecordRing(Sink& sink, const char* threadName)
    : sink_(sink), thread_([this, threadName] { run(threadName); }) {}

// stopping_ is set before the release, so run drains once more after seeing it and queued messages
// still reach the sink before the join.
MidiRecordRing::~MidiRecordRing() {
    stopping_.store(true, std::memory_order_release);
    wakeup_.release();
    thread_.join();
}

bool MidiRecordRing::push(int tag, int slot, int64_t stamp, const uint8_t* data, int length) {
    if (!data || length <= 0)
        return false;
    pending_.fetch_add(1, std::memory_order_acq_rel);
    Piece piece{};
    piece.tag = tag;
    piece.slot = slot;
    piece.stamp = stamp;
    bool queued = true;
    // A 100-byte message goes out as pieces 0, 1 and 2 of 40, 40 and 20 bytes, and only the last
    // is flagged; the loop ends at the first piece the queue refuses.
    for (int offset = 0; offset < length && queued; offset += kPieceBytes) {
        const int count = std::min(kPieceBytes, length - offset);
        piece.index = static_cast<uint32_t>(offset / kPieceBytes);
        piece.length = static_cast<uint16_t>(count);
        piece.last = offset + count == length ? 1 : 0;
        std::memcpy(piece.bytes, data + offset, count);
        queued = pieces_.push(piece);
    }
    if (!queued) {
        // the pieces already queued never see their last one: the ring's thread lets them go
        pending_.fetch_sub(1, std::memory_order_acq_rel);
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    wakeup_.release();
    return queued;
}

void MidiRecordRing::flush() const {
    // On the ring's own thread, inside the sink, this wait could only time out, because that
    // thread is the one that drains.
    if (thread_.get_id() == std::this_thread::get_id())
        return;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kFlushMillis);
    while (pending_.load(std::memory_order_acquire) > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void MidiRecordRing::run(const char* threadName) {
    Platform::systemThreadControl().setCurrentThreadName(threadName);
    for (;;) {
        wakeup_.acquire();
        while (wakeup_.try_acquire()) {
        } // one round serves every message pushed so far
        const bool last = stopping_.load(std::memory_order_acquire);
        drain();
        if (last)
            break;
    }
}

void MidiRecordRing::drain() {
    Piece piece;
    while (pieces_.pop(piece))
        take(piece);
}

void MidiRecordRing::take(const Piece& piece) {
    if (piece.index == 0 && piece.last) {
        sink_.midiRecord(piece.tag, piece.slot, piece.stamp, piece.bytes, piece.length);
        pending_.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    // The tag goes in the high half and the slot in the low half as unsigned, so a negative slot
    // cannot reach the tag bits.
    const int64_t key = int64_t{piece.tag} << 32 | static_cast<uint32_t>(piece.slot);
    Partial& partial = partials_[key];
    // If piece 0 arrives while next is 2, the earlier message lost its tail and is discarded; any
    // other gap skips pieces until a new piece 0 arrives.
    if (piece.index != partial.next) {
        // a piece of this message found the ring full; a new message starts over
        partial.bytes.clear();
        partial.next = 0;
        if (piece.index != 0)
            return;
    }
    partial.bytes.insert(partial.bytes.end(), piece.bytes, piece.bytes + piece.length);
    ++partial.next;
    if (!piece.last)
        return;
    sink_.midiRecord(piece.tag, piece.slot, piece.stamp, partial.bytes.data(),
                     static_cast<int>(partial.bytes.size()));
    pending_.fetch_sub(1, std::memory_order_acq_rel);
    partials_.erase(key);
}

} // namespace Tr
