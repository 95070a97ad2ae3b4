/*
 * Exercises the MIDI manager end to end over fake system ports and a manual clock: hot-plug
 * discovery, pending entries, failed opens and retries, the input path through filters, listeners
 * and thru routes, time stamps, sending through aliases, panic, statistics and saved settings.
 * Each test adds ports to the fake system and lets virtual time pass with advance() so the
 * manager's timers run. It then checks three things: the lines the recording control listener
 * kept, the bytes the fake recorded as sent, and the entry states. control.take() empties the kept
 * lines, so each check sees only what happened since the previous take.
 */
#include "MidiManagerFixture.h"
#include "engine/TTransEngine.h"
#include "foundation/ErrorMessageCollector.h"
#include "foundation/TIniFile.h"
#include "midi/MIDIAlias.h"
#include "midi/MIDIAliasList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using MidiPortsTest::hex;
using MidiPortsTest::hexText;
using MidiPortsTest::RecordingData;
using MidiPortsTest::str;
using Strings = std::vector<std::string>;
using Tr::MIDIAlias;
using Tr::MidiManager;

class MidiManagerTest : public MidiPortsTest::MidiManagerFixture {
protected:
    // Adds a port and lets the hot-plug refresh find it.
    std::string plug(bool isInput, const std::string& name) {
        const std::string id = system.addPort(isInput, name);
        // 300 ms of virtual time lets the hot-plug refresh run and report the port. The fake's id
        // is returned, and plugging the same name again yields the same id, as a later test
        // checks.
        advance(300);
        return id;
    }
    // Holds everything the fake recorded as sent to the port, in hex, kept across unplug and
    // replug until clearSent().
    std::string sent(const std::string& id) { return hexText(system.sentBytes(id)); }
};

TEST_F(MidiManagerTest, WantedPortIsReportedOnceDiscoveredOpenedUnpluggedAndReopened) {
    RecordingData data;
    manager.addDataListener(&data);
    // findOrAddEntry creates an entry for a name no port has yet, so opening it fails and leaves
    // the entry pending absent.
    const int slot = manager.findOrAddEntry("Keys", 0, true);
    EXPECT_FALSE(manager.open(slot, true));
    // A second failed open of the same entry adds no second problem line, so the take below holds
    // exactly one.
    EXPECT_FALSE(manager.open(slot, true));
    EXPECT_EQ(control.take(),
              Strings{"problem: MIDI IN \"Keys\" does not exist. It is set to 'pending' so that it "
                      "is used automatically when you plug it in."});
    EXPECT_EQ(manager.entryState(slot, true), MidiManager::kStatePendingAbsent);

    // Plugging the port lets the refresh open the pending entry by itself, without another open
    // call. Data fed afterwards reaches the listener tagged with that entry's slot.
    const std::string id = plug(true, "Keys");
    EXPECT_EQ(control.take(),
              (Strings{"message: Discovered MIDI INPUT : Keys", "message: Opened MIDI IN: Keys"}));
    EXPECT_EQ(manager.entryState(slot, true), MidiManager::kStateOpen);
    EXPECT_EQ(manager.findEntry("Keys", 0, true), slot); // the same entry, not a new one
    feed(id, "90 3C 40");
    EXPECT_EQ(data.messages, Strings{"90 3C 40"});
    EXPECT_EQ(data.slots, std::vector<int>{slot});

    // Unplugging closes the port and sets the entry back to pending absent, with the warning
    // coming after the close line.
    system.removePort(id);
    advance(300);
    EXPECT_EQ(control.take(),
              (Strings{"message: Vanished MIDI INPUT   : Keys", "message: Closed MIDI IN: Keys",
                       "warning: MIDI input \"Keys\" unplugged. It is set to 'pending' so that it "
                       "is used automatically when you plug it in."}));
    EXPECT_EQ(manager.entryState(slot, true), MidiManager::kStatePendingAbsent);
    EXPECT_FALSE(system.isOpen(id));
    // The extra 5 s show the unplug is reported once, not again on later refreshes.
    advance(5000); // the watcher's second look finds nothing new
    EXPECT_TRUE(control.take().empty());

    // The name comes back under the same fake id, and the reopen raises that port's open count to
    // 2.
    EXPECT_EQ(plug(true, "Keys"), id);
    EXPECT_EQ(control.take(),
              (Strings{"message: Discovered MIDI INPUT : Keys", "message: Opened MIDI IN: Keys"}));
    EXPECT_EQ(system.openCount(id), 2);
    feed(id, "80 3C 00");
    EXPECT_EQ(data.messages, (Strings{"90 3C 40", "80 3C 00"}));
    manager.removeDataListener(&data);
}

