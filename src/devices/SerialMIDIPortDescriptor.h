#pragma once

#include "midi/MidiDeviceDescriptor.h"

namespace Tr {

class Device;

// A serial MIDI port: the serial device (a port or an alias) it runs over. The name is the
// alias's for an alias, else the port's; the serial number is the port's identifier.
class SerialMIDIPortDescriptor : public MidiDeviceDescriptor {
public:
    static constexpr const char* kManufacturer = "Vorn Software";

    SerialMIDIPortDescriptor(MidiDeviceFactory* factory, bool isInput, Device* device);

    void assign(const MidiDeviceDescriptor& other) override;
    std::unique_ptr<MidiDeviceDescriptor> clone() const override;
    bool isIdentical(const MidiDeviceDescriptor& other) const override;
    // Why the port could not be opened: the alias's words for an alias, else portFormat with
    // the port's name.
    Vorn::VString openFailure(const char* portFormat) const;

    Device* device = nullptr;

private:
    SerialMIDIPortDescriptor(const SerialMIDIPortDescriptor&) = default;
};

} // namespace Tr
