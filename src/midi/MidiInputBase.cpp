/*
 * Receives bytes or blocks from an input kind, turns them into complete messages and hands each
 * one on with a time stamp. Bytes pass through the shared stream parser, which calls midiMessage
 * for each finished message; well-formed 3-byte blocks skip the parser. deliver either calls the
 * data listener directly or, once useHandoff has run, gives the message to the hand-off, which
 * queues whatever the listener cannot take at once. Invalid blocks are counted and then reported
 * by the hand-off worker, or here when there is no worker.
 */
#include "midi/MidiInputBase.h"

#include "foundation/ErrorMessages.h"
#include "foundation/SystemClock.h"
#include "midi/MidiInputHandoff.h"
#include "platform/HotCode.h"

namespace Tr {

MidiInputBase::DataListener::~DataListener() = default;

MidiInputBase::MidiInputBase(MidiDeviceFactory* factory, const MidiDeviceDescriptor& descriptor)
    : MidiDeviceBase(factory, descriptor) {}

MidiInputBase::~MidiInputBase() = default;

int64_t MidiInputBase::currentTimestamp() const {
    // Counts milliseconds since markOpenTime; before that call openTime_ is 0, so the result is
    // the raw system time.
    return Vorn::systemMillis() - openTime_.load(std::memory_order_relaxed);
}

void MidiInputBase::markOpenTime() {
    openTime_.store(Vorn::systemMillis(), std::memory_order_relaxed);
}

void MidiInputBase::parseByte(uint8_t byte) {
    // The pass flags are read again for every byte, so a change made from another thread takes
    // effect at the next byte.
    parser_.setPassActiveSensing(passActiveSensing_.load(std::memory_order_relaxed));
    parser_.setPassTimingClock(passTimingClock_.load(std::memory_order_relaxed));
    parser_.parse(byte, *this);
}

CORVANE_HOT int MidiInputBase::feedBlock(const uint8_t* data, int length) {
    // With no listener the block is dropped before parsing, so the parser keeps no partial state
    // from it.
    if (!listener_.load(std::memory_order_acquire))
        return -1;
    if (MidiStreamParser::misplacedStatus(data, length) >= 0) {
        const int64_t timestamp = blockTimestamp_ >= 0 ? blockTimestamp_ : currentTimestamp();
        // dropped counts the event and returns true when a report is due. The report is left to
        // the worker when there is one, because reporting formats text.
        if (invalidEvents_.dropped(data, length, timestamp)) {
            if (handoff_)
                handoff_->wakeWorker();
            else
                reportInvalidEvents();
        }
        return -1;
    }
    // kind is 0 for any block that is not 3 bytes long, so such blocks always go through the
    // parser.
    const int kind = length == 3 ? data[0] & 0xF0 : 0;
    if (kind >= 0x80 && kind != 0xC0 && kind != 0xD0 && kind != 0xF0 && parser_.isIdle() &&
        data[1] < 0x80 && data[2] < 0x80) {
        // The parser is given this status as its running status, as if it had parsed the block, so
        // later bytes that rely on running status continue from it.
        parser_.setRunningStatus(data[0]);
        deliver(data, length);
        return 0;
    }
    // Refreshes the flags as parseByte does; the parser then calls midiMessage for each message it
    // completes.
    parser_.setPassActiveSensing(passActiveSensing_.load(std::memory_order_relaxed));
    parser_.setPassTimingClock(passTimingClock_.load(std::memory_order_relaxed));
    parser_.parse(data, length, *this);
    return 0;
}

void MidiInputBase::reportInvalidEvents() {
    Vorn::VString line;
    if (invalidEvents_.take(descriptor().displayName(), line))
        Vorn::reportWarning("%s", line.c_str());
}

void MidiInputBase::midiMessage(const uint8_t* data, int length) {
    deliver(data, length);
}

CORVANE_HOT void MidiInputBase::deliver(const uint8_t* data, int length) {
    DataListener* listener = listener_.load(std::memory_order_acquire);
    if (!listener)
        return;
    // A kind may set one time stamp for the whole block; otherwise the current time is taken.
    const int64_t timestamp = blockTimestamp_ >= 0 ? blockTimestamp_ : currentTimestamp();
    if (handoff_)
        handoff_->deliver(timestamp, data, length);
    else
        listener->midiData(this, timestamp, data, length);
}

void MidiInputBase::useHandoff() {
    // The hand-off is created only once; a second call keeps the existing one and its queue.
    if (!handoff_)
        handoff_ = std::make_unique<MidiInputHandoff>(*this);
}

void MidiInputBase::startHandoff() {
    if (handoff_)
        handoff_->start();
}

void MidiInputBase::stopHandoff() {
    if (handoff_)
        handoff_->stop();
}

void MidiInputBase::beginInputCycle() {
    if (handoff_)
        handoff_->beginCycle();
}

void MidiInputBase::endInputCycle() {
    if (handoff_)
        handoff_->endCycle();
}

void MidiInputBase::resetInputState() {
    // Clears the parser and the invalid-event count, so neither a partial message nor an old count
    // carries over.
    parser_.reset();
    invalidEvents_.reset();
}

} // namespace Tr