TEST_F(MidiManagerTest, OutputUnpluggedAndBackKeepsItsAliasBinding) {
    const std::string id = plug(false, "Synth");
    // Plugging an output makes an alias under the port's name, already bound to the entry's slot.
    MIDIAlias* alias = aliases.getAlias("Synth", MIDIAlias::kOut, false, 0);
    ASSERT_NE(alias, nullptr);
    const int slot = alias->deviceSlot();
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(manager.open(slot, false));
    control.take();
    Tr::MIDIAliasList list;
    list.add(alias);
    const uint8_t note[] = {0x90, 0x3C, 0x40};
    // send returns how many outputs took the message: 1 while the port is open.
    EXPECT_EQ(manager.send(list, note, 3), 1);

    system.removePort(id);
    advance(300);
    EXPECT_EQ(
        control.take(),
        (Strings{"message: Vanished MIDI OUTPUT  : Synth", "message: Closed MIDI OUT: Synth",
                 "warning: MIDI output \"Synth\" unplugged. It is set to 'pending' so that it "
                 "is used automatically when you plug it in."}));
    // While unplugged nothing is sent, yet the alias still points at the same slot.
    EXPECT_EQ(manager.send(list, note, 3), 0);
    EXPECT_EQ(alias->deviceSlot(), slot); // the entry keeps its slot while unplugged

    plug(false, "Synth");
    EXPECT_EQ(control.take(), (Strings{"message: Discovered MIDI OUTPUT: Synth",
                                       "message: Opened MIDI OUT: Synth"}));
    EXPECT_EQ(manager.send(list, note, 3), 1);
    // Both notes reach the same fake port id, one sent before the unplug and one after the replug.
    EXPECT_EQ(sent(id), "90 3C 40 90 3C 40");
}

TEST_F(MidiManagerTest, PortInUseIsReportedOnceAndRetriedEveryTenSeconds) {
    const std::string id = system.addPort(false, "Synth");
    // The port is marked in use before discovery, so opening it fails as if another program held
    // it.
    system.setInUse(id, true);
    advance(300);
    control.take();
    const int slot = manager.findEntry("Synth", 0, false);
    Vorn::ErrorMessageCollector errors;
    // The detail goes into the entry's lastError, while the control listener gets a single problem
    // line.
    EXPECT_FALSE(manager.open(slot, false, &errors));
    const std::string couldNot =
        "problem: MIDI OUT \"Synth\" could not be opened (maybe in use by another program?). It "
        "is set to 'pending' so that it is used automatically when it becomes available.";
    EXPECT_EQ(control.take(), Strings{couldNot});
    EXPECT_EQ(str(manager.entry(slot, false)->lastError()),
              "ERROR: It seems that the MIDI port is already open in another application.");
    // Pending present means the port is listed but not opened.
    EXPECT_EQ(manager.entryState(slot, false), MidiManager::kStatePendingPresent);

    // After 10 s the retry fails again without a new line. Once the port is freed, the next 10 s
    // retry opens it and reports only the open.
    advance(10000); // retried, still in use: no second message
    EXPECT_TRUE(control.take().empty());
    system.setInUse(id, false);
    advance(10000);
    EXPECT_EQ(control.take(), Strings{"message: Opened MIDI OUT: Synth"});
    EXPECT_TRUE(system.isOpen(id));
}

