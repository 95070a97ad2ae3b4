/*
 * Implements the alias device, which forwards opening, closing, writing and settings to the device
 * its target chain resolves to and mirrors that device's state. The wanted-direction bits record
 * what users asked for even while no target is mapped. assignAlias can then open a newly mapped
 * target in the same directions, and followTarget turns the bits into a pending state while there
 * is none.
 */
#include "devices/DeviceAlias.h"

namespace Tr {

DeviceAlias::DeviceAlias(DeviceManager* manager, const Vorn::VString& name, int properties)
    : Device(manager, name, properties | kAlias) {
    // A new alias has no target yet.
    setState(kUnassigned);
}

bool DeviceAlias::open(bool input, bool output) {
    // The wishes are recorded before resolving, so opening an unmapped alias returns false but is
    // remembered.
    if (input)
        setProperty(kWantInput, true);
    if (output)
        setProperty(kWantOutput, true);
    Device* device = resolve();
    // Without a target, open returns false and followTarget leaves the alias pending.
    const bool opened = device && device != this && device->open(input, output);
    followTarget();
    return opened;
}

void DeviceAlias::close(bool input, bool output) {
    if (input)
        setProperty(kWantInput, false);
    if (output)
        setProperty(kWantOutput, false);
    Device* device = resolve();
    if (device && device != this)
        device->close(input, output);
    followTarget();
}

bool DeviceAlias::write(const uint8_t* bytes, int count) {
    Device* device = resolve();
    return device && device != this && device->write(bytes, count);
}

bool DeviceAlias::writeSettings(Vorn::XmlElement& element) const {
    Device* device = const_cast<DeviceAlias*>(this)->resolve();
    return device && device != this && device->writeSettings(element);
}

void DeviceAlias::readSettings(const Vorn::XmlElement& element, bool propagate) {
    Device* device = resolve();
    if (device && device != this)
        device->readSettings(element, propagate);
}

void DeviceAlias::followTarget() {
    Device* device = resolve();
    if (device && device != this) {
        setState(device->state());
        return;
    }
    const bool input = hasProperty(kWantInput);
    const bool output = hasProperty(kWantOutput);
    // With no target, wanting input only gives kPendingInput, and wanting nothing gives
    // kUnassigned.
    setState(input || output ? pendingState(input, output) : kUnassigned);
}

} // namespace Tr
