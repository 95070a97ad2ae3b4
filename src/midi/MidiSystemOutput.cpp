/*
 * Sends through one system output port. Each message goes out as a short or a long send, and the
 * backend's result maps onto the 1, 0 and kSendDropped of MidiOutputBase.
 */
#include "midi/MidiSystemOutput.h"

#include "midi/MidiStreamParser.h"
#include "midi/MidiSystemDescriptor.h"
#include "midi/MidiSystemErrors.h"
#include "platform/HotCode.h"

namespace Tr {

MidiSystemOutput::MidiSystemOutput(MidiDeviceFactory* factory, Platform::MidiSystem& system,
                                   const MidiSystemDescriptor& descriptor)
    : MidiOutputBase(factory, descriptor), system_(system), portId_(descriptor.portId) {}

MidiSystemOutput::~MidiSystemOutput() {
    close();
}

bool MidiSystemOutput::openPort(Vorn::VString& error) {
    std::string text;
    const Platform::MidiResult result = system_.openOutput(portId_, port_, text);
    if (result != Platform::MidiResult::kOk) {
        error = midiOpenErrorText(result, text);
        return false;
    }
    setConnected(true);
    return true;
}

void MidiSystemOutput::closePort() {
    port_.reset();
}

CORVANE_HOT int MidiSystemOutput::send(const uint8_t* data, int length) {
    if (!port_ || !data || length <= 0)
        return 0;
    // A send is short only when the first byte's own length matches: 90 3C 40 is short, while F0
    // 7E F7 (messageLength 0) and a data-led 3C 40 (-1) go out long.
    const bool isShort = length <= 3 && MidiStreamParser::messageLength(data[0]) == length;
    const Platform::MidiResult result =
        isShort ? port_->sendShort(data, length) : port_->sendLong(data, length);
    // kFull means the open port has no room now, so the caller can tell this drop apart from a
    // closed or failed port.
    if (result == Platform::MidiResult::kFull)
        return kSendDropped;
    return result == Platform::MidiResult::kOk ? 1 : 0;
}

uint64_t MidiSystemOutput::droppedMessages() const {
    return port_ ? port_->droppedMessages() : 0;
}

} // namespace Tr
