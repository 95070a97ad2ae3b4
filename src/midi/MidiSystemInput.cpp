/*
 * Connects one system input port to the block input of MidiInputBase. openPort prepares the state
 * and the handoff, then opens the port. The backend calls midiInputCycle, midiInput and
 * midiInputCycleEnd on its input thread, and midiInputLost when the port fails or vanishes.
 */
#include "midi/MidiSystemInput.h"

#include "foundation/SystemClock.h"
#include "midi/MidiDeviceFactory.h"
#include "midi/MidiSystemDescriptor.h"
#include "midi/MidiSystemErrors.h"
#include "platform/HotCode.h"

#include <algorithm>

namespace Tr {

MidiSystemInput::MidiSystemInput(MidiDeviceFactory* factory, Platform::MidiSystem& system,
                                 const MidiSystemDescriptor& descriptor)
    : MidiInputBase(factory, descriptor), system_(system), portId_(descriptor.portId) {
    // the system's input threads (the JACK process thread among them) must never wait for an edit
    useHandoff();
}

MidiSystemInput::~MidiSystemInput() {
    close();
    retired_.reset();
}

bool MidiSystemInput::openPort(Vorn::VString& error) {
    retired_.reset();
    resetInputState();
    markOpenTime();
    openSystemTime_ = Vorn::systemMillis();
    cycleTimestamp_ = -1;
    anchorTimestamp_ = -1;
    // Started before openInput, so the handoff is already running when the opened port can
    // deliver; it is stopped again if the open fails.
    startHandoff();
    std::string text;
    const Platform::MidiResult result = system_.openInput(portId_, *this, port_, text);
    if (result != Platform::MidiResult::kOk) {
        stopHandoff();
        error = midiOpenErrorText(result, text);
        return false;
    }
    setConnected(true);
    return true;
}

void MidiSystemInput::closePort() {
    // When lost() closes the device from within midiInputLost on the backend's thread, the port
    // moves to retired_, and the next open or the destructor drops it.
    if (lostThread_.load() == std::this_thread::get_id())
        retired_ = std::move(port_); // a port cannot be closed from inside its own callback
    else
        port_.reset();
    stopHandoff();
}

CORVANE_HOT void MidiSystemInput::midiInputCycle(int64_t cycleMicros) {
    constexpr int64_t kAnchorMicros = 1000000;
    const int64_t since = cycleMicros - anchorMicros_;
    // Re-anchors on the first cycle, when the backend's clock steps back, or after a second. With
    // anchorMicros_ at 5,000,000 and a cycle at 5,250,000, since is 250,000 and the stamp is the
    // anchor's plus 250.
    if (anchorTimestamp_ < 0 || since < 0 || since >= kAnchorMicros) {
        anchorTimestamp_ = currentTimestamp();
        anchorMicros_ = cycleMicros;
        cycleTimestamp_ = anchorTimestamp_;
    } else {
        cycleTimestamp_ = anchorTimestamp_ + since / 1000;
    }
    beginInputCycle();
}

CORVANE_HOT void MidiSystemInput::midiInputCycleEnd() {
    endInputCycle();
}

CORVANE_HOT void MidiSystemInput::midiInput(const uint8_t* data, int length,
                                            int64_t timestampMillis) {
    // A backend stamp is counted from the open and clamped at 0 for blocks stamped earlier. -1
    // means no stamp, so the cycle's stamp is used instead.
    if (timestampMillis >= 0)
        setBlockTimestamp(std::max<int64_t>(0, timestampMillis - openSystemTime_));
    else
        setBlockTimestamp(cycleTimestamp_);
    feedBlock(data, length);
}

void MidiSystemInput::midiInputLost(bool vanished, const std::string& /*reason*/) {
    if (vanished) {
        // The port-list change that follows lets the manager's refresh close the entry and
        // report it unplugged; nothing arrives until then.
        if (factory())
            factory()->markChanged();
        return;
    }
    lostThread_.store(std::this_thread::get_id());
    lost();
    lostThread_.store(std::thread::id());
}

} // namespace Tr
