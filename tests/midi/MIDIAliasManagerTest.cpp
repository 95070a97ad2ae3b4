/*
 * Checks MIDIAliasManager: case-insensitive lookup by type and name or alternate name, and
 * deletion that leaves the object readable but typeless. It also checks renaming and device
 * changes with listener notices that batches hold back, numbered aliases for a device kind, saving
 * to and loading from an ini section, the XML form of one alias, and aliases kept for ports of a
 * MIDI manager. Listeners get one call per changed alias and a separate call when the list itself
 * changes.
 */
#include "midi/MIDIAliasManager.h"

#include "MidiManagerFixture.h"
#include "foundation/ErrorMessageCollector.h"
#include "foundation/TIniFile.h"
#include "foundation/XmlElement.h"
#include "midi/MIDIAlias.h"
#include "midi/MIDIAliasList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using MidiPortsTest::str;
using Strings = std::vector<std::string>;
using Tr::MIDIAlias;
using Tr::MIDIAliasManager;
using Vorn::VString;

// Records notices in order: "list" for a list change and "alias" plus the name for an alias
// change.
class Recorder : public MIDIAliasManager::Listener {
public:
    void aliasListChanged() override { events.push_back("list"); }
    void aliasChanged(MIDIAlias* alias) override {
        events.push_back("alias " + str(alias->name()));
    }
    Strings events;
};

// Returns the lines of the manager's ini section as plain strings.
std::vector<std::string> section(const Tr::TIniFile& ini) {
    Strings lines;
    for (const VString& line : ini.getSection(MIDIAliasManager::kSection).lines())
        lines.push_back(str(line));
    return lines;
}

// The same name under another type makes a second alias, and lookup ignores letter case. kNone
// never finds or creates anything.
TEST(MIDIAliasManager, GetAliasFindsByTypeNameAndAlternateName) {
    MIDIAliasManager aliases;
    MIDIAlias* out = aliases.getAlias("Keys", MIDIAlias::kOut, true, 0);
    MIDIAlias* in = aliases.getAlias("keys", MIDIAlias::kIn, true, 0);
    ASSERT_NE(in, out); // another type is another alias
    EXPECT_EQ(str(in->name()), "keys");
    EXPECT_EQ(aliases.getAlias("KEYS", MIDIAlias::kOut, false, 0), out);
    EXPECT_EQ(aliases.getAlias("Pads", MIDIAlias::kOut, false, 0), nullptr);
    EXPECT_EQ(aliases.getAlias("Keys", MIDIAlias::kNone, true, 0), nullptr);

    // Negative flags mark the alias referenced; they are never stored as flags.
    EXPECT_EQ(out->flags(), 0);
    // Flags of -1 on an existing alias add kReferenced and leave its other flags.
    EXPECT_EQ(aliases.getAlias("Keys", MIDIAlias::kOut, true, -1), out);
    EXPECT_EQ(out->flags(), MIDIAlias::kReferenced);
    MIDIAlias* fresh = aliases.getAlias("Fresh", MIDIAlias::kIn, true, -1);
    EXPECT_EQ(fresh->flags(), MIDIAlias::kReferenced);
    EXPECT_EQ(aliases.getAlias("Keys", MIDIAlias::kOut, false, -1)->flags(),
              MIDIAlias::kReferenced);

    MIDIAlias* product = aliases.getAlias("Vorn Corvane 1", MIDIAlias::kIn, true, 0);
    // An existing alias whose name starts with the first product name gets an alternate name with
    // that part replaced. "Vorn Corvane 1" gets "Vorn's Corvane 1", which lookup then matches in
    // any case. Aliases without the prefix get none.
    aliases.addProductNamePair("Vorn Corvane", "Vorn's Corvane");
    EXPECT_EQ(str(product->alternateName()), "Vorn's Corvane 1");
    EXPECT_EQ(aliases.getAlias("vorn's corvane 1", MIDIAlias::kIn, false, 0), product);
    EXPECT_TRUE(in->alternateName().isEmpty());
}

