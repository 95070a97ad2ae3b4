/*
 * Describes one serial MIDI port by the serial device it runs over. Assigning, cloning and
 * comparing all carry that device along. openFailure words the error shown when the port cannot be
 * opened.
 */
#include "devices/SerialMIDIPortDescriptor.h"

#include "devices/Device.h"
#include "devices/SerialPort.h"

namespace Tr {

SerialMIDIPortDescriptor::SerialMIDIPortDescriptor(MidiDeviceFactory* factory, bool isInput,
                                                   Device* serial)
    : MidiDeviceDescriptor(factory, isInput, 0, serial->name()), device(serial) {
    manufacturer = kManufacturer;
    const auto* port = dynamic_cast<const SerialPort*>(serial->resolve());
    // Eight upper-case hex digits of the port identifier: portId 26 gives 0000001A. A device that
    // resolves to no port gives 00000000.
    serialNumber = Vorn::VString::format("%08X", port ? unsigned(port->portId()) : 0u);
}

void SerialMIDIPortDescriptor::assign(const MidiDeviceDescriptor& other) {
    MidiDeviceDescriptor::assign(other);
    // When the other descriptor is of another kind, only the base fields are copied and this
    // descriptor keeps its device.
    if (const auto* serial = dynamic_cast<const SerialMIDIPortDescriptor*>(&other))
        device = serial->device;
}

std::unique_ptr<MidiDeviceDescriptor> SerialMIDIPortDescriptor::clone() const {
    return std::unique_ptr<MidiDeviceDescriptor>(new SerialMIDIPortDescriptor(*this));
}

bool SerialMIDIPortDescriptor::isIdentical(const MidiDeviceDescriptor& other) const {
    const auto* serial = dynamic_cast<const SerialMIDIPortDescriptor*>(&other);
    // Identical only when both are serial descriptors over the same device and the base comparison
    // also holds.
    return serial && serial->device == device && MidiDeviceDescriptor::isIdentical(other);
}

Vorn::VString SerialMIDIPortDescriptor::openFailure(const char* portFormat) const {
    if (device->isAlias())
        return Vorn::VString::format("cannot open serial MIDI port alias '%s': %s",
                                     device->name().c_str(), Device::stateName(device->state()));
    return Vorn::VString::format(portFormat, device->name().c_str());
}

} // namespace Tr
