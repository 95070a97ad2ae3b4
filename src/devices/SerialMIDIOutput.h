#pragma once

#include "midi/MidiOutputBase.h"

#include <atomic>

namespace Tr {

class Device;
class SerialMIDIPortDescriptor;

// A serial port as a MIDI OUT: what is sent is written to the port as it is.
class SerialMIDIOutput : public MidiOutputBase {
public:
    SerialMIDIOutput(MidiDeviceFactory* factory, const SerialMIDIPortDescriptor& descriptor);
    ~SerialMIDIOutput() override;

    int send(const uint8_t* data, int length) override;

protected:
    bool openPort(Vorn::VString& error) override;
    void closePort() override;

private:
    Device* const device_;
    std::atomic<bool> open_{false}; // holds a use of the serial port
};

} // namespace Tr