TEST(MIDIAliasManager, DeletionLeavesTheObjectInPlaceWithoutType) {
    MIDIAliasManager aliases;
    MIDIAlias* keys = aliases.getAlias("Keys", MIDIAlias::kIn, true, 0);
    MIDIAlias* pads = aliases.getAlias("Pads", MIDIAlias::kIn, true, 0);
    aliases.setDevice(keys, "Keys");
    keys->setDeviceSlot(2);
    Tr::MIDIAliasList list;
    list.add(keys);
    list.add(pads);
    Recorder recorder;
    aliases.addListener(&recorder);

    // Removal notifies for the alias, then for the list. The alias's type becomes kNone and its
    // slot -1, and it leaves the manager's indexes, but the list still holds the pointer.
    // toCompact skips it because its type is no longer kIn.
    aliases.remove(keys);
    EXPECT_EQ(recorder.events, (Strings{"alias Keys", "list"}));
    EXPECT_EQ(keys->type(), MIDIAlias::kNone);
    EXPECT_EQ(keys->deviceSlot(), -1);
    EXPECT_EQ(str(keys->name()), "Keys"); // the object is still there, readable
    EXPECT_EQ(list.get(0), keys);
    EXPECT_EQ(aliases.count(), 1);
    EXPECT_EQ(aliases.get(0), pads);
    EXPECT_EQ(aliases.indexOf(keys), -1);
    EXPECT_EQ(aliases.getAlias("Keys", MIDIAlias::kIn, false, 0), nullptr);
    EXPECT_EQ(str(list.toCompact(MIDIAlias::kIn)), "MIDA00010004Pads");
    // The name can be used again: a new alias, the old object untouched.
    MIDIAlias* again = aliases.getAlias("Keys", MIDIAlias::kIn, true, 0);
    EXPECT_NE(again, keys);
    aliases.removeListener(&recorder);
}

TEST(MIDIAliasManager, EditsAndBatches) {
    MIDIAliasManager aliases;
    MIDIAlias* keys = aliases.getAlias("Keys", MIDIAlias::kIn, true, 0);
    MIDIAlias* other = aliases.getAlias("Other", MIDIAlias::kIn, true, 0);
    Recorder recorder;
    aliases.addListener(&recorder);

    // The rename fails because "other" clashes with "Other" regardless of case. Empty names and
    // changes to an internal alias fail as well and notify nothing, so only the rename and
    // setFlags are reported.
    EXPECT_FALSE(aliases.rename(keys, "other")); // taken
    EXPECT_FALSE(aliases.rename(keys, ""));
    EXPECT_TRUE(aliases.rename(keys, "Piano"));
    aliases.setFlags(other, MIDIAlias::kInternal);
    EXPECT_FALSE(aliases.rename(other, "Internal"));
    EXPECT_FALSE(aliases.setDevice(other, "Port"));
    EXPECT_EQ(recorder.events, (Strings{"alias Piano", "alias Other"}));

    recorder.events.clear();
    // Batches nest, and notices wait for the outermost endBatch. Then each changed alias is
    // reported once despite two device changes, the new alias produces one "list", and kChangeDue
    // is cleared.
    aliases.beginBatch();
    aliases.beginBatch();
    aliases.setDevice(keys, "Port A");
    aliases.setDevice(keys, "Port B");
    aliases.getAlias("New", MIDIAlias::kOut, true, 0);
    aliases.endBatch();
    EXPECT_TRUE(recorder.events.empty());
    aliases.endBatch();
    EXPECT_EQ(recorder.events, (Strings{"alias Piano", "list"}));
    EXPECT_FALSE(keys->hasFlag(MIDIAlias::kChangeDue));
    aliases.removeListener(&recorder);
}