TEST_F(MidiManagerTest, AFailedInputIsClosedAndReopenedWhileStillListed) {
    const std::string id = plug(true, "Keys");
    const int slot = manager.findEntry("Keys", 0, true);
    ASSERT_TRUE(manager.open(slot, true));
    control.take();
    // failPort reports at once, with no time passing: the warning first, then the close line.
    system.failPort(id);
    EXPECT_EQ(control.take(),
              (Strings{"warning: MIDI IN \"Keys\" unexpectedly closed. It is set to 'pending' and "
                       "it will be opened automatically when it becomes available again.",
                       "message: Closed MIDI IN: Keys"}));
    // 20 ms of virtual time are enough for the manager to reopen the still-listed port, which
    // makes its open count 2.
    advance(20);
    EXPECT_EQ(control.take(), Strings{"message: Opened MIDI IN: Keys"});
    EXPECT_EQ(system.openCount(id), 2);
}

TEST_F(MidiManagerTest, BadSlotsAreInternalErrors) {
    MidiPortsTest::RecordingControl unused;
    struct Errors : Vorn::ErrorMessageCallback {
        void message(int, const Vorn::VString& text) override { lines.push_back(str(text)); }
        Strings lines;
    } errors;
    Vorn::addErrorCallback(&errors);
    // Slot 7 with no inputs and slot -1 each produce one internal-error line through the global
    // error callback. The callback is removed before the check.
    EXPECT_FALSE(manager.open(7, true));
    manager.close(-1, false);
    Vorn::removeErrorCallback(&errors);
    EXPECT_EQ(errors.lines, (Strings{"Internal error: illegal MIDI IN device ID: 7",
                                     "Internal error: illegal MIDI OUT device ID: -1"}));
}

TEST_F(MidiManagerTest, InputPathFiltersListenersSwallowAndThru) {
    const std::string in = plug(true, "Keys");
    const std::string out = plug(false, "Synth");
    const int inSlot = manager.findEntry("Keys", 0, true);
    ASSERT_TRUE(manager.open(inSlot, true));
    ASSERT_TRUE(manager.open(manager.findEntry("Synth", 0, false), false));

    // A route Keys -> Synth, as the router publishes it.
    MIDIAlias* from = aliases.getAlias("Keys", MIDIAlias::kIn, false, 0);
    auto targets = std::make_shared<Tr::MIDIAliasList>();
    targets->add(aliases.getAlias("Synth", MIDIAlias::kOut, false, 0));
    from->setThruTargets(targets);
    // Called after the thru targets are set, as the router does, so the manager uses the Keys ->
    // Synth route.
    manager.routesChanged();

    struct Thru : Tr::MidiManagerThruListener {
        void midiThru(int, int64_t, const uint8_t* data, int length) override {
            messages.push_back(hexText(data, length));
        }
        Strings messages;
    } thru;
    struct Transpose : Tr::MidiInDeviceFilter {
        // The filter drops control changes (status B0) by clearing pass. For three-byte messages
        // it points data at its own copy with the second byte raised by 12, so 90 3C 40 becomes 90
        // 48 40. The copy is a member so the pointer stays valid after the call returns.
        void filterInput(int, int64_t&, const uint8_t*& data, int& length, bool& pass) override {
            if (data[0] == 0xB0) {
                pass = false;
                return;
            }
            copy.assign(data, data + length);
            if (length == 3)
                copy[1] = uint8_t(copy[1] + 12);
            data = copy.data();
        }
        std::vector<uint8_t> copy;
    } filter;
    RecordingData main, further, entry;
    manager.setMainDataListener(&main);
    manager.addDataListener(&further);
    manager.addEntryDataListener(inSlot, &entry);
    manager.setThruListener(&thru);
    manager.addInputFilter(&filter);

    feed(in, "90 3C 40");
    feed(in, "B0 07 64"); // dropped by the filter
    // The entry listener swallows from here on. The next message still reaches main, further and
    // entry, which stay equal, but not the thru listener or the Synth output.
    entry.swallow = true;
    feed(in, "90 3E 40"); // swallowed: not forwarded
    feed(in, "F8 FE");    // new inputs pass timing clock and filter active sensing

    // Traced: 3C+12 gives 48 and 3E+12 gives 4A, the B0 change is gone, and of F8 FE only the
    // timing clock passes by default.
    EXPECT_EQ(main.messages, (Strings{"90 48 40", "90 4A 40", "F8"}));
    EXPECT_EQ(further.messages, main.messages);
    EXPECT_EQ(entry.messages, main.messages);
    EXPECT_EQ(thru.messages, Strings{"90 48 40"});
    EXPECT_EQ(sent(out), "90 48 40");

    // Reversing both per-entry flags lets FE through and drops F8, so the last message is FE.
    manager.setPassActiveSensing(inSlot, true);
    manager.setPassTimingClock(inSlot, false);
    feed(in, "F8 FE");
    EXPECT_EQ(main.messages.back(), "FE");

    // Listeners are removed before these locals go out of scope, since the manager is a fixture
    // member and outlives them.
    manager.removeInputFilter(&filter);
    manager.setThruListener(nullptr);
    manager.removeEntryDataListener(inSlot, &entry);
    manager.removeDataListener(&further);
    manager.setMainDataListener(nullptr);
}

