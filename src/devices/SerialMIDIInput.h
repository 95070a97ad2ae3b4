#pragma once

#include "devices/SerialPort.h"
#include "midi/MidiInputBase.h"

namespace Tr {

class SerialMIDIPortDescriptor;

// A serial port as a MIDI IN: each chunk the port's reader thread reads is pushed through the
// running-status parser, and the complete messages go to the data listener on that thread.
class SerialMIDIInput : public MidiInputBase, private SerialPort::Listener {
public:
    SerialMIDIInput(MidiDeviceFactory* factory, const SerialMIDIPortDescriptor& descriptor);
    ~SerialMIDIInput() override;

protected:
    bool openPort(Vorn::VString& error) override;
    void closePort() override;

private:
    void dataReceived(SerialPort* port, const uint8_t* bytes, int count) override;

    Device* const device_;
    SerialPort* listenedTo_ = nullptr;
};

} // namespace Tr
