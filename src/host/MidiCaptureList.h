#pragma once

#include "midi/MidiCapture.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Tr {

class MidiManager;
class TMBEventQueue;

// The editor's MIDI capture: while started, a filter of the MIDI manager's input (MidiCapture);
// every action it captures joins the captured list, gets a host handle and is announced on the
// GUI event queue as a type-25 record: value1 the input's slot, value3 the action's handle,
// value4 kCapturedMarker (an executed action carries 3 there), the text its description.
// Starting the capture is what asks for these records: they are posted whatever the type's
// enabled bit says.
//
// Threads: start, stop, close, remove and the setters on the host's thread (host calls are
// serialised); midiCaptured on the capture thread. The captured actions are read by handle on
// the host's thread: only the host's thread removes them.
class MidiCaptureList : private MidiCapture::Listener {
public:
    static constexpr int kCapturedMarker = 1;

    explicit MidiCaptureList(TMBEventQueue& queue);
    ~MidiCaptureList() override;
    MidiCaptureList(const MidiCaptureList&) = delete;
    MidiCaptureList& operator=(const MidiCaptureList&) = delete;

    // Registers the capture as an input filter of the manager, once.
    void start(MidiManager& manager);
    // Removes the filter; what was captured stays.
    void stop();
    // Removes the filter and discards every captured action.
    void close();
    void setRaw(bool raw) { capture_.setRaw(raw); }
    void setTimingMessages(bool on) { capture_.setTimingMessages(on); }
    // Discards the captured action of that handle; false when it is none of the list.
    bool remove(int64_t handle);
    int count() const;

private:
    void midiCaptured(int slot, const uint8_t* data, int length,
                      std::vector<std::unique_ptr<TTransMidiAction>>& actions) override;

    TMBEventQueue& queue_;
    MidiManager* manager_ = nullptr;
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<TTransMidiAction>> actions_;
    MidiCapture capture_; // last: its thread ends before the list goes
};

} // namespace Tr