// Time stamps count from the port's open: the backend's own, else the clock as a block arrives;
// where blocks come in cycles, every block of a cycle has the cycle's time.
TEST_F(MidiManagerTest, TimeStampsCountFromTheOpenAndACycleSharesOne) {
    const std::string in = plug(true, "Keys");
    // Read before the open as the base time the expected stamps count from.
    const int64_t opened = Vorn::systemMillis();
    ASSERT_TRUE(manager.open(manager.findEntry("Keys", 0, true), true));
    RecordingData main;
    manager.setMainDataListener(&main);
    const uint8_t note[] = {0x90, 0x3C, 0x40};

    clock().advance(20);
    system.feed(in, note, 3);
    system.feed(in, note, 3, opened + 7); // the backend's time of arrival
    system.beginCycle(in, 50000000);      // the backend's clock: anchored to ours, 20
    clock().advance(5);
    system.feed(in, note, 3);
    system.feed(in, note, 3);
    system.endCycle(in);
    system.beginCycle(in, 50004900); // 4.9 ms of the backend's clock later; ours is not read
    clock().advance(100);
    system.feed(in, note, 3);
    system.endCycle(in);
    system.beginCycle(in, 51000000); // a second on: anchored again
    system.feed(in, note, 3);
    system.endCycle(in);
    system.beginCycle(in, 40000000); // the backend's clock went back (a new server): anchored
    clock().advance(1);
    system.feed(in, note, 3);
    system.endCycle(in);

    // Traced: the clock at +20 gives 20, and the backend time opened+7 gives 7. The first cycle is
    // anchored at our 20, so both of its blocks get 20 though our clock moved 5. The next cycle is
    // 4.9 ms later on the backend clock, giving 24, while our 100 ms go unread. The cycle a second
    // on anchors to our clock at 20+5+100=125. The backward jump anchors again at 125, read before
    // advance(1).
    EXPECT_EQ(main.timestamps, (std::vector<int64_t>{20, 7, 20, 20, 24, 125, 125}));
    manager.setMainDataListener(nullptr);
}

