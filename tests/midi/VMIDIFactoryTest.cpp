// The virtual port kind over the fake library: names, listing, the port-count procedure with its
// questions and messages, opening through the MIDI manager, the numbered aliases and settings.
#include "midi/VMIDIFactory.h"
#include "MidiManagerFixture.h"
#include "MidiTestSupport.h"
#include "foundation/ErrorMessageCollector.h"
#include "foundation/TIniFile.h"
#include "midi/MIDIAlias.h"
#include "midi/VMIDISettings.h"
#include "platform/fake/FakeDialogs.h"
#include "platform/fake/FakeVirtualMidiLibrary.h"

#include <gtest/gtest.h>

namespace {

using Answer = Platform::Dialogs::Answer;
using Info = Platform::VirtualMidiPortInfo;
using MidiPortsTest::str;
using Strings = std::vector<std::string>;
using Tr::MIDIAlias;
using Tr::VMIDIFactory;

// The confirmation shown before ports are removed; tests compare it with the Information caption.
const char* const kConfigure =
    "This application is about to configure virtual MIDI ports.\r\nPlease close all other MIDI "
    "programs that may use these ports.\r\nPress OK when you are ready, or cancel to not remove "
    "any ports.";

class VMIDIFactoryTest : public MidiPortsTest::MidiManagerFixture {
protected:
    // A settle time of 0 keeps the port-count procedure from waiting. The initial refresh's log
    // lines are discarded, and the error callback collects messages until TearDown removes it.
    void SetUp() override {
        MidiManagerFixture::SetUp();
        vmidi.setSettleMillis(0);
        manager.addFactory(&vmidi);
        manager.refresh(true);
        control.take();
        Vorn::addErrorCallback(&errors);
    }
    void TearDown() override { Vorn::removeErrorCallback(&errors); }

    // The settings fields go in the order count, base name, interactive, numbered, at least.
    bool setCount(int count, bool interactive = true, bool numbered = true, bool atLeast = false,
                  const std::string& base = "Base") {
        return vmidi.setPortCount({count, base, interactive, numbered, atLeast});
    }
    // Drains the dialogs shown so far, each as caption: text.
    Strings questions() {
        Strings texts;
        for (const auto& question : dialogs.take())
            texts.push_back(question.caption + ": " + question.text);
        return texts;
    }
    // Swaps out the recorded error lines, so each call also clears them.
    Strings messages() {
        Strings lines;
        lines.swap(errors.lines);
        return lines;
    }
    // Entries the manager still lists but marks absent are left out, so removed ports do not show.
    Strings entryNames(bool isInput) {
        Vorn::VStringList names;
        manager.entryNames(isInput, names);
        Strings result;
        for (int i = 0; i < names.count(); ++i)
            if (manager.entryState(i, isInput) != Tr::MidiManager::kStateAbsent)
                result.push_back(str(names.get(i)));
        return result;
    }
    // Looks the name up among virtual entries; a negative slot means no entry.
    int slotOf(const char* name, bool isInput) {
        return manager.findEntry(name, Tr::MidiDeviceFactory::kTypeVirtual, isInput);
    }

