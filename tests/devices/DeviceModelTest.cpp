/*
 * Tests the device model through a small test device and manager. It covers state names, alias
 * resolution with its 50-step limit and cycle detection, and aliases opening their target and
 * following its state. It also covers saving and loading aliases and per-device settings through
 * an ini file, and the registry's deferred actions. TestDevice remembers which directions were
 * wanted open, so closing one direction keeps the other, and an absent device reports pending
 * instead of open. TestManager recreates configured devices as absent ones on load, and Recorder
 * turns listener callbacks into text lines whose order can be compared.
 */
#include "devices/DeviceAlias.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceTypes.h"
#include "foundation/TIniFile.h"
#include "foundation/XmlElement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tr::Device;
using Tr::DeviceManager;

// A device that is present unless told otherwise, with one setting ("Speed").
class TestDevice : public Device {
public:
    using Device::Device;
    // Wanted directions accumulate across calls, so open(true, false) then open(true, true) leaves
    // both wanted. When the device is absent it goes pending in those directions and returns
    // false.
    bool open(bool input, bool output) override {
        wantIn = wantIn || input;
        wantOut = wantOut || output;
        setState(present ? openState(wantIn, wantOut) : pendingState(wantIn, wantOut));
        return present;
    }
    // Only the directions asked for are cleared. Closing the input of a device open both ways
    // leaves the output wanted, so the state becomes output open.
    void close(bool input, bool output) override {
        wantIn = wantIn && !input;
        wantOut = wantOut && !output;
        setState(openState(wantIn, wantOut));
    }
    // A speed of 0 means nothing is configured: no attribute is written and false is returned. The
    // round-trip test expects such a device (ttyS1) to be saved as "empty".
    bool writeSettings(Vorn::XmlElement& element) const override {
        if (speed == 0)
            return false;
        element.setIntAttribute("Speed", speed);
        return true;
    }
    void readSettings(const Vorn::XmlElement& element, bool) override {
        // A missing attribute reads back as 0, which is the same as unconfigured.
        speed = element.intAttribute("Speed", 0);
    }
    bool present = true;
    bool wantIn = false;
    bool wantOut = false;
    int speed = 0;
};

// A kind whose configured but absent devices are kept.
class TestManager : public DeviceManager {
public:
    // The first argument is the prefix of the settings sections, "TstD Aliases" and "TstD Config".
    TestManager() : DeviceManager("TstD", "Test devices") {}
    TestDevice* addDevice(const char* name) {
        return static_cast<TestDevice*>(add(std::make_unique<TestDevice>(this, name)));
    }

protected:
    // The loaded manager in the round-trip test expects ttyS0 to come back this way: not present,
    // with its saved speed.
    std::unique_ptr<Device> createAbsentDevice(const Vorn::VString& name) override {
        auto device = std::make_unique<TestDevice>(this, name);
        device->present = false;
        return device;
    }
};

class Recorder : public DeviceManager::Listener {
public:
    void deviceAdded(DeviceManager*, Device* d) override { add("added ", d); }
    void deviceRemoved(DeviceManager*, Device* d) override { add("removed ", d); }
    void deviceChanged(DeviceManager*, Device* d) override { add("changed ", d); }
    // Each line holds the event, the device name and its state at the time of the callback, for
    // example "added ttyS0 closed".
    void add(const char* what, Device* d) {
        events.push_back(what + std::string(d->name().c_str()) + " " +
                         Device::stateName(d->state()));
    }
    std::vector<std::string> events;
};

TEST(DeviceModelTest, StateNames) {
    const char* const names[] = {"closed",     "open",     "input open",      "output open",
                                 "unplugged",  "pending",  "pending (input)", "pending (output)",
                                 "unassigned", "destroyed"};
    // Only states 0 to 9 have names. Any other value gives an empty string, which STREQ would not
    // accept from a null pointer.
    for (int state = 0; state <= 9; ++state)
        EXPECT_STREQ(Device::stateName(state), names[state]) << state;
    for (int state : {-1, 10, 255})
        EXPECT_STREQ(Device::stateName(state), "") << state;
}

// Chains are followed to the first device that is not an alias; a cycle, or a chain longer than
// 50 steps, resolves to nothing.
TEST(DeviceModelTest, AliasChainsResolveWithinFiftySteps) {
    TestManager manager;
    TestDevice* port = manager.addDevice("ttyS0");
    std::vector<Device*> chain;
    Device* previous = port;
    // Alias 0 points to ttyS0 and alias i points to alias i-1, so alias 49 is 50 steps from the
    // port.
    for (int i = 0; i < 50; ++i) {
        Device* alias = manager.createAlias(("alias " + std::to_string(i)).c_str(), false);
        manager.assignAlias(alias, previous);
        chain.push_back(alias);
        previous = alias;
    }
    EXPECT_EQ(chain[0]->resolve(), port);
    EXPECT_EQ(chain[49]->resolve(), port); // 50 steps
    // A 51st link goes past the limit and resolves to nothing, even though the chain ends at a
    // real device.
    Device* longer = manager.createAlias("alias 50", false);
    manager.assignAlias(longer, chain[49]);
    EXPECT_EQ(longer->resolve(), nullptr);

    Device* self = manager.createAlias("self", false);
    // An alias pointing at itself, and the two-alias loop below, are cycles that resolve to null.
    manager.assignAlias(self, self);
    EXPECT_EQ(self->resolve(), nullptr);
    Device* a = manager.createAlias("a", false);
    Device* b = manager.createAlias("b", false);
    manager.assignAlias(a, b);
    manager.assignAlias(b, a);
    EXPECT_EQ(a->resolve(), nullptr);
}

