#pragma once

#include "devices/Device.h"

namespace Tr {

// A project-level name for a device of the same kind: opening and closing go to the device it
// resolves to; without one the alias is "unassigned" (or pending while it is wanted open). Its
// settings are those of that device.
class DeviceAlias : public Device {
public:
    DeviceAlias(DeviceManager* manager, const Vorn::VString& name, int properties = 0);

    bool open(bool input, bool output) override;
    void close(bool input, bool output) override;
    bool write(const uint8_t* bytes, int count) override;
    bool writeSettings(Vorn::XmlElement& element) const override;
    void readSettings(const Vorn::XmlElement& element, bool propagate) override;

    // The state follows the device it resolves to (and the wanted directions without one).
    void followTarget();
};

} // namespace Tr