    Platform::FakeVirtualMidiLibrary library;
    Platform::FakeDialogs dialogs;
    MidiTestSupport::RecordingErrors errors;
    VMIDIFactory vmidi{&library, dialogs};
};

// Display names get Virtual In or Virtual Out unless that suffix is already there in exact case; a
// leading To on an input and From on an output is dropped, but "to Keys" as an output keeps it;
// only the first VCV is replaced.
TEST_F(VMIDIFactoryTest, SideNamesBecomeDisplayNames) {
    struct Case {
        const char* side;
        bool isInput;
        const char* shown;
    } cases[] = {
        {"VCV 1", true, "Vorn Corvane 1 Virtual In"},
        {"VCV 2", false, "Vorn Corvane 2 Virtual Out"},
        {"To Keys", true, "Keys Virtual In"},
        {"to Keys", false, "to Keys Virtual Out"}, // "To " goes from inputs only
        {"From Keys", false, "Keys Virtual Out"},
        {"Keys Virtual In", true, "Keys Virtual In"}, // no second suffix
        {"Keys Virtual in", true, "Keys Virtual in Virtual In"},
        {"VCV VCV", true, "Vorn Corvane VCV Virtual In"}, // the first occurrence only
    };
    for (const Case& c : cases)
        EXPECT_EQ(vmidi.displayName(c.side, c.isInput), c.shown) << c.side;
}

// Four ports with identifiers 3, 1, 2, 0 and six sides in all. readPorts returns the matching
// ports sorted by identifier and counts sides halved, so the full set gives 6 / 2 = 3 and keys
// gives 2 + 1 + 1 = 4 sides, 2 ports. Matching ignores case and the To prefix, and Keys 1 does not
// take Keys 10.
TEST_F(VMIDIFactoryTest, PortsBelongToABaseNameAndAreCountedBySides) {
    library.plantPort(Info::kBothSides, "Keys 1", "Keys 1", "3");
    library.plantPort(Info::kSecondSideOnly, "", "To Keys 2", "1");
    library.plantPort(Info::kFirstSideOnly, "Keys 10", "", "2");
    library.plantPort(Info::kBothSides, "Piano", "Piano", "0");
    struct Case {
        const char* base;
        Strings names; // sorted by identifier
        int count;
    } cases[] = {
        {"", {"Piano", "To Keys 2", "Keys 10", "Keys 1"}, 3}, // 6 sides halved
        {"keys", {"To Keys 2", "Keys 10", "Keys 1"}, 2},
        {"Keys 1", {"Keys 1"}, 1},
        {"To", {}, 0}, // "To " is not part of the name
    };
    for (const Case& c : cases) {
        std::vector<Info> ports;
        EXPECT_EQ(vmidi.readPorts(c.base, &ports), c.count) << c.base;
        Strings names;
        for (const Info& port : ports)
            names.push_back(port.firstName.empty() ? port.secondName : port.firstName);
        EXPECT_EQ(names, c.names) << c.base;
    }
    // Without a list the result is the number of ports, 4, not the halved sides.
    EXPECT_EQ(vmidi.readPorts("", nullptr), 4); // the library's own count
    // Unlike base-name matching, isUsedInPortName is case sensitive.
    EXPECT_TRUE(vmidi.isUsedInPortName("Keys 1"));
    EXPECT_FALSE(vmidi.isUsedInPortName("keys 1"));
}

// A port's first side is listed as an output and its second as an input, so one-sided ports appear
// in one list only.
TEST_F(VMIDIFactoryTest, SidesAreListedAsInputsAndOutputs) {
    library.plantPort(Info::kBothSides, "VCV 1", "VCV 1");
    library.plantPort(Info::kFirstSideOnly, "Out only", "ignored");
    library.plantPort(Info::kSecondSideOnly, "ignored", "In only");
    // The client name reaches the library with the apostrophe, colon, space, asterisk and question
    // mark removed.
    vmidi.setClientName("Vorn's: Corvane*?");
    manager.refresh(true);
    EXPECT_EQ(entryNames(true), (Strings{"Vorn Corvane 1 Virtual In", "In only Virtual In"}));
    EXPECT_EQ(entryNames(false), (Strings{"Vorn Corvane 1 Virtual Out", "Out only Virtual Out"}));
    EXPECT_EQ(library.lastClient(), "VornsCorvane");
    EXPECT_EQ(str(manager.serialNumber(slotOf("Vorn Corvane 1 Virtual In", true), true)),
              "00000001");
    // the paired side name finds the entry too
    EXPECT_EQ(slotOf("VCV 1", false), slotOf("Vorn Corvane 1 Virtual Out", false));
}

// Each case starts from no ports, plants the existing ports with both sides, queues an answer when
// a confirmation is expected, and checks the result, the library's ports, the questions shown and
// the Now using message. Cancel leaves every port and returns false.
TEST_F(VMIDIFactoryTest, PortCountProcedure) {
    enum Mode { kNumbered, kPlain, kAtLeast };
    struct Case {
        const char* what;
        Strings existing; // both sides each
        int count;
        Mode mode;
        bool interactive;
        int asks; // 0 no question; else the confirmation, answered OK (1) or Cancel (2)
        bool result;
        Strings after;
        int nowUsing; // -1: no message
    };
    // clang-format off
    const Case cases[] = {
        {"adds numbered ports", {}, 2, kNumbered, true, 0, true, {"Base 1", "Base 2"}, 2},
        {"adds to fitting ports without asking", {"Base 1", "Base 2"}, 4, kNumbered, true, 0, true,
         {"Base 1", "Base 2", "Base 3", "Base 4"}, 4},
        {"a port not of the base name: all go", {"Base 1", "Other"}, 2, kNumbered, true, 1, true,
         {"Base 1", "Base 2"}, 2},
        {"removes what is beyond the count", {"Base 1", "Base 2", "Base 3"}, 1, kNumbered, true,
         1, true, {"Base 1"}, 1},
        {"zero removes all", {"Base 1", "Other"}, 0, kNumbered, true, 1, true, {}, 0},
        {"cancel removes nothing", {"Base 1", "Base 2"}, 0, kNumbered, true, 2, false,
         {"Base 1", "Base 2"}, -1},
        {"not interactive: no question", {"Base 1", "Base 2"}, 1, kNumbered, false, 0, true,
         {"Base 1"}, 1},
        {"one unnumbered port", {}, 1, kPlain, true, 0, true, {"Base"}, 1},
        {"unnumbered keeps what fits the count", {"Other", "Base 2"}, 1, kPlain, true, 1, true,
         {"Other"}, 1},
        {"at least only adds", {"Other"}, 3, kAtLeast, true, 0, true,
         {"Other", "Base 2", "Base 3"}, 3},
        {"at least never removes", {"Base 1", "Base 2", "Base 3"}, 1, kAtLeast, true, 0, true,
         {"Base 1", "Base 2", "Base 3"}, -1},
        {"same ports: no message", {"Base 1", "Base 2"}, 2, kNumbered, true, 0, true,
         {"Base 1", "Base 2"}, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A non-interactive count of 0 removes every port without a question, giving each case a
        // clean start.
        ASSERT_TRUE(setCount(0, false)); // a clean start
        for (const std::string& name : c.existing)
            library.plantPort(Info::kBothSides, name, name);
        // Discards messages from the clean start so only this case's are compared.
        messages();
        if (c.asks)
            dialogs.answer(c.asks == 1 ? Answer::kOk : Answer::kCancel);
        EXPECT_EQ(setCount(c.count, c.interactive, c.mode != kPlain, c.mode == kAtLeast), c.result);
        EXPECT_EQ(library.names(), c.after);
        EXPECT_EQ(questions(),
                  c.asks ? Strings{std::string("Information: ") + kConfigure} : Strings{});
        // The Now using message comes only when the ports changed; -1 in a case means none is
        // expected.
        EXPECT_EQ(messages(), c.nowUsing < 0 ? Strings{}
                                             : Strings{"2:Now using " + std::to_string(c.nowUsing) +
                                                       " virtual MIDI ports."});
    }
}

// A failing remove shows its error and asks whether to go on; Cancel ends the procedure with both
// ports kept. The error names Base 2, the last port, as the first one tried.
TEST_F(VMIDIFactoryTest, FailuresAreShownAndEndTheProcedure) {
    library.plantPort(Info::kBothSides, "Base 1", "Base 1");
    library.plantPort(Info::kBothSides, "Base 2", "Base 2");
    library.failRemoves(7);
    dialogs.answer(Answer::kOk);     // the confirmation
    dialogs.answer(Answer::kCancel); // stop removing after the first problem
    EXPECT_FALSE(setCount(0));
    EXPECT_EQ(questions(),
              (Strings{std::string("Information: ") + kConfigure,
                       "Virtual MIDI ports: Problem removing virtual MIDI port \"Base 2\":\r\nfake "
                       "error 7"}));
    EXPECT_EQ(library.names(), (Strings{"Base 1", "Base 2"}));

    library.failRemoves(Platform::VirtualMidiLibrary::kOk);
    // With removes working again, adds fail with code 2 at the first new port, Base 3, and that
    // error is shown as a question.
    library.failAdds(2);
    EXPECT_FALSE(setCount(3));
    EXPECT_EQ(questions(), (Strings{"Virtual MIDI ports: Unable to add virtual MIDI port "
                                    "\"Base 3\":\r\nfake error 2"}));

    messages();
    // An empty base name refuses a positive count with a message, but a count of 0 still removes
    // all ports.
    EXPECT_FALSE(setCount(2, true, true, false, ""));
    EXPECT_EQ(messages(), (Strings{"0:VMIDI: cannot create 2 ports if no name is given."}));
    EXPECT_TRUE(setCount(0, false, true, false, "")); // no name needed to remove them all
    EXPECT_TRUE(library.names().empty());
    messages();

    // With no bus installed setCount fails without asking or reporting anything.
    library.setBusInstalled(false);
    EXPECT_FALSE(setCount(2));
    EXPECT_TRUE(questions().empty());
    EXPECT_TRUE(messages().empty());
}

// Opens both sides of Base 2, feeds bytes in through the library, sends out through the manager to
// a numbered alias, then checks that lowering the count closes and removes both entries and the
// numbered alias.
TEST_F(VMIDIFactoryTest, PortsCarryMidiThroughTheManagerAndGoWithTheirEntries) {
    MidiPortsTest::RecordingData data;
    manager.addDataListener(&data);
    ASSERT_TRUE(setCount(2));
    const int in2 = slotOf("Base 2 Virtual In", true);
    const int out2 = slotOf("Base 2 Virtual Out", false);
    ASSERT_GE(in2, 0);
    ASSERT_GE(out2, 0);
    ASSERT_TRUE(manager.open(in2, true));
    ASSERT_TRUE(manager.open(out2, false));
    ASSERT_TRUE(library.feed("Base 2", {0x90, 0x3C, 0x40}));
    EXPECT_EQ(data.messages, Strings{"90 3C 40"});
    EXPECT_EQ(data.slots, std::vector<int>{in2});
    Tr::MIDIAliasList to;
    // Numbered alias 2 resolves to the Base 2 ports; send returns a positive result when bytes
    // went out.
    to.add(aliases.getAlias("Vorn Virtual Port 2", MIDIAlias::kOut, false, 0));
    EXPECT_GT(manager.send(to, MidiTestSupport::bytes("B0 07 7F").data(), 3), 0);
    EXPECT_EQ(library.sent("Base 2"), (std::vector<std::vector<uint8_t>>{{0xB0, 0x07, 0x7F}}));

    // the numbered aliases stand for the ports' sides
    MIDIAlias* first = aliases.getAlias("Vorn Virtual Port 1", MIDIAlias::kIn, false, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(str(first->deviceName()), "Base 1 Virtual In");
    EXPECT_EQ(first->deviceSlot(), slotOf("Base 1 Virtual In", true));
    // The numbered aliases are marked internal.
    EXPECT_TRUE(first->hasFlag(MIDIAlias::kInternal));

    control.take();
    // Lowering the count to 1 closes the open Base 2 entries, output before input, then reports
    // both vanished.
    ASSERT_TRUE(setCount(1, false));
    EXPECT_EQ(control.take(), (Strings{"message: Closed MIDI OUT: Base 2 Virtual Out",
                                       "message: Closed MIDI IN: Base 2 Virtual In",
                                       "message: Vanished MIDI INPUT   : Base 2 Virtual In",
                                       "message: Vanished MIDI OUTPUT  : Base 2 Virtual Out"}));
    EXPECT_FALSE(library.isConnected("Base 1", Platform::VirtualMidiLibrary::kSecondSide));
    // getAlias now returns null for the removed port's numbered alias.
    EXPECT_EQ(aliases.getAlias("Vorn Virtual Port 2", MIDIAlias::kIn, false, 0), nullptr);
    manager.removeDataListener(&data);
}

// Open errors are collected through an ErrorMessageCollector and joined by newlines; the message
// names the entry and its direction.
TEST_F(VMIDIFactoryTest, OpenFailuresNameThePort) {
    ASSERT_TRUE(setCount(1));
    const auto openError = [&](const char* name, bool isInput) {
        Vorn::ErrorMessageCollector collected;
        EXPECT_FALSE(manager.open(slotOf(name, isInput), isInput, &collected));
        return str(collected.messages().getText("\n"));
    };
    // A port marked in use refuses both its sides.
    library.setInUse("Base 1", true);
    EXPECT_EQ(
        openError("Base 1 Virtual In", true),
        "ERROR: Error opening virtual MIDI IN device 'Base 1 Virtual In':\r\nport seems to be in "
        "use already.");
    EXPECT_EQ(
        openError("Base 1 Virtual Out", false),
        "ERROR: Error opening virtual MIDI OUT device 'Base 1 Virtual Out':\r\nport seems to be in "
        "use already.");
    library.setInUse("Base 1", false);
    // Without the bus the error is the library message alone, with no port name.
    library.setBusInstalled(false);
    EXPECT_EQ(openError("Base 1 Virtual Out", false),
              "ERROR: Virtual MIDI library is not installed.");
}

TEST_F(VMIDIFactoryTest, SettingsKeepTheCountAndBaseName) {
    vmidi.setBaseName("VCV");
    // The command-line call creates the ports; storing then writes Count and BaseName under the
    // VMIDI section.
    ASSERT_TRUE(vmidi.setPortCountFromCommandLine(2, false, false));
    Tr::TIniFile ini("unused.crvs");
    Tr::storeVirtualMidiSettings(ini, vmidi);
    EXPECT_EQ(str(ini.getValue("VMIDI", "Count")), "2");
    EXPECT_EQ(str(ini.getValue("VMIDI", "BaseName")), "VCV");

    // the next start makes them again
    EXPECT_TRUE(setCount(0, false));
    vmidi.setBaseName("Vorn Corvane");
    // Applying recreates two ports from the stored base name, replacing the base name set just
    // before.
    EXPECT_TRUE(Tr::applyVirtualMidiSettings(ini, vmidi));
    EXPECT_EQ(library.names(), (Strings{"VCV 1", "VCV 2"}));
    EXPECT_EQ(vmidi.baseName(), "VCV");
    EXPECT_GE(slotOf("Vorn Corvane 2 Virtual In", true), 0);

    messages();
    ini.setInt("VMIDI", "Count", 10);
    // 10 is out of range, so apply fails with a message and the two ports stay.
    EXPECT_FALSE(Tr::applyVirtualMidiSettings(ini, vmidi));
    EXPECT_EQ(messages(), Strings{"1:Requested number of virtual MIDI ports 10 out of range."});
    EXPECT_EQ(library.names().size(), 2u);

    // with no bus to make them on, the wish survives until the settings are stored again
    library.setBusInstalled(false);
    ini.setInt("VMIDI", "Count", 3);
    // Apply fails for lack of a bus, yet the requested 3 is what gets stored next.
    EXPECT_FALSE(Tr::applyVirtualMidiSettings(ini, vmidi));
    Tr::TIniFile stored("unused.crvs");
    Tr::storeVirtualMidiSettings(stored, vmidi);
    EXPECT_EQ(str(stored.getValue("VMIDI", "Count")), "3");
}

TEST_F(VMIDIFactoryTest, WithoutALibraryThereAreNoPorts) {
    // A factory with no library reports unavailable and zero ports, refuses a count, and devices
    // it creates fail to open with the not-installed message.
    VMIDIFactory none(nullptr, dialogs);
    EXPECT_FALSE(none.isAvailable());
    EXPECT_EQ(none.portCount(), 0);
    EXPECT_FALSE(none.setPortCount({2, "Base", true, true, false}));
    Tr::MidiDeviceDescriptor port(&none, true, 0, "Base 1 Virtual In");
    Vorn::VString error;
    EXPECT_FALSE(none.createDevice(port)->open(error));
    EXPECT_EQ(str(error), "Virtual MIDI library is not installed.");
}

} // namespace
