#pragma once

#include "devices/Device.h"
#include "foundation/VLock.h"
#include "foundation/VString.h"
#include "foundation/VTimer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Tr {

class TIniFile;

// Owns the devices of one kind, in the order they became known (a removed device stays in
// place, destroyed, so handles stay valid), refreshes them on a timer once activated, keeps the
// kind's aliases and device configuration in the settings and tells its listeners about changes.
//
// Threads: the host's thread and the refresh timer; the device list is guarded by the manager's
// lock, listeners are called outside it on the changing thread.
class DeviceManager : private Vorn::VTimer::Listener {
public:
    class Listener {
    public:
        virtual ~Listener();
        virtual void deviceAdded(DeviceManager* /*manager*/, Device* /*device*/) {}
        virtual void deviceRemoved(DeviceManager* /*manager*/, Device* /*device*/) {}
        virtual void deviceChanged(DeviceManager* /*manager*/, Device* /*device*/) {}
        // A notification about the kind as a whole (its list was refreshed: kListRefreshed).
        virtual void managerNotification(DeviceManager* /*manager*/, int /*value*/) {}
    };
    enum Notification { kListRefreshed = 1 };

    static constexpr int kRefreshMillis = 2000;
    static constexpr const char* kAliasesSuffix = " Aliases";
    static constexpr const char* kConfigSuffix = " Config";
    static constexpr const char* kEmptyConfig = "empty";

    // kindName: the kind's four characters ("SerP"); kind() is their code in memory order.
    DeviceManager(const Vorn::VString& kindName, const Vorn::VString& typeName);
    virtual ~DeviceManager();
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    uint32_t kind() const { return kind_; }
    const Vorn::VString& kindName() const { return kindName_; }
    const Vorn::VString& typeName() const { return typeName_; }

    int count() const;
    // Null for an index out of range.
    Device* device(int index) const;
    // The device of that name (ignoring case), destroyed ones excepted; null for none.
    Device* find(const Vorn::VString& name) const;
    // Takes the device and tells the listeners.
    Device* add(std::unique_ptr<Device> device);
    // Closes the device (an alias leaves its device to the users that opened it), marks it
    // destroyed and tells the listeners.
    void destroy(Device* device);
    // A new alias of that name, unless a device of that name exists (null then).
    Device* createAlias(const Vorn::VString& name, bool userCreated);
    // Maps an alias to a device (null: unmapped).
    void assignAlias(Device* alias, Device* device);

    // Starts the periodic refresh (after refreshing once); deactivate stops it.
    void activate();
    void deactivate();
    bool isActive() const { return active_; }
    // Enumerates the kind's devices now, then lets every alias follow its device and tells the
    // listeners that the list was refreshed. One thread at a time enumerates.
    void refresh();
    bool wasRefreshed() const { return refreshed_; }

    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    // Called by a device whose names, state or properties changed.
    void deviceChanged(Device* device);

    // "<kind> Aliases": Name<n> and Device<n> per alias; "<kind> Config": the element form of
    // every device, keyed 0, 1, ...; an entry that does not read is reported and written back
    // after them.
    void saveAliases(TIniFile& ini) const;
    void loadAliases(const TIniFile& ini);
    void saveConfig(TIniFile& ini) const;
    void loadConfig(const TIniFile& ini);

protected:
    // The kind's enumeration: adds devices that appeared and updates the state of the others.
    virtual void enumerate() {}
    // A device of the kind that is configured or aliased but not present; null: not kept.
    virtual std::unique_ptr<Device> createAbsentDevice(const Vorn::VString& /*name*/) {
        return nullptr;
    }

private:
    void timerFired(Vorn::VTimer* timer) override;
    std::vector<Listener*> listenersCopy() const;
    std::vector<Device*> devicesCopy() const;
    Device* findOrCreateAbsent(const Vorn::VString& name);

    const uint32_t kind_;
    const Vorn::VString kindName_;
    const Vorn::VString typeName_;
    mutable Vorn::VLock lock_;
    std::recursive_mutex refreshLock_; // one refresh at a time; a listener may refresh again
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<Listener*> listeners_;
    std::vector<Vorn::VString> unreadableConfig_; // configuration entries that did not read
    Vorn::VTimer refreshTimer_;
    std::atomic<bool> active_{false};
    std::atomic<bool> refreshed_{false};
};

} // namespace Tr