TEST(MIDIAliasManager, NumberedAliasesOfADeviceKind) {
    MIDIAliasManager aliases;
    // Each numbered port yields an In and an Out alias named after the kind plus its number from
    // 1, so three ports make 6. The empty third pair still gets aliases, flagged kInternal.
    aliases.updateNumberedAliases("Vorn Virtual Port",
                                  {{"VP 1 In", "VP 1 Out"}, {"VP 2 In", "VP 2 Out"}, {"", ""}});
    EXPECT_EQ(aliases.count(), 6);
    EXPECT_EQ(str(aliases.getAlias("Vorn Virtual Port 2", MIDIAlias::kOut, false, 0)->deviceName()),
              "VP 2 Out");
    MIDIAlias* third = aliases.getAlias("Vorn Virtual Port 3", MIDIAlias::kIn, false, 0);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->flags(), MIDIAlias::kInternal); // marker cleared at the end
    MIDIAlias* thirdOut = aliases.getAlias("Vorn Virtual Port 3", MIDIAlias::kOut, false, 0);
    aliases.setFlags(thirdOut,
                     MIDIAlias::kInternal | MIDIAlias::kReferenced); // the project uses it
    MIDIAlias* lookalike = aliases.getAlias("Vorn Virtual Port 3b", MIDIAlias::kIn, true, 0);

    // With only two ports, number 3 In is deleted, number 3 Out stays because it is referenced,
    // and "3b" is not of the numbered form. The count is 7 minus 1.
    aliases.updateNumberedAliases("Vorn Virtual Port",
                                  std::vector<MIDIAliasManager::NumberedPort>(2));
    EXPECT_EQ(third->type(), MIDIAlias::kNone);   // deleted
    EXPECT_EQ(thirdOut->type(), MIDIAlias::kOut); // kept: referenced
    EXPECT_TRUE(thirdOut->hasFlag(MIDIAlias::kInternal));
    EXPECT_EQ(lookalike->type(), MIDIAlias::kIn); // not of the numbered form
    EXPECT_EQ(aliases.count(), 6);
}

// Each saved alias writes NameN and DeviceN, with the type before the colon, 1 for in and 2 for
// out. A persistent alias with no device is written as "(none persistent)". The deviceless,
// internal and removed aliases are skipped.
TEST(MIDIAliasManager, SettingsRoundTripByteForByte) {
    MIDIAliasManager aliases;
    MIDIAlias* piano = aliases.getAlias("Piano", MIDIAlias::kIn, true, 0);
    aliases.setDevice(piano, "Keys");
    MIDIAlias* kept = aliases.getAlias("Spare", MIDIAlias::kOut, true, MIDIAlias::kPersistent);
    aliases.getAlias("Loose", MIDIAlias::kOut, true, 0); // no device: not saved
    MIDIAlias* internal = aliases.getAlias("Virtual 1", MIDIAlias::kIn, true, MIDIAlias::kInternal);
    aliases.setDevice(internal, "Virtual 1");
    MIDIAlias* own = aliases.getAlias("Synth", MIDIAlias::kOut, true, 0);
    aliases.setDevice(own, "Synth"); // a port's own alias: saved only while the port is wanted
    MIDIAlias* gone = aliases.getAlias("Gone", MIDIAlias::kIn, true, 0);
    aliases.setDevice(gone, "Keys");
    aliases.remove(gone);
    (void)kept;

    Tr::TIniFile ini;
    aliases.save(ini);
    const Strings expected = {"Name0=Piano", "Device0=1:Keys",
                              "Name1=Spare", "Device1=2:(none persistent)",
                              "Name2=Synth", "Device2=2:Synth"};
    EXPECT_EQ(section(ini), expected);

    // Loading then saving gives identical text, and the persistent flag comes back.
    MIDIAliasManager loaded;
    loaded.load(ini);
    EXPECT_TRUE(loaded.settingsLoaded());
    Tr::TIniFile again;
    loaded.save(again);
    EXPECT_EQ(again.toText(), ini.toText());
    EXPECT_TRUE(
        loaded.getAlias("Spare", MIDIAlias::kOut, false, 0)->hasFlag(MIDIAlias::kPersistent));

    // Saving fewer aliases than before removes the left-over keys.
    Tr::TIniFile five;
    for (int n = 0; n < 5; ++n) {
        five.setValue(MIDIAliasManager::kSection, VString::format("Name%d", n), "x");
        five.setValue(MIDIAliasManager::kSection, VString::format("Device%d", n), "1:x");
    }
    // Keys 3 and 4 from the earlier five are removed, leaving exactly the expected lines.
    aliases.save(five);
    EXPECT_EQ(section(five), expected);
}