TEST_F(MidiManagerTest, SendsOncePerOutputAndPausesForPanic) {
    const std::string a = plug(false, "Synth");
    const std::string b = plug(false, "Drums");
    const int synth = manager.findEntry("Synth", 0, false);
    ASSERT_TRUE(manager.open(synth, false));
    ASSERT_TRUE(manager.open(manager.findEntry("Drums", 0, false), false));

    MIDIAlias* own = aliases.getAlias("Synth", MIDIAlias::kOut, false, 0);
    MIDIAlias* second = aliases.getAlias("Lead", MIDIAlias::kOut, true, 0);
    // setDevice binds the second alias to the Synth entry, so two aliases share one slot.
    aliases.setDevice(second, "Synth");
    MIDIAlias* unbound = aliases.getAlias("Nowhere", MIDIAlias::kOut, true, 0);
    EXPECT_EQ(second->deviceSlot(), synth);

    Tr::MIDIAliasList both;
    both.add(own);
    both.add(second);
    const uint8_t cc[] = {0xB0, 0x3C, 0x40};
    // Two aliases on the same slot send once: the result is 1 and the bytes appear once.
    EXPECT_EQ(manager.send(both, cc, 3), 1);
    EXPECT_EQ(sent(a), "B0 3C 40");
    Tr::MIDIAliasList none;
    none.add(unbound);
    // A list holding only an unbound alias reaches no output.
    EXPECT_EQ(manager.send(none, cc, 3), 0);

    Tr::TTransEngine engine(Tr::TTransEngine::Options{true, 0, 0});
    manager.connectEngine(&engine);
    // Cleared so the block count below holds only what panic sends.
    system.clearSent(a);
    // The engine is connected so its panic reaches the manager. Each open output gets the same 32
    // blocks, starting with B0 78 00.
    engine.panic(); // all notes off on every output, then output stays paused
    EXPECT_EQ(system.sentBlocks(a).size(), 32u);
    EXPECT_EQ(system.sentBlocks(b).size(), 32u);
    EXPECT_EQ(hexText(system.sentBlocks(a).front()), "B0 78 00");
    EXPECT_TRUE(manager.isOutputPaused());
    // While paused, both send and sendToAll deliver nothing until the engine's setProcessing(true)
    // resumes output.
    EXPECT_EQ(manager.send(both, cc, 3), 0);
    EXPECT_EQ(manager.sendToAll(cc, 3), 0);
    engine.setProcessing(true);
    EXPECT_EQ(manager.sendToAll(cc, 3), 1);
    manager.connectEngine(nullptr);
}

TEST_F(MidiManagerTest, StatisticsOnlyForTraffic) {
    Strings lines;
    manager.setStatisticsLog([&lines](const Vorn::VString& line) { lines.push_back(str(line)); });
    const std::string in = plug(true, "Keys");
    plug(false, "Synth");
    // Ports that are listed but not open, with no traffic, write no lines.
    manager.writeStatistics();
    EXPECT_TRUE(lines.empty());

    ASSERT_TRUE(manager.open(manager.findEntry("Keys", 0, true), true));
    ASSERT_TRUE(manager.open(manager.findEntry("Synth", 0, false), false));
    feed(in, "90 3C 40 80 3C 00");
    const uint8_t note[] = {0x90, 0x3C, 0x40};
    manager.sendToAll(note, 3);
    manager.writeStatistics();
    // 6 bytes come from the two fed messages and 3 from one sendToAll. The output line comes
    // before the input line.
    EXPECT_EQ(lines, (Strings{"MIDI OUTPUT \"Synth\": 3 bytes sent",
                              "MIDI INPUT  \"Keys\": 6 bytes received"}));
    // The first call reset the counters, so this one adds nothing.
    manager.writeStatistics(); // counters were reset
    EXPECT_EQ(lines.size(), 2u);
    manager.setStatisticsLog(nullptr);
}

TEST_F(MidiManagerTest, StartAndStopAreLogged) {
    manager.stop();
    // stop and start each report exactly one message to the control listener.
    EXPECT_EQ(control.take(), Strings{"message: MIDIManager stopped."});
    manager.start();
    EXPECT_EQ(control.take(), Strings{"message: MIDIManager started."});
}

