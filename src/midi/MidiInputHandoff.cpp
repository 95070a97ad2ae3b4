/*
 * Passes real-time input messages to the data listener without ever making the input thread wait.
 * deliver tries the listener at once and otherwise queues the message in a byte ring that a worker
 * thread drains. read_ and written_ are running byte counts, with the ring index being their value
 * modulo kRingBytes. Only push moves written_, and read_ moves only after a message is delivered.
 * The claimed_ flag lets either the input thread (in catchUp) or the worker deliver from the ring,
 * one at a time, so order is kept. beginCycle and endCycle bracket a cycle in which the listener
 * may be entered once for all of the cycle's messages.
 */
#include "midi/MidiInputHandoff.h"

#include "foundation/ErrorMessages.h"
#include "midi/MidiInputBase.h"
#include "platform/HotCode.h"
#include "platform/ThreadControl.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Tr {

MidiInputHandoff::~MidiInputHandoff() {
    stop();
}

void MidiInputHandoff::start() {
    // A running worker is stopped first. Anything it left unread is then discarded by setting
    // read_ to written_.
    stop();
    read_.store(written_.load());
    dropped_.store(false);
    overflowReported_ = false;
    stopping_.store(false);
    worker_ = std::thread([this] {
        Platform::systemThreadControl().setCurrentThreadName("CV MIDI IN later");
        run();
    });
}

void MidiInputHandoff::stop() {
    if (!worker_.joinable())
        return;
    // Bumping wakes_ after setting stopping_ makes a waiting worker return and see the flag.
    stopping_.store(true);
    wakes_.fetch_add(1);
    wakes_.notify_one();
    worker_.join();
}

CORVANE_HOT void MidiInputHandoff::deliver(int64_t timestamp, const uint8_t* data, int length) {
    MidiInputBase::DataListener* listener = input_.dataListener();
    // Messages longer than kMaxMessage are dropped, since they would not fit the delivery buffers;
    // so is anything that arrives with no listener.
    if (!listener || length <= 0 || length > kMaxMessage)
        return;
    // Inside a cycle, inline delivery is tried only while nothing has been queued in it. Outside
    // cycles the ring is drained first, so a new message never overtakes a queued one.
    if (cycles_) {
        if (inlineInCycle_ && (listener == cycleListener_
                                   ? listener->tryMidiDataInCycle(&input_, timestamp, data, length)
                                   : listener->tryMidiData(&input_, timestamp, data, length)))
            return;
    } else if (catchUp() && listener->tryMidiData(&input_, timestamp, data, length)) {
        return;
    }
    // Once one message of the cycle is queued, the rest of the cycle is queued too, keeping their
    // order.
    inlineInCycle_ = false;
    if (!push(timestamp, data, length)) {
        // The ring is full: the message is lost, and the worker reports the overflow.
        dropped_.store(true, std::memory_order_relaxed);
        return;
    }
    wakeWorker();
}

CORVANE_HOT void MidiInputHandoff::beginCycle() {
    endCycle(); // one whose end was not told
    cycles_ = true;
    // read_ moves only once the worker's delivery is done, its sends made
    inlineInCycle_ = catchUp();
    MidiInputBase::DataListener* listener = input_.dataListener();
    if (inlineInCycle_ && listener) {
        if (listener->tryEnterCycle(&input_))
            cycleListener_ = listener;
        else
            inlineInCycle_ = false;
    }
}

CORVANE_HOT void MidiInputHandoff::endCycle() {
    if (cycleListener_) {
        cycleListener_->leaveCycle(&input_);
        cycleListener_ = nullptr;
    }
}

// Delivers queued messages on the input thread. Returns true once the ring is empty, and false
// when the listener refuses or the worker holds claimed_. It uses its own buffer, inputMessage_,
// separate from the worker's message_.
CORVANE_HOT bool MidiInputHandoff::catchUp() {
    if (read_.load(std::memory_order_acquire) == written_.load(std::memory_order_relaxed))
        return true;
    if (claimed_.exchange(true, std::memory_order_acquire))
        return false; // the worker is delivering one
    Taken taken;
    do
        taken = deliverOldest(inputMessage_);
    while (taken == Taken::kDelivered);
    claimed_.store(false, std::memory_order_release);
    return taken == Taken::kEmpty;
}