TEST(MIDIAliasManager, NamesThatTheLineParserWouldChangeSurviveSaving) {
    MIDIAliasManager aliases;
    // A quote, a leading blank, a line break and a tab must all survive the round trip. An empty
    // name gets no alias at all.
    const char* names[] = {"\"Quoted", " Leading blank", "Line\nbreak", "Tab\tinside"};
    for (const char* name : names) {
        MIDIAlias* alias = aliases.getAlias(name, MIDIAlias::kOut, true, 0);
        aliases.setDevice(alias, name);
    }
    EXPECT_EQ(aliases.getAlias("", MIDIAlias::kOut, true, 0), nullptr); // could not be saved
    Tr::TIniFile ini;
    aliases.save(ini);
    MIDIAliasManager loaded;
    loaded.load(ini);
    ASSERT_EQ(loaded.count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(str(loaded.get(i)->name()), names[i]);
        EXPECT_EQ(str(loaded.get(i)->deviceName()), names[i]);
    }
}

TEST(MIDIAliasManager, LoadMergesAndSurvivesGarbage) {
    Tr::TIniFile ini;
    const char* lines[][2] = {
        {"Name0", "Piano"},   {"Device0", "1:Keys"},
        {"Name1", "Bad"},     {"Device1", "7:Keys"},
        {"Name2", "NoColon"}, {"Device2", "Keys"},
        {"Name3", "Letters"}, {"Device3", "x:Keys"},
        {"Name4", "Persist"}, {"Device4", "2:(NONE PERSISTENT)"},
        {"Name5", "Colons"},  {"Device5", "2:a:b"},
    };
    for (const auto& line : lines)
        ini.setValue(MIDIAliasManager::kSection, line[0], line[1]);

    MIDIAliasManager aliases;
    MIDIAlias* existing = aliases.getAlias("piano", MIDIAlias::kIn, true, MIDIAlias::kPersistent);
    Recorder recorder;
    aliases.addListener(&recorder);
    // The loaded Piano merges into the existing "piano", takes the device and loses kPersistent.
    // The unknown type 7 and the letters before the colon are skipped. The persistent marker
    // matches in any case and leaves the device empty, and only the first colon splits, so "a:b"
    // stays whole. The whole load sends a single "list".
    aliases.load(ini);
    EXPECT_EQ(recorder.events.back(), "list");
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "list"), 1);
    EXPECT_EQ(aliases.getAlias("Piano", MIDIAlias::kIn, false, 0), existing); // merged
    EXPECT_EQ(str(existing->deviceName()), "Keys");
    EXPECT_FALSE(existing->hasFlag(MIDIAlias::kPersistent));
    EXPECT_EQ(aliases.getAlias("Bad", MIDIAlias::kIn, false, 0), nullptr);
    EXPECT_EQ(aliases.getAlias("Letters", MIDIAlias::kIn, false, 0), nullptr);
    MIDIAlias* persist = aliases.getAlias("Persist", MIDIAlias::kOut, false, 0);
    ASSERT_NE(persist, nullptr);
    EXPECT_TRUE(persist->deviceName().isEmpty());
    EXPECT_TRUE(persist->hasFlag(MIDIAlias::kPersistent));
    EXPECT_EQ(str(aliases.getAlias("Colons", MIDIAlias::kOut, false, 0)->deviceName()), "a:b");

    MIDIAliasManager off;
    // With loading switched off, load reads nothing.
    off.setLoadSettings(false);
    off.load(ini);
    EXPECT_EQ(off.count(), 0);
    aliases.removeListener(&recorder);
}

