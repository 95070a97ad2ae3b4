/*
 * Holds the single registry created by instance(), which owns each factory together with the
 * manager it created, plus a queue of deferred actions. Listeners given to the registry are copied
 * onto every manager, both existing ones and ones added later. activateAll only starts a timer.
 * The timer's callback then activates each manager from a snapshot taken under the lock, so the
 * manager calls run outside it.
 */
#include "devices/DeviceTypes.h"

#include "devices/Device.h"

#include "foundation/ErrorMessages.h"

#include <algorithm>
#include <atomic>

namespace Tr {

namespace {
std::atomic<DeviceTypes*> current{nullptr};
std::atomic<bool> destroyedOnce{false};
} // namespace

DeviceTypes::Factory::~Factory() = default;

DeviceTypes* DeviceTypes::instance() {
    // The static lock makes concurrent first calls create a single registry.
    static Vorn::VLock creating;
    Vorn::ScopedLock hold(&creating);
    if (DeviceTypes* types = current.load())
        return types;
    if (destroyedOnce.load())
        Vorn::reportError("Cannot re-instantiate DeviceTypes!");
    // Owned by the AutoDelete registry from here on.
    auto* types = new DeviceTypes;
    current.store(types);
    return types;
}

DeviceTypes::DeviceTypes() : refreshTimer_(this, 1, false, "Async device types refresh") {}

DeviceTypes::~DeviceTypes() {
    // The timer is stopped first, so timerFired cannot activate managers while the registry is
    // being torn down.
    refreshTimer_.stop();
    DeviceTypes* self = this;
    // The global is cleared only when it still points at this registry, which leaves any newer one
    // in place.
    current.compare_exchange_strong(self, nullptr);
    destroyedOnce.store(true);
}

DeviceManager* DeviceTypes::addFactory(std::unique_ptr<Factory> factory) {
    std::unique_ptr<DeviceManager> manager = factory->createManager();
    DeviceManager* created = manager.get();
    Vorn::ScopedLock hold(&lock_);
    // Listeners registered earlier are added to the new manager, so they also hear from managers
    // added later.
    for (DeviceManager::Listener* listener : listeners_)
        created->addListener(listener);
    factories_.push_back(std::move(factory));
    managers_.push_back(std::move(manager));
    // When the registry is already active, the timer is started again so the new manager is
    // activated as well.
    if (active_)
        refreshTimer_.start();
    return created;
}

DeviceManager* DeviceTypes::manager(uint32_t kind) const {
    Vorn::ScopedLock hold(&lock_);
    for (const auto& manager : managers_)
        if (manager->kind() == kind)
            return manager.get();
    return nullptr;
}

int DeviceTypes::managerCount() const {
    Vorn::ScopedLock hold(&lock_);
    return int(managers_.size());
}

DeviceManager* DeviceTypes::managerAt(int index) const {
    Vorn::ScopedLock hold(&lock_);
    // An out-of-range index, negative included, gives null.
    return index >= 0 && index < int(managers_.size()) ? managers_[index].get() : nullptr;
}

void DeviceTypes::activateAll() {
    Vorn::ScopedLock hold(&lock_);
    active_ = true;
    refreshTimer_.start();
}

void DeviceTypes::deactivateAll() {
    active_ = false;
    refreshTimer_.stop();
    // Managers are deactivated from a snapshot, so the lock is not held during their calls.
    for (DeviceManager* manager : managersCopy())
        manager->deactivate();
}

void DeviceTypes::addListener(DeviceManager::Listener* listener) {
    Vorn::ScopedLock hold(&lock_);
    // A listener that is already present is ignored, so no manager gets it twice.
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
        return;
    listeners_.push_back(listener);
    for (const auto& manager : managers_)
        manager->addListener(listener);
}

void DeviceTypes::removeListener(DeviceManager::Listener* listener) {
    Vorn::ScopedLock hold(&lock_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
    for (const auto& manager : managers_)
        manager->removeListener(listener);
}

void DeviceTypes::defer(std::function<void()> action) {
    Vorn::ScopedLock hold(&lock_);
    deferred_.push_back(std::move(action));
}

void DeviceTypes::runDeferred() {
    std::vector<std::function<void()>> actions;
    {
        Vorn::ScopedLock hold(&lock_);
        // Swapping empties the queue under the lock. The actions then run unlocked, and any action
        // deferred while they run waits for the next call.
        actions.swap(deferred_);
    }
    for (auto& action : actions)
        action();
}

void DeviceTypes::stopDeferred() {
    Vorn::ScopedLock hold(&lock_);
    deferred_.clear();
}

int DeviceTypes::deferredCount() const {
    Vorn::ScopedLock hold(&lock_);
    return int(deferred_.size());
}

void DeviceTypes::saveSettings(TIniFile& ini) const {
    for (DeviceManager* manager : managersCopy()) {
        // Aliases are written before configuration, while loading reads configuration first and
        // then aliases.
        manager->saveAliases(ini);
        manager->saveConfig(ini);
    }
}

void DeviceTypes::loadSettings(const TIniFile& ini) {
    for (DeviceManager* manager : managersCopy()) {
        manager->loadConfig(ini);
        manager->loadAliases(ini);
    }
}

std::vector<DeviceManager*> DeviceTypes::managersCopy() const {
    Vorn::ScopedLock hold(&lock_);
    std::vector<DeviceManager*> copy;
    for (const auto& manager : managers_)
        copy.push_back(manager.get());
    return copy;
}

void DeviceTypes::timerFired(Vorn::VTimer* /*timer*/) {
    // A timer fire after deactivateAll does nothing, because active_ is checked before any manager
    // is activated.
    if (!active_)
        return;
    for (DeviceManager* manager : managersCopy())
        manager->activate();
}

} // namespace Tr
