#pragma once

#include "midi/MidiInputBase.h"
#include "platform/MidiSystem.h"

#include <atomic>
#include <memory>
#include <thread>

namespace Tr {

class MidiSystemDescriptor;

// An input port of the system's MIDI service. Blocks arrive on the backend's input thread and
// go through the block input of MidiInputBase.
class MidiSystemInput : public MidiInputBase, private Platform::MidiInputCallback {
public:
    MidiSystemInput(MidiDeviceFactory* factory, Platform::MidiSystem& system,
                    const MidiSystemDescriptor& descriptor);
    ~MidiSystemInput() override;

protected:
    bool openPort(Vorn::VString& error) override;
    void closePort() override;

private:
    void midiInput(const uint8_t* data, int length, int64_t timestampMillis) override;
    void midiInputLost(bool vanished, const std::string& reason) override;
    void midiInputCycle(int64_t cycleMicros) override;
    void midiInputCycleEnd() override;

    Platform::MidiSystem& system_;
    const std::string portId_;
    std::unique_ptr<Platform::MidiInputPort> port_;
    // A port closed from inside its own lost call waits here until another thread drops it.
    std::unique_ptr<Platform::MidiInputPort> retired_;
    std::atomic<std::thread::id> lostThread_{};
    int64_t openSystemTime_ = 0;
    // Input thread only. A cycle's blocks all arrived before it began and share its time stamp,
    // -1 for backends without cycles. It is counted on the backend's clock from an anchor (a
    // reading of ours and the backend's time of that cycle) taken again once a second, so the two
    // clocks cannot drift apart and a cycle reads no clock of ours.
    int64_t cycleTimestamp_ = -1;
    int64_t anchorTimestamp_ = -1;
    int64_t anchorMicros_ = 0;
};

} // namespace Tr