TEST(MIDIAliasManager, XmlFormOfOneAlias) {
    MIDIAliasManager aliases;
    MIDIAlias* keys = aliases.getAlias("Keys", MIDIAlias::kIn, true, 0);
    aliases.setDevice(keys, "Port 1");
    Vorn::XmlElement element("From");
    keys->writeElement(element);
    // Type is written in lowercase, as "in" or "out".
    EXPECT_EQ(str(element.toString()), "<From Name=\"Keys\" Type=\"in\" Device=\"Port 1\"/>");

    MIDIAliasManager other;
    EXPECT_EQ(other.readElement(element, nullptr)->deviceName(), "Port 1");

    Vorn::ErrorMessageCollector errors;
    Vorn::XmlElement noName("To");
    noName.setAttribute("Type", "out");
    // A missing name or an unknown type gives no alias and one error each, and the Synth message
    // names the alias. The type is read in any case, and the persistent marker sets kPersistent
    // and kReferenced and is written back the same way. A null error collector is accepted.
    EXPECT_EQ(other.readElement(noName, &errors), nullptr);
    Vorn::XmlElement noType("To");
    noType.setAttribute("Name", "Synth");
    noType.setAttribute("Type", "sideways");
    EXPECT_EQ(other.readElement(noType, &errors), nullptr);
    Vorn::XmlElement persistent("To");
    persistent.setAttribute("Name", "Spare");
    persistent.setAttribute("Type", "OUT");
    persistent.setAttribute("Device", "(none persistent)");
    MIDIAlias* spare = other.readElement(persistent, &errors);
    ASSERT_NE(spare, nullptr);
    EXPECT_TRUE(spare->hasFlag(MIDIAlias::kPersistent | MIDIAlias::kReferenced));
    Vorn::XmlElement written("To");
    spare->writeElement(written);
    EXPECT_EQ(str(written.toString()),
              "<To Name=\"Spare\" Type=\"out\" Device=\"(none persistent)\"/>");
    ASSERT_EQ(errors.messages().count(), 2);
    EXPECT_EQ(str(errors.messages().get(0)), "ERROR: Alias does not define a name in XML.");
    EXPECT_EQ(str(errors.messages().get(1)),
              "ERROR: Alias Synth: does not define alias type in XML.");
}

TEST(MIDIAliasManager, InOutPair) {
    MIDIAliasManager aliases;
    MIDIAlias* in = aliases.getAlias("From Keys In", MIDIAlias::kIn, true, 0);
    MIDIAlias* out = aliases.getAlias("to keys output", MIDIAlias::kOut, true, 0);
    MIDIAlias* otherIn = aliases.getAlias("Keys", MIDIAlias::kIn, true, 0);
    // These two names are expected to form a pair, while a plain "Keys" input is not.
    EXPECT_TRUE(in->isInOutPair(*out));
    EXPECT_FALSE(in->isInOutPair(*otherIn));
}

// With a manager: ports get aliases of their own, and the own alias of a port that is neither
// open nor pending is not saved.
class MIDIAliasManagerWithPorts : public MidiPortsTest::MidiManagerFixture {};

TEST_F(MIDIAliasManagerWithPorts, PortsGetTheirOwnAliasesAndUnpluggedOnesAreKeptWhileWanted) {
    const std::string keys = system.addPort(true, "Keys");
    system.addPort(false, "Synth");
    // After advance(300) the fixture's manager has taken in the ports. Each port gets an alias of
    // its own with the same name and the port's slot, and an alias set to the same device shares
    // that slot.
    advance(300);
    MIDIAlias* own = aliases.getAlias("Keys", MIDIAlias::kIn, false, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(str(own->deviceName()), "Keys");
    EXPECT_EQ(own->deviceSlot(), manager.findEntry("Keys", 0, true));
    MIDIAlias* piano = aliases.getAlias("Piano", MIDIAlias::kIn, true, 0);
    aliases.setDevice(piano, "Keys");
    EXPECT_EQ(piano->deviceSlot(), own->deviceSlot());

    Tr::TIniFile closed;
    // With the manager given, the own alias of a closed port is not saved.
    aliases.save(closed, &manager);
    EXPECT_EQ(section(closed), (Strings{"Name0=Piano", "Device0=1:Keys"}));

    // Once the port is opened and then unplugged it is pending, so its own alias is saved again
    // and listed before Piano.
    ASSERT_TRUE(manager.open(own->deviceSlot(), true));
    system.removePort(keys); // unplugged: pending, so its own alias is still saved
    advance(300);
    EXPECT_EQ(str(own->deviceName()), "Keys");
    Tr::TIniFile pending;
    aliases.save(pending, &manager);
    EXPECT_EQ(section(pending),
              (Strings{"Name0=Keys", "Device0=1:Keys", "Name1=Piano", "Device1=1:Keys"}));
}

} // namespace
