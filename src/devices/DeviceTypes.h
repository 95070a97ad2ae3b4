#pragma once

#include "devices/DeviceManager.h"
#include "foundation/AutoDelete.h"
#include "foundation/VLock.h"
#include "foundation/VTimer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Tr {

class TIniFile;

// The process-wide registry of device kinds: each kind registers a factory, which creates the
// kind's manager. Besides the managers it keeps the deferred device actions: changes asked for
// while a project loads or the command line runs (opening or closing devices the project no
// longer names, say), carried out when the master lets them run.
//
// Threads: the host's thread; the background refresh runs on the timer thread.
class DeviceTypes : public Vorn::AutoDelete, private Vorn::VTimer::Listener {
public:
    class Factory {
    public:
        virtual ~Factory();
        virtual std::unique_ptr<DeviceManager> createManager() = 0;
    };

    // The registry, created on first use. Asked for after it was destroyed (during shutdown), it
    // reports "Cannot re-instantiate DeviceTypes!" and makes a new one.
    static DeviceTypes* instance();
    ~DeviceTypes() override;

    // Takes the factory and creates the kind's manager; returns the manager.
    DeviceManager* addFactory(std::unique_ptr<Factory> factory);
    // The manager of a kind code, or null.
    DeviceManager* manager(uint32_t kind) const;
    int managerCount() const;
    DeviceManager* managerAt(int index) const;

    // Activates every manager in the background, on the timer "Async device types refresh", so
    // that a slow enumeration does not hold up the host's thread.
    void activateAll();
    // Stops the background refresh and every manager's refresh.
    void deactivateAll();
    bool isActive() const { return active_; }

    // Listeners of every manager, present and future.
    void addListener(DeviceManager::Listener* listener);
    void removeListener(DeviceManager::Listener* listener);

    // Deferred actions: queued, run in order by runDeferred, dropped by stopDeferred.
    void defer(std::function<void()> action);
    void runDeferred();
    void stopDeferred();
    int deferredCount() const;

    // Every manager's aliases and device configuration.
    void saveSettings(TIniFile& ini) const;
    void loadSettings(const TIniFile& ini);

private:
    DeviceTypes();
    void timerFired(Vorn::VTimer* timer) override;
    std::vector<DeviceManager*> managersCopy() const;

    mutable Vorn::VLock lock_;
    std::vector<std::unique_ptr<Factory>> factories_;
    std::vector<std::unique_ptr<DeviceManager>> managers_;
    std::vector<DeviceManager::Listener*> listeners_;
    std::vector<std::function<void()>> deferred_;
    Vorn::VTimer refreshTimer_;
    std::atomic<bool> active_{false};
};

} // namespace Tr
