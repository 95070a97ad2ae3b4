/*
 * Implements the device manager: a lock-guarded list of owned devices in which destroy marks a
 * device rather than removing it, plus listeners that are called from copies taken under the lock,
 * so callbacks run without it. activate calls refresh once, and after that refresh runs whenever
 * refreshTimer_ fires. refresh calls the kind's enumerate under a recursive lock and then lets
 * each alias follow its target. Aliases and device configurations are saved to and loaded from ini
 * sections named after the kind. Devices named there but not present are created through
 * createAbsentDevice, and configuration entries that cannot be read are kept and written back.
 */
#include "devices/DeviceManager.h"

#include "devices/Device.h"
#include "devices/DeviceAlias.h"
#include "foundation/ErrorMessages.h"
#include "foundation/HandleRegistry.h"
#include "foundation/TIniFile.h"
#include "foundation/XmlElement.h"

#include <algorithm>

namespace Tr {

namespace {

// Packs the first four characters with byte i at bits 8*i: "SerP" gives 0x50726553.
uint32_t kindCode(const Vorn::VString& name) {
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
        code |= uint32_t(uint8_t(name.charAt(i))) << (8 * i);
    return code;
}

// numbered("Name", 3) gives "Name3".
Vorn::VString numbered(const char* key, int n) {
    return Vorn::VString::format("%s%d", key, n);
}

} // namespace

DeviceManager::Listener::~Listener() = default;

DeviceManager::DeviceManager(const Vorn::VString& kindName, const Vorn::VString& typeName)
    : kind_(kindCode(kindName)), kindName_(kindName), typeName_(typeName),
      refreshTimer_(this, kRefreshMillis, true, kindName + " device refresh") {}

DeviceManager::~DeviceManager() {
    refreshTimer_.stop();
    Vorn::HandleRegistry::instance().forget(this); // the host's id of it now finds nothing
}

int DeviceManager::count() const {
    Vorn::ScopedLock hold(&lock_);
    return int(devices_.size());
}

Device* DeviceManager::device(int index) const {
    Vorn::ScopedLock hold(&lock_);
    // This code only adds to devices_ and never removes from it, so an index stays tied to the
    // same device.
    return index >= 0 && index < int(devices_.size()) ? devices_[index].get() : nullptr;
}

Device* DeviceManager::find(const Vorn::VString& name) const {
    Vorn::ScopedLock hold(&lock_);
    // The search is linear and ignores case; destroyed devices are skipped, so their names can be
    // taken again.
    for (const auto& device : devices_)
        if (!device->isDestroyed() && device->name().equals(name, true))
            return device.get();
    return nullptr;
}

Device* DeviceManager::add(std::unique_ptr<Device> device) {
    // The pointer is taken before the move; the listeners are told after the lock is released.
    Device* added = device.get();
    {
        Vorn::ScopedLock hold(&lock_);
        devices_.push_back(std::move(device));
    }
    for (Listener* listener : listenersCopy())
        listener->deviceAdded(this, added);
    return added;
}

void DeviceManager::destroy(Device* device) {
    // A null device or an already destroyed one is ignored, so destroying twice notifies once.
    if (!device || device->isDestroyed())
        return;
    // A deleted alias leaves its device as its users opened it: they let go of it themselves.
    if (!device->isAlias())
        device->close(true, true);
    // The close comes first and the state change after it, so deviceChanged with kDestroyed
    // reaches the listeners before deviceRemoved.
    device->setState(Device::kDestroyed);
    for (Listener* listener : listenersCopy())
        listener->deviceRemoved(this, device);
}

Device* DeviceManager::createAlias(const Vorn::VString& name, bool userCreated) {
    // An empty name or one already in use, by any device and ignoring case, gives null.
    if (name.isEmpty() || find(name))
        return nullptr;
    return add(std::make_unique<DeviceAlias>(this, name, userCreated ? Device::kUserCreated : 0));
}

void DeviceManager::assignAlias(Device* alias, Device* device) {
    // A null alias or a device that is not an alias is ignored.
    if (!alias || !alias->isAlias())
        return;
    alias->setAliasTarget(device);
    // Whoever opened the alias while it was unmapped (or mapped elsewhere) wants the new
    // device open in the same directions.
    const bool input = alias->hasProperty(Device::kWantInput);
    const bool output = alias->hasProperty(Device::kWantOutput);
    if (device && (input || output))
        alias->open(input, output);
    // With a null device, this drops the state to pending or unassigned according to the wanted
    // directions.
    static_cast<DeviceAlias*>(alias)->followTarget();
}

void DeviceManager::activate() {
    // The first enumeration runs on the calling thread before active_ is set and the timer starts.
    refresh();
    active_ = true;
    refreshTimer_.start();
}

void DeviceManager::deactivate() {
    active_ = false;
    refreshTimer_.stop();
}

void DeviceManager::refresh() {
    {
        // The host may look before the background activation is done: two enumerations at
        // once would both add a port that neither found.
        std::lock_guard<std::recursive_mutex> hold(refreshLock_);
        enumerate();
        refreshed_ = true;
        // The copy lets followTarget, which notifies the listeners, run without holding lock_.
        for (Device* device : devicesCopy())
            if (device->isAlias() && !device->isDestroyed())
                static_cast<DeviceAlias*>(device)->followTarget();
    }
    // The listeners are told after refreshLock_ is released.
    for (Listener* listener : listenersCopy())
        listener->managerNotification(this, kListRefreshed);
}

void DeviceManager::addListener(Listener* listener) {
    Vorn::ScopedLock hold(&lock_);
    // Null pointers and duplicates are ignored, so each listener is called once per event.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void DeviceManager::removeListener(Listener* listener) {
    Vorn::ScopedLock hold(&lock_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void DeviceManager::deviceChanged(Device* device) {
    for (Listener* listener : listenersCopy())
        listener->deviceChanged(this, device);
}

std::vector<DeviceManager::Listener*> DeviceManager::listenersCopy() const {
    Vorn::ScopedLock hold(&lock_);
    return listeners_;
}

std::vector<Device*> DeviceManager::devicesCopy() const {
    Vorn::ScopedLock hold(&lock_);
    std::vector<Device*> copy;
    for (const auto& device : devices_)
        copy.push_back(device.get());
    return copy;
}

Device* DeviceManager::findOrCreateAbsent(const Vorn::VString& name) {
    if (Device* device = find(name))
        return device;
    std::unique_ptr<Device> absent = createAbsentDevice(name);
    return absent ? add(std::move(absent)) : nullptr;
}

void DeviceManager::saveAliases(TIniFile& ini) const {
    // For example "SerP Aliases".
    const Vorn::VString section = kindName_ + kAliasesSuffix;
    int n = 0;
    // n counts only the live aliases, so the keys stay dense from 0 even when destroyed aliases
    // sit between them.
    for (Device* device : devicesCopy()) {
        if (!device->isAlias() || device->isDestroyed())
            continue;
        ini.setValue(section, numbered("Name", n), device->name());
        // An unmapped alias loses its Device<n> key, so a mapping saved earlier at that index does
        // not come back on load.
        if (Device* target = device->aliasTarget())
            ini.setValue(section, numbered("Device", n), target->name());
        else
            ini.removeKey(section, numbered("Device", n));
        ++n;
    }
    // Clears what an earlier, longer save left behind: with 3 aliases saved now and 5 before,
    // Name3, Device3, Name4 and Device4 are removed, stopping at the first index that has neither
    // key.
    for (; ini.hasKey(section, numbered("Name", n)) || ini.hasKey(section, numbered("Device", n));
         ++n) {
        ini.removeKey(section, numbered("Name", n));
        ini.removeKey(section, numbered("Device", n));
    }
}

void DeviceManager::loadAliases(const TIniFile& ini) {
    const Vorn::VString section = kindName_ + kAliasesSuffix;
    // Loading stops at the first missing Name<n>.
    for (int n = 0; ini.hasKey(section, numbered("Name", n)); ++n) {
        const Vorn::VString name = ini.getValue(section, numbered("Name", n));
        // An existing alias of that name is reused; a non-alias device of that name is skipped
        // below.
        Device* alias = find(name);
        if (!alias)
            alias = createAlias(name, false);
        if (!alias || !alias->isAlias())
            continue;
        const Vorn::VString deviceName = ini.getValue(section, numbered("Device", n));
        // An empty value leaves the alias unmapped; an absent device may be created for the name;
        // a target that is the alias itself is turned into unmapped.
        Device* target = deviceName.isEmpty() ? nullptr : findOrCreateAbsent(deviceName);
        assignAlias(alias, target != alias ? target : nullptr);
    }
}

void DeviceManager::saveConfig(TIniFile& ini) const {
    const Vorn::VString section = kindName_ + kConfigSuffix;
    // The section is rebuilt from scratch, so entries of destroyed devices disappear.
    ini.removeSection(section);
    int n = 0;
    for (Device* device : devicesCopy()) {
        if (device->isAlias() || device->isDestroyed())
            continue;
        Vorn::XmlElement element("Device");
        element.setAttribute("Name", device->name());
        auto config = std::make_unique<Vorn::XmlElement>("Config");
        // The value is the element text only when writeSettings returned true; otherwise the key
        // holds kEmptyConfig.
        const bool hasSettings = device->writeSettings(*config);
        element.appendChild(std::move(config));
        // Keys run 0, 1, ..., and the kept unreadable entries continue the same numbering.
        ini.setValue(section, Vorn::VString::fromInt(n++),
                     hasSettings ? element.toString() : Vorn::VString(kEmptyConfig));
    }
    Vorn::ScopedLock hold(&lock_);
    for (const Vorn::VString& value : unreadableConfig_)
        ini.setValue(section, Vorn::VString::fromInt(n++), value);
}

void DeviceManager::loadConfig(const TIniFile& ini) {
    const Vorn::VString section = kindName_ + kConfigSuffix;
    // The kept entries are reset only when the section exists; loading an ini without it keeps
    // them for the next save.
    if (ini.hasSection(section)) {
        Vorn::ScopedLock hold(&lock_);
        unreadableConfig_.clear(); // the section read now takes the place of the last one
    }
    // Loading stops at the first missing index.
    for (int n = 0; ini.hasKey(section, Vorn::VString::fromInt(n)); ++n) {
        const Vorn::VString value = ini.getValue(section, Vorn::VString::fromInt(n));
        // A placeholder gives the device no settings and is not kept.
        if (value == kEmptyConfig)
            continue;
        Vorn::VString error;
        std::unique_ptr<Vorn::XmlElement> element = Vorn::XmlElement::parse(value, error);
        const Vorn::XmlElement* config = element ? element->child("Config") : nullptr;
        // A parse failure, a missing Config child, or a name with no device and none creatable all
        // lead to the entry being kept.
        Device* device = config ? findOrCreateAbsent(element->attribute("Name")) : nullptr;
        if (!device) {
            // Kept as it is: the next save writes it back after the devices' own entries.
            Vorn::reportError("Settings: cannot read the device configuration %s=%s",
                              section.c_str(), value.c_str());
            Vorn::ScopedLock hold(&lock_);
            unreadableConfig_.push_back(value);
            continue;
        }
        // Settings read from the configuration are applied with propagate false.
        device->readSettings(*config, false);
    }
}

void DeviceManager::timerFired(Vorn::VTimer* /*timer*/) {
    refresh();
}

} // namespace Tr
