/*
 * Exposes chosen serial devices as MIDI inputs and outputs through a locked list of entries that
 * records, per device, whether it serves as input, output or both. Changing the list sets each
 * device's MIDI-port property and asks the MIDI manager for an immediate refresh. enumerate turns
 * live, resolvable entries into descriptors, and createDevice turns those back into input or
 * output devices. Settings are stored as one XML element under a single ini key, and text that
 * cannot be parsed is kept and written back as it was.
 */
#include "devices/SerialMIDIFactory.h"

#include "devices/SerialMIDIInput.h"
#include "devices/SerialMIDIOutput.h"
#include "devices/SerialMIDIPortDescriptor.h"
#include "devices/SerialPortManager.h"
#include "foundation/CurrentInstance.h"
#include "foundation/ErrorMessages.h"
#include "foundation/TIniFile.h"
#include "foundation/XmlElement.h"
#include "midi/MidiManager.h"

#include <algorithm>

namespace Tr {

using Vorn::VString;

namespace {

Vorn::CurrentInstance<SerialMIDIFactory>& currentFactory() {
    static Vorn::CurrentInstance<SerialMIDIFactory> instance;
    return instance;
}

} // namespace

SerialMIDIFactory::SerialMIDIFactory(SerialPortManager& ports, MidiManager* midiManager)
    : ports_(ports), midiManager_(midiManager) {
    ports_.addListener(this);
    // The previous current factory is kept so the destructor can hand it back.
    previous_ = currentFactory().enter(this);
}

SerialMIDIFactory::~SerialMIDIFactory() {
    currentFactory().leave(this, previous_);
    detachListener();
    ports_.removeListener(this);
}

SerialMIDIFactory* SerialMIDIFactory::current() {
    return currentFactory().get();
}

void SerialMIDIFactory::setExposed(Device* device, bool input, bool output) {
    if (!device)
        return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return entry.device == device; });
        // Clearing both directions drops the entry altogether rather than keeping an empty one.
        if (!input && !output) {
            if (found != entries_.end())
                entries_.erase(found);
        } else if (found != entries_.end()) {
            found->input = input;
            found->output = output;
        } else {
            entries_.push_back({device, input, output});
        }
        // Any choice discards unreadable settings text, so the next save writes the list instead.
        unreadable_ = VString();
    }
    device->setProperty(Device::kMidiPort, input || output);
    changed();
}

bool SerialMIDIFactory::isExposed(const Device* device, bool isInput) const {
    std::lock_guard<std::mutex> hold(lock_);
    for (const Entry& entry : entries_)
        if (entry.device == device)
            return isInput ? entry.input : entry.output;
    return false;
}

void SerialMIDIFactory::save(TIniFile& ini) const {
    Vorn::XmlElement root(kSection);
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const Entry& entry : entries_) {
            // Destroyed and hidden devices are left out of the saved list but stay in memory.
            if (entry.device->isDestroyed() || entry.device->isHidden())
                continue;
            auto port =
                std::make_unique<Vorn::XmlElement>(entry.device->isAlias() ? "Alias" : "Device");
            port->setAttribute("Name", entry.device->name());
            port->setBoolAttribute("In", entry.input);
            port->setBoolAttribute("Out", entry.output);
            root.appendChild(std::move(port));
        }
    }
    // When there is nothing to write, unreadable text from load is written back as it was;
    // otherwise the section is removed.
    if (!root.firstChild()) {
        std::lock_guard<std::mutex> hold(lock_);
        if (unreadable_.isEmpty())
            ini.removeSection(kSection);
        else
            ini.setValue(kSection, kKey, unreadable_);
        return;
    }
    ini.setValue(kSection, kKey, root.toString());
}