TEST_F(MidiManagerTest, SettingsSectionsRoundTripByteForByte) {
    plug(true, "Keys");
    plug(false, "Synth");
    const int keys = manager.findEntry("Keys", 0, true);
    ASSERT_TRUE(manager.open(keys, true));
    manager.setPassActiveSensing(keys, true);
    // The entries cover every kind: an opened input passing active sensing, a virtual input never
    // opened, a pending output for an absent port and an internal-kind output.
    manager.findOrAddEntry("Pads", Tr::MidiDeviceFactory::kTypeVirtual, true);
    manager.open(manager.findOrAddEntry("Absent", 0, false), false); // pending
    manager.findOrAddEntry("Old", Tr::MidiDeviceFactory::kTypeInternal, false);

    Tr::TIniFile first;
    manager.saveSettings(first);
    const std::string text = first.toText();
    // The option codes are matched as written, and each Name key is followed by its Options key at
    // the same index.
    EXPECT_NE(text.find("[MIDI.in]\nName0=Keys\nOptions0=TTFF4944494DT\n"
                        "Name1=Pads\nOptions1=FTTF44494D56F\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[MIDI.out]\nName0=Synth\nOptions0=FF4944494DF\n"
                        "Name1=Absent\nOptions1=FF00000000T\nName2=Old\nOptions2=FT4D746E49F\n"),
              std::string::npos)
        << text;

    Tr::MIDIAliasManager otherAliases;
    Tr::MidiManager::Options options;
    options.aliases = &otherAliases;
    options.useHotplugWatcher = false;
    // A second manager without the hot-plug watcher loads the saved text and saves it back
    // identically.
    MidiManager other(options);
    other.loadSettings(first);
    Tr::TIniFile second;
    other.saveSettings(second);
    EXPECT_EQ(second.toText(), text);
    // Loaded wanted entries wait as pending; the first refresh or pending check opens them.
    EXPECT_TRUE(other.entry(other.findEntry("Keys", 0, true), true)->isPending());
    EXPECT_FALSE(other.entry(other.findEntry("Synth", 0, false), false)->isPending());

    // Saving fewer entries removes the keys left over from the earlier save.
    Tr::TIniFile shrink;
    // The preloaded keys lie beyond the three outputs saved below (indexes 0 to 2), so Name3 is
    // removed by the save.
    shrink.setValue("MIDI.out", "Name5", "Gone");
    shrink.setValue("MIDI.out", "Options5", "FF4944494DT");
    shrink.setValue("MIDI.out", "Name3", "Gone");
    other.saveSettings(shrink);
    EXPECT_FALSE(shrink.hasKey("MIDI.out", "Name3"));
}

TEST_F(MidiManagerTest, SettingsOptionsDefaultsAndGarbage) {
    struct Case {
        const char* options; // null: no Options key
        bool isInput;
        uint32_t kind;
        bool pending;
        bool passSensing;
        bool passClock;
    };
    const uint32_t system = Tr::MidiDeviceFactory::kTypeSystem;
    const uint32_t virtualKind = Tr::MidiDeviceFactory::kTypeVirtual;
    // Each row loads one entry named Port from Name0 and, if given, Options0. It pins the
    // resulting kind, pending flag and, for inputs, both pass flags. A missing or empty code gives
    // a pending system entry that passes clock but not active sensing, and the malformed rows load
    // as non-pending system entries that pass neither.
    const Case cases[] = {
        {nullptr, true, system, true, false, true},
        {"", false, system, true, false, true},
        {"TF", true, system, true, true, false},
        {"FFT", true, virtualKind, true, false, false},
        {"T", false, virtualKind, true, false, true},
        {"FF4D746E49F", false, Tr::MidiDeviceFactory::kTypeInternal, false, false, true},
        {"FFFFzz##  !!!!!!!!!!!!!", true, system, false, false, false},
        {"FFTF4944494DF", true, system, false, false, false}, // the full code wins
    };
    for (const Case& c : cases) {
        Tr::TIniFile ini;
        const char* section = c.isInput ? "MIDI.in" : "MIDI.out";
        ini.setValue(section, "Name0", "Port");
        if (c.options)
            ini.setValue(section, "Options0", c.options);
        // A fresh alias manager and manager per case keep the entry count at exactly 1.
        Tr::MIDIAliasManager otherAliases;
        Tr::MidiManager::Options options;
        options.aliases = &otherAliases;
        options.useHotplugWatcher = false;
        MidiManager other(options);
        other.loadSettings(ini);
        ASSERT_EQ(other.entryCount(c.isInput), 1) << (c.options ? c.options : "(none)");
        const Tr::MidiManagerDev* e = other.entry(0, c.isInput);
        EXPECT_EQ(e->typeCode(), c.kind) << (c.options ? c.options : "(none)");
        EXPECT_EQ(e->isPending(), c.pending) << (c.options ? c.options : "(none)");
        if (c.isInput) {
            const auto* in = static_cast<const Tr::MMDevIn*>(e);
            EXPECT_EQ(in->passActiveSensing(), c.passSensing) << c.options;
            EXPECT_EQ(in->passTimingClock(), c.passClock) << c.options;
        }
    }
}

} // namespace