MidiInputHandoff::Taken MidiInputHandoff::deliverOldest(std::array<uint8_t, kMaxMessage>& buffer) {
    const uint64_t at = read_.load(std::memory_order_relaxed);
    if (at == written_.load(std::memory_order_acquire))
        return Taken::kEmpty;
    Header header{};
    copyOut(at, &header, sizeof header);
    copyOut(at + sizeof header, buffer.data(), header.length);
    // With no listener the record is skipped. A refusal leaves read_ unchanged, so the same record
    // is tried again later.
    MidiInputBase::DataListener* listener = input_.dataListener();
    if (listener && !listener->tryMidiData(&input_, header.timestamp, buffer.data(),
                                           static_cast<int>(header.length)))
        return Taken::kRefused;
    // The release store frees the space for push only after the copy out and the delivery are
    // done.
    read_.store(at + recordBytes(header.length), std::memory_order_release);
    return Taken::kDelivered;
}

void MidiInputHandoff::wakeWorker() {
    wakes_.fetch_add(1, std::memory_order_release);
    wakes_.notify_one();
}

bool MidiInputHandoff::push(int64_t timestamp, const uint8_t* data, int length) {
    const uint64_t at = written_.load(std::memory_order_relaxed);
    const size_t bytes = recordBytes(static_cast<uint32_t>(length));
    // The unread bytes are written_ - read_. A record that does not fit whole into what remains is
    // refused.
    if (kRingBytes - (at - read_.load(std::memory_order_acquire)) < bytes)
        return false;
    const Header header{timestamp, static_cast<uint32_t>(length), 0};
    // Header and payload are copied before written_ advances, so the reader never sees a
    // half-written record.
    copyIn(at, &header, sizeof header);
    copyIn(at + sizeof header, data, static_cast<size_t>(length));
    written_.store(at + bytes, std::memory_order_release);
    return true;
}

void MidiInputHandoff::copyIn(uint64_t at, const void* from, size_t length) {
    // A copy that runs past the end of the ring continues at its start; when it fits, the second
    // memcpy copies 0 bytes.
    const size_t start = at % kRingBytes;
    const size_t first = std::min(length, kRingBytes - start);
    std::memcpy(ring_.data() + start, from, first);
    std::memcpy(ring_.data(), static_cast<const uint8_t*>(from) + first, length - first);
}

void MidiInputHandoff::copyOut(uint64_t at, void* to, size_t length) const {
    const size_t start = at % kRingBytes;
    const size_t first = std::min(length, kRingBytes - start);
    std::memcpy(to, ring_.data() + start, first);
    std::memcpy(static_cast<uint8_t*>(to) + first, ring_.data(), length - first);
}

void MidiInputHandoff::reportOverflow() {
    // Reports one error per overflow episode; run clears the episode and reports recovery once the
    // ring has drained.
    if (!overflowReported_ && dropped_.load(std::memory_order_relaxed)) {
        Vorn::reportError("MIDI IN buffer overflow (MIDI messages lost).");
        overflowReported_ = true;
    }
}

void MidiInputHandoff::run() {
    for (;;) {
        // the count before the stop flag: a stop made after this read changes the count, so the
        // wait below returns at once; one made before it is seen here
        const uint32_t seen = wakes_.load(std::memory_order_acquire);
        if (stopping_.load())
            return;
        input_.reportInvalidEvents();
        reportOverflow();
        // While the input thread drains in catchUp, the worker yields instead of delivering, so no
        // message is delivered twice or out of order.
        if (claimed_.exchange(true, std::memory_order_acquire)) {
            std::this_thread::yield(); // the input thread is catching up
            continue;
        }
        const Taken taken = deliverOldest(message_);
        claimed_.store(false, std::memory_order_release);
        if (taken == Taken::kRefused) {
            // the listener's lock is taken by an edit: wait for it here, never on the input thread
            std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMillis));
        } else if (taken == Taken::kEmpty) {
            // The ring has drained: an overflow reported earlier is declared over, and dropped_ is
            // cleared for the next one.
            if (overflowReported_) {
                dropped_.store(false, std::memory_order_relaxed);
                overflowReported_ = false;
                Vorn::reportInfo("MIDI IN buffer OK.");
            }
            // Sleeps until wakes_ differs from seen, that is, until push, a pending report or stop
            // calls for work.
            wakes_.wait(seen, std::memory_order_acquire);
        }
    }
}

} // namespace Tr