void SerialMIDIFactory::load(const TIniFile& ini) {
    // Without the key, the current entries are left as they are.
    if (!ini.hasKey(kSection, kKey))
        return;
    const VString text = ini.getValue(kSection, kKey);
    VString error;
    const std::unique_ptr<Vorn::XmlElement> root = Vorn::XmlElement::parse(text, error);
    if (!root || root->name() != kSection) {
        // Kept as it is, and written back until ports are chosen anew.
        Vorn::reportError("Settings: cannot read the serial MIDI ports (%s): %s",
                          error.isEmpty() ? "not a SerialMIDI element" : error.c_str(),
                          text.c_str());
        std::lock_guard<std::mutex> hold(lock_);
        unreadable_ = text;
        return;
    }
    std::vector<Entry> entries;
    for (const Vorn::XmlElement* port = root->firstChild(); port; port = port->nextSibling()) {
        const bool alias = port->name() == "Alias";
        const VString name = port->attribute("Name");
        if ((!alias && port->name() != "Device") || name.isEmpty())
            continue;
        // Aliases are looked up among all devices and created when missing. Plain devices are
        // looked up only among ports, and unknown ones are dropped.
        Device* device = alias ? ports_.find(name) : ports_.port(name);
        if (alias && !device)
            device = ports_.createAlias(name, false);
        // An entry is kept only when the device found matches the element's kind, so an element
        // whose name resolves to the other kind is skipped.
        if (device && device->isAlias() == alias)
            entries.push_back({device, port->boolAttribute("In"), port->boolAttribute("Out")});
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Old entries lose the property before new ones gain it, so a device in both lists ends
        // with the property set.
        for (const Entry& entry : entries_)
            entry.device->setProperty(Device::kMidiPort, false);
        entries_ = entries;
        unreadable_ = VString();
    }
    for (const Entry& entry : entries)
        entry.device->setProperty(Device::kMidiPort, true);
    changed();
}

void SerialMIDIFactory::enumerate(bool isInput, Vorn::VOwnedList<MidiDeviceDescriptor>& list) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const Entry& entry : entries_) {
        if (!(isInput ? entry.input : entry.output) || entry.device->isDestroyed())
            continue;
        // An alias without a port is no MIDI port until it is mapped.
        if (!entry.device->resolve())
            continue;
        list.add(new SerialMIDIPortDescriptor(this, isInput, entry.device)); // owned by list
    }
}

VString SerialMIDIFactory::typeName(bool isInput) const {
    return isInput ? "SerialMIDI IN" : "SerialMIDI OUT";
}

std::unique_ptr<MidiDeviceBase>
SerialMIDIFactory::createDevice(const MidiDeviceDescriptor& source) {
    const auto* serial = dynamic_cast<const SerialMIDIPortDescriptor*>(&source);
    // A descriptor from another factory, or one without a device, gives null.
    if (!serial || !serial->device)
        return nullptr;
    if (source.isInput)
        return std::make_unique<SerialMIDIInput>(this, *serial);
    return std::make_unique<SerialMIDIOutput>(this, *serial);
}

void SerialMIDIFactory::deviceChanged(DeviceManager* /*manager*/, Device* device) {
    // Only changes to devices that carry the MIDI-port property trigger a refresh.
    if (device->hasProperty(Device::kMidiPort))
        changed();
}

void SerialMIDIFactory::managerNotification(DeviceManager* /*manager*/, int /*value*/) {
    // The serial list is refreshed every few seconds: only a change of what would be listed is
    // worth a MIDI device-list refresh.
    std::vector<Device*> listed;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const Entry& entry : entries_)
            if (!entry.device->isDestroyed() && entry.device->resolve())
                listed.push_back(entry.device);
        // The lists are compared as ordered pointer lists, so an unchanged set in the same order
        // schedules no refresh.
        if (listed == listed_)
            return;
        listed_ = listed;
    }
    changed();
}

void SerialMIDIFactory::changed() {
    markChanged();
    // Without a MIDI manager, only markChanged runs.
    if (midiManager_)
        midiManager_->scheduleRefresh(0);
}

} // namespace Tr