// An alias opens the device it stands for and shows that device's state; without one it is
// unassigned, or pending while wanted open.
TEST(DeviceModelTest, AliasOpensItsDeviceAndFollowsItsState) {
    TestManager manager;
    Recorder recorder;
    manager.addListener(&recorder);
    TestDevice* port = manager.addDevice("ttyS0");
    Device* alias = manager.createAlias("Controller", true);
    EXPECT_EQ(manager.createAlias("ttyS0", true), nullptr); // the name is taken
    EXPECT_TRUE(alias->hasProperty(Device::kUserCreated));
    EXPECT_EQ(alias->state(), Device::kUnassigned);

    // With no target, open returns false and the alias becomes pending input, which keeps the
    // wanted direction for when it is mapped.
    EXPECT_FALSE(alias->open(true, false));
    EXPECT_EQ(alias->state(), Device::kPendingInput);
    // Mapped while wanted open, the alias opens its device in the wanted directions.
    manager.assignAlias(alias, port);
    EXPECT_EQ(port->state(), Device::kInputOpen);
    EXPECT_EQ(alias->state(), Device::kInputOpen);
    EXPECT_TRUE(alias->open(true, true));
    EXPECT_EQ(port->state(), Device::kOpen);
    EXPECT_EQ(alias->state(), Device::kOpen);
    // Closing only the input keeps the output that the second open asked for.
    alias->close(true, false);
    EXPECT_EQ(alias->state(), Device::kOutputOpen); // the output stays open

    // After destroy, find by name no longer returns the port, but index 0 still holds the same
    // object.
    manager.destroy(port);
    EXPECT_EQ(manager.find("ttyS0"), nullptr);
    EXPECT_EQ(manager.device(0), port); // kept in place, destroyed
    // The alias shows destroyed only after refresh, and its change to that state is the last
    // recorded event.
    manager.refresh();
    EXPECT_EQ(alias->state(), Device::kDestroyed);
    ASSERT_GE(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[0], "added ttyS0 closed");
    EXPECT_EQ(recorder.events.back(), "changed Controller destroyed");
    manager.removeListener(&recorder);
}

// Aliases and device settings survive a save and a load into a fresh manager; stale numbered
// keys of a longer earlier list are removed.
TEST(DeviceModelTest, AliasesAndConfigurationRoundTripThroughTheSettings) {
    Tr::TIniFile ini;
    // Four stale pairs are more than the two aliases about to be saved, so the save has to remove
    // Name2/Device2 and Name3/Device3.
    for (int n = 0; n < 4; ++n) {
        ini.setValue("TstD Aliases", ("Name" + std::to_string(n)).c_str(), "old");
        ini.setValue("TstD Aliases", ("Device" + std::to_string(n)).c_str(), "old");
    }
    {
        TestManager manager;
        TestDevice* port = manager.addDevice("ttyS0");
        port->speed = 31250;
        manager.addDevice("ttyS1");
        manager.assignAlias(manager.createAlias("Controller", false), port);
        manager.createAlias("Spare", false);
        // Aliases are written in creation order as NameN/DeviceN pairs. Spare has no target, so it
        // gets no Device1 key.
        manager.saveAliases(ini);
        manager.saveConfig(ini);
    }
    EXPECT_EQ(ini.getValue("TstD Aliases", "Name0"), "Controller");
    EXPECT_EQ(ini.getValue("TstD Aliases", "Device0"), "ttyS0");
    EXPECT_EQ(ini.getValue("TstD Aliases", "Name1"), "Spare");
    EXPECT_FALSE(ini.hasKey("TstD Aliases", "Device1"));
    EXPECT_FALSE(ini.hasKey("TstD Aliases", "Name2"));
    EXPECT_FALSE(ini.hasKey("TstD Aliases", "Device3"));
    EXPECT_EQ(ini.getValue("TstD Config", "1"), "empty");

    TestManager loaded;
    // Config is loaded first, which recreates ttyS0 as an absent device with its saved speed. The
    // aliases then find it as Controller's target.
    loaded.loadConfig(ini);
    loaded.loadAliases(ini);
    auto* port = static_cast<TestDevice*>(loaded.find("ttyS0"));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->speed, 31250);
    EXPECT_FALSE(port->present); // configured, not plugged in
    EXPECT_EQ(loaded.find("Controller")->aliasTarget(), port);
    EXPECT_EQ(loaded.find("Spare")->aliasTarget(), nullptr);
}

TEST(DeviceModelTest, RegistryRunsOrDropsDeferredActions) {
    // Every call returns the same process-wide registry.
    Tr::DeviceTypes* types = Tr::DeviceTypes::instance();
    EXPECT_EQ(Tr::DeviceTypes::instance(), types);
    std::vector<int> ran;
    types->defer([&] { ran.push_back(1); });
    types->defer([&] { ran.push_back(2); });
    // Deferred actions run in the order they were deferred.
    types->runDeferred();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    types->defer([&] { ran.push_back(3); });
    // After stopDeferred, the pending action 3 is dropped instead of run.
    types->stopDeferred();
    types->runDeferred();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

} // namespace
