#pragma once

#include "devices/DeviceManager.h"
#include "midi/MidiDeviceFactory.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Tr {

class MidiManager;
class SerialPortManager;
class TIniFile;

// The serial MIDI kind: chosen serial ports or serial port aliases as MIDI IN and OUT ports.
// A configured alias is listed once it is mapped to a port. Serial device changes mark the kind
// changed and have the MIDI manager refresh its device list. The configuration lives in the
// settings file, section "SerialMIDI", key "Ports": the compact XML of an element "SerialMIDI"
// with one "Alias" or "Device" child per port, its "Name" and the directions "In" and "Out".
//
// Threads: the host's thread; notifications on the serial manager's refreshing thread.
class SerialMIDIFactory : public MidiDeviceFactory, private DeviceManager::Listener {
public:
    static constexpr uint32_t kTypeCode = midiTypeCode("SerP");
    static constexpr const char* kSection = "SerialMIDI";
    static constexpr const char* kKey = "Ports";

    // midiManager may be null (nothing is asked to refresh then). The newest factory is the
    // current one until it goes.
    SerialMIDIFactory(SerialPortManager& ports, MidiManager* midiManager);
    ~SerialMIDIFactory() override;
    static SerialMIDIFactory* current();

    // Adds or removes the device (a port or an alias) as a MIDI port of those directions.
    void setExposed(Device* device, bool input, bool output);
    bool isExposed(const Device* device, bool isInput) const;

    void save(TIniFile& ini) const;
    // Replaces the configuration with the section's; without the section nothing changes. An
    // unreadable section is reported and written back as it was until ports are chosen anew.
    void load(const TIniFile& ini);

    void enumerate(bool isInput, Vorn::VOwnedList<MidiDeviceDescriptor>& list) override;
    uint32_t typeCode() const override { return kTypeCode; }
    Vorn::VString typeName(bool isInput) const override;
    std::unique_ptr<MidiDeviceBase> createDevice(const MidiDeviceDescriptor& source) override;

private:
    struct Entry {
        Device* device;
        bool input;
        bool output;
    };

    void deviceChanged(DeviceManager* manager, Device* device) override;
    void managerNotification(DeviceManager* manager, int value) override;
    void changed();

    SerialPortManager& ports_;
    MidiManager* const midiManager_;
    mutable std::mutex lock_;
    std::vector<Entry> entries_;
    Vorn::VString unreadable_;    // the section's text when it could not be read
    std::vector<Device*> listed_; // the configured devices listed at the last refresh
    SerialMIDIFactory* previous_ = nullptr;
};

} // namespace Tr
