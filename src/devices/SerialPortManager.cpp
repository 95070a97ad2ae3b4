/*
 * Keeps the serial port devices in step with what the platform lists. enumerate passes the
 * absolute paths of known real ports to the lines object so those paths are probed too. It then
 * adds a SerialPort for each new name, refreshes display names and marks every real, live port
 * present or absent. port() and createAbsentDevice make absent ports on demand for names not yet
 * known. Reader threads hand data to portData, which calls the sink under a shared lock;
 * setDataSink takes the same lock exclusively, so swapping the sink waits for readers still inside
 * it.
 */
#include "devices/SerialPortManager.h"

#include "platform/SerialLine.h"

#include <set>

namespace Tr {

SerialPortManager::SerialPortManager(Platform::SerialLines& lines)
    : DeviceManager(kKindName, kTypeName), lines_(lines) {}

SerialPortManager::~SerialPortManager() {
    // Only real ports are closed, in both directions; aliases are skipped.
    deactivate();
    // Readers stop before the manager they report to goes.
    for (int i = 0; i < count(); ++i)
        if (Device* port = device(i); port && !port->isAlias())
            port->close(true, true);
}

SerialPortManager* SerialPortManager::registered() {
    DeviceTypes* types = DeviceTypes::instance();
    for (int i = 0; i < types->managerCount(); ++i)
        if (auto* manager = dynamic_cast<SerialPortManager*>(types->managerAt(i)))
            return manager;
    return nullptr;
}

void SerialPortManager::setDataSink(SerialPort::Listener* sink) {
    // The exclusive lock cannot be taken while any portData holds the shared one, which is how
    // this returns only after readers have left the old sink.
    std::unique_lock<std::shared_mutex> hold(sinkLock_);
    sink_ = sink;
}

void SerialPortManager::portData(SerialPort* port, const uint8_t* bytes, int count) {
    // Shared lock: readers of several ports may be inside the sink at once, and only a sink change
    // excludes them.
    std::shared_lock<std::shared_mutex> hold(sinkLock_);
    if (sink_)
        sink_->dataReceived(port, bytes, count);
}

void SerialPortManager::enumerate() {
    // Only real, live ports named by an absolute path are passed on, so the platform checks those
    // paths as well as its own list.
    std::vector<std::string> paths;
    for (int i = 0; i < count(); ++i) {
        Device* known = device(i);
        if (known && !known->isAlias() && !known->isDestroyed() && known->name().startsWith("/"))
            paths.push_back(known->name().c_str());
    }
    std::set<std::string> present;
    for (const Platform::SerialPortInfo& info : lines_.enumerate(paths)) {
        present.insert(info.name);
        const Vorn::VString name(info.name.c_str());
        Device* found = find(name);
        // A name not known yet becomes a new port made present; a name held by an alias is left
        // alone below.
        if (!found)
            found = add(std::make_unique<SerialPort>(this, name, true));
        if (found->isAlias())
            continue;
        // Renamed only for a non-empty friendly name that differs from the current description.
        if (!info.friendlyName.empty() && found->description() != info.friendlyName.c_str())
            found->setDisplayName(info.friendlyName.c_str());
        static_cast<SerialPort*>(found)->setPresent(true);
    }
    // Second pass: each real, live port the platform did not report this time is marked absent.
    for (int i = 0; i < count(); ++i) {
        Device* known = device(i);
        if (known && !known->isAlias() && !known->isDestroyed() &&
            !present.count(known->name().c_str()))
            static_cast<SerialPort*>(known)->setPresent(false);
    }
}

Device* SerialPortManager::port(const Vorn::VString& name) {
    // A name taken by an alias yields null rather than a second device of that name.
    if (Device* known = find(name))
        return known->isAlias() ? nullptr : known;
    return add(createAbsentDevice(name));
}

std::unique_ptr<Device> SerialPortManager::createAbsentDevice(const Vorn::VString& name) {
    return std::make_unique<SerialPort>(this, name, false);
}

std::unique_ptr<DeviceManager> SerialPortFactory::createManager() {
    return std::make_unique<SerialPortManager>(lines_);
}

} // namespace Tr
