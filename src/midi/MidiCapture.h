#pragma once

#include "midi/MidiManagerListeners.h"
#include "midi/MidiRecordRing.h"
#include "midi/SimpleMidiMessage.h"
#include "midi/TTransMidiAction.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Tr {

// MIDI capture for the editor ("MIDI learn"): turns each incoming message into the incoming MIDI
// actions that would match it. Unless raw capture is on, the message is tried against one
// template per simple type (system exclusive aside) that accepts any channel and values; every
// template that matches gives a simple action with the message's channel and values as numbers.
// Types that span several messages (14-bit controllers, bank change, NRPN and RPN) match as
// their sequence completes, so one controller message may give a Control Change action now and
// an NRPN action later. A message no template takes — or every message with raw capture — gives
// a raw action of its bytes; a system exclusive that arrives in pieces is collected until the
// piece that ends with F7. Active sensing is never captured, timing clock only when asked for.
//
// As an input filter of the MIDI manager (or fed by a port of the program's own through
// filterInput) it only copies the message into a ring on the delivering thread and passes it on
// unchanged; templates, actions and the listener run on the capture's own thread.
//
// Threads: filterInput on any input thread; the listener on the capture thread; the rest on
// the owner's thread.
class MidiCapture : public MidiInDeviceFilter, private MidiRecordRing::Sink {
public:
    class Listener {
    public:
        virtual ~Listener();
        // The actions one message gave (at least one), in template order; the listener takes
        // them. On the capture thread.
        virtual void midiCaptured(int slot, const uint8_t* data, int length,
                                  std::vector<std::unique_ptr<TTransMidiAction>>& actions) = 0;
    };

    explicit MidiCapture(Listener& listener);
    ~MidiCapture() override;
    MidiCapture(const MidiCapture&) = delete;
    MidiCapture& operator=(const MidiCapture&) = delete;

    void setRaw(bool raw) { raw_.store(raw, std::memory_order_relaxed); }
    void setTimingMessages(bool on) { timing_.store(on, std::memory_order_relaxed); }
    // Forgets half-received sequences and system exclusives before the next message.
    void reset() { reset_.store(true, std::memory_order_release); }
    // Waits until every message filtered so far was captured (see MidiRecordRing::flush).
    void flush() const { records_.flush(); }

    // MidiInDeviceFilter: copies the message for the capture thread; pass stays set.
    void filterInput(int slot, int64_t& timestamp, const uint8_t*& data, int& length,
                     bool& pass) override;

private:
    void midiRecord(int tag, int slot, int64_t stamp, const uint8_t* data, int length) override;
    void capture(const uint8_t* data, int length,
                 std::vector<std::unique_ptr<TTransMidiAction>>& actions);
    void matchTemplates(const uint8_t* data, int length,
                        std::vector<std::unique_ptr<TTransMidiAction>>& actions);
    // The system exclusive collected so far becomes a raw action.
    void flushSysex(std::vector<std::unique_ptr<TTransMidiAction>>& actions);
    void resetNow();

    Listener& listener_;
    std::vector<std::unique_ptr<SimpleMidiMessage>> templates_; // capture thread
    std::vector<uint8_t> sysex_;                                // capture thread
    std::atomic<bool> raw_{false};
    std::atomic<bool> timing_{false};
    std::atomic<bool> reset_{false};
    MidiRecordRing records_; // last: its thread ends before the rest goes
};

// A raw incoming action of the bytes.
std::unique_ptr<TTransMidiAction> rawIncomingAction(const uint8_t* data, int length);

} // namespace Tr
