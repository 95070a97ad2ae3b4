#pragma once

#include "midi/InvalidEventReport.h"
#include "midi/MidiDeviceBase.h"
#include "midi/MidiStreamParser.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Tr {

class MidiInputHandoff;

// An input device: complete messages with a time stamp (ms since the device was opened) go to
// one data listener. Byte-stream and block kinds feed what they receive through the shared
// running-status parser.
//
// Threads: parse/feedBlock run on the kind's input thread only (one at a time); the pass flags
// and the listener may be set from any thread.
class MidiInputBase : public MidiDeviceBase, private MidiStreamParser::Sink {
public:
    class DataListener {
    public:
        virtual ~DataListener();
        // On the input thread; must neither block nor allocate.
        virtual void midiData(MidiInputBase* input, int64_t timestamp, const uint8_t* data,
                              int length) = 0;
        // As midiData, for real-time threads that must not even wait for a lock: false (nothing
        // done) when midiData would have to wait; the caller then delivers it later.
        virtual bool tryMidiData(MidiInputBase* input, int64_t timestamp, const uint8_t* data,
                                 int length) {
            midiData(input, timestamp, data, length);
            return true;
        }
        // For real-time input in cycles (see MidiInputHandoff): tryEnterCycle takes at once what
        // every delivery of the cycle needs, so that each message need not take it again (false
        // when someone else holds it: nothing is held then); tryMidiDataInCycle delivers one
        // message of the cycle as tryMidiData does, and leaveCycle gives back what
        // tryEnterCycle took. By default nothing is held and each message is tried on its own.
        virtual bool tryEnterCycle(MidiInputBase* /*input*/) { return true; }
        virtual bool tryMidiDataInCycle(MidiInputBase* input, int64_t timestamp,
                                        const uint8_t* data, int length) {
            return tryMidiData(input, timestamp, data, length);
        }
        virtual void leaveCycle(MidiInputBase* /*input*/) {}
    };

    MidiInputBase(MidiDeviceFactory* factory, const MidiDeviceDescriptor& descriptor);
    ~MidiInputBase() override;

    bool passActiveSensing() const { return passActiveSensing_.load(); }
    void setPassActiveSensing(bool pass) { passActiveSensing_.store(pass); }
    bool passTimingClock() const { return passTimingClock_.load(); }
    void setPassTimingClock(bool pass) { passTimingClock_.store(pass); }
    void setDataListener(DataListener* listener) { listener_.store(listener); }
    DataListener* dataListener() const { return listener_.load(); }

    // Milliseconds since the device was opened.
    int64_t currentTimestamp() const;

    // Byte-stream input: one byte through the parser.
    void parseByte(uint8_t byte);
    // Block input, for kinds whose system hands whole events (JACK, the ALSA sequencer, the
    // virtual ports): a 3-byte block with no parse in progress, a status other than Cx, Dx, Fx
    // and two data bytes goes straight to the listener; anything else through the parser. An
    // event with a status byte where a data byte is due (90 80 80) is invalid: it is dropped
    // before anyone sees it, counted, and reported once per burst (by the hand-off worker where
    // there is one, else here). -1 (block dropped) without a listener or for an invalid event,
    // else 0.
    int feedBlock(const uint8_t* data, int length);
    // Invalid events dropped since the port was opened.
    uint64_t invalidEventCount() const { return invalidEvents_.count(); }
    // Reports the burst of invalid events that waits, if any. On a thread that may format and
    // report (the hand-off worker); one at a time.
    void reportInvalidEvents();
    // Time stamp (ms since open) given to what the parser delivers; -1: the current time.
    void setBlockTimestamp(int64_t timestamp) { blockTimestamp_ = timestamp; }

protected:
    void resetInputState() override;
    // Records the open time (called by kinds when their port goes live).
    void markOpenTime();
    // Delivers one complete message to the listener as it is.
    void deliver(const uint8_t* data, int length);
    // For kinds whose input thread is real-time: from now on a message the listener cannot take
    // at once is handed to a worker (see MidiInputHandoff), started and stopped with the port.
    void useHandoff();
    void startHandoff();
    void stopHandoff();
    // For kinds whose output leaves in cycles: a new input cycle begins (see
    // MidiInputHandoff::beginCycle), and ends.
    void beginInputCycle();
    void endInputCycle();

private:
    void midiMessage(const uint8_t* data, int length) override;

    std::atomic<DataListener*> listener_{nullptr};
    std::atomic<bool> passActiveSensing_{true};
    std::atomic<bool> passTimingClock_{true};
    std::atomic<int64_t> openTime_{0};
    int64_t blockTimestamp_ = -1; // input thread only
    std::unique_ptr<MidiInputHandoff> handoff_;
    MidiStreamParser parser_;
    InvalidEventReport invalidEvents_;
};

} // namespace Tr
