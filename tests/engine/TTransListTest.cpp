/*
 * Tests how a TTransList writes its translators to a TIniFile section and reads them back, using
 * FakeActions plus an outgoing kind FkTh that throws whenever it is read. Loading reports problems
 * through a recording TErrorMessageHandler and names each key it did not read in unloadedKeys. It
 * also tells a raw listener on the preset handler about content and activation changes. The checks
 * cover which translators save skips, byte-identical round trips, format-version rules, where the
 * translator numbering ends, activation logging and reordering.
 */
#include "engine/TTransList.h"
#include "engine/TErrorMessageHandler.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransMsg.h"
#include "foundation/TIniFile.h"
#include "foundation/VException.h"

#include "FakeActions.h"

#include <gtest/gtest.h>

namespace {

using Tr::TIniFile;
using Tr::TTransList;
using Vorn::VString;

// Keeps only the message text, in arrival order, so tests compare exact wording.
class RecordingErrors : public Tr::TErrorMessageHandler {
public:
    void message(Tr::TTransMsg*, int, const VString& text) override {
        messages.push_back(text.c_str());
    }
    std::vector<std::string> messages;
};

// An outgoing kind whose stored form always fails to read.
class ThrowingOutgoing : public FakeActions::FakeOutgoing {
public:
    using FakeOutgoing::FakeOutgoing;
    // Throwing here makes loading keep the action as an unknown one holding its stored text, as
    // the load test checks.
    int fromString(const VString&) override { throw Vorn::VException("unreadable"); }
};

class RecordingListener : public Tr::TProjectRawListener {
public:
    void presetActivationChanged(Tr::TPresetHandler*, TTransList* preset, int) override {
        // Reads the preset's state during the call, so each entry shows the state after the
        // change.
        events.push_back(std::string("activation ") + (preset->isActive() ? "on" : "off"));
    }
    void presetChanged(Tr::TPresetHandler*, TTransList*) override { events.push_back("changed"); }
    std::vector<std::string> events;
};

class TTransListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake kinds must be registered before any translator is built from their strings.
        // FkTh is added as an outgoing-capable kind made by ThrowingOutgoing.
        FakeActions::registerFakes();
        Tr::registerAction({"FkTh",
                            [](bool incoming) -> std::unique_ptr<Tr::TTransAction> {
                                return std::make_unique<ThrowingOutgoing>(incoming);
                            },
                            1, Tr::kCapabilityOutgoing});
        // Attached here so every test sees the handler's change and activation events.
        handler.addRawListener(&listener);
    }

    void add(TTransList* preset, const VString& name, const VString& in, const VString& out,
             const VString& options = "") {
        Tr::TTransMsgPtr t = Tr::makeTranslator();
        t->build(name, in, out, options, nullptr);
        preset->addTranslator(std::move(t));
    }

    static std::string sectionText(const TIniFile& file, const char* section) {
        Vorn::VStringList lines;
        file.getSectionLines(section, lines);
        // Joined with newlines so a whole section compares as one string.
        return lines.getText("\n").c_str();
    }

    Tr::TGlobalTranslateParams globals;
    RecordingListener listener; // outlives the handler, which tells it of its destruction
    // Declared after globals and listener, so it is constructed after both and destroyed before
    // them.
    Tr::TPresetHandler handler{&globals};
    RecordingErrors errors;
};

TEST_F(TTransListTest, SaveSkipsUnstorableTranslatorsWithoutNumberingGaps) {
    TTransList* preset = handler.addPreset(0);
    preset->setName("Main");
    add(preset, "known", FakeActions::incoming(1, 1), FakeActions::outgoing(1));
    add(preset, "outgoing only", "", FakeActions::outgoing(2));
    add(preset, "unknown incoming", "Zzzz0001", FakeActions::outgoing(3));
    // Kept as an unknown action, yet a kind the program knows: its translator is written.
    add(preset, "tablet incoming", "TAB:<Incoming Action=\"Tablet\"/>", FakeActions::outgoing(5));
    add(preset, "rules only", "", "", "StMa00000001pp=1");
    add(preset, "unparsed only", "Zzzz", "", "Junk");
    add(preset, "nothing", "", "");
    add(preset, "last", FakeActions::incoming(4, 2), "Zzzz keeps its text", "Actv00");
    preset->setDefaultOutPorts("0003Out");

    TIniFile file;
    // Five of the eight translators are written and renumbered 0 to 4 without gaps. Those named
    // outgoing only, unknown incoming and nothing are skipped, while rules only and unparsed only
    // are kept for their options text.
    EXPECT_EQ(preset->save(file, "Preset0"), 5);
    // Every Options value begins with the Actv, Stop and OutO fields, then any rule or unparsed
    // text as given. The Zzzz outgoing of the last translator is written back verbatim.
    EXPECT_EQ(
        sectionText(file, "Preset0"),
        "Name=Main\nActive=1\nPresetSwitchIgnore=0\nDefaultOutPorts=0003Out\n"
        "Name0=known\nIncoming0=FkIn010001\nOutgoing0=FkOu0100001\nOptions0=Actv01Stop00OutO00\n"
        "Name1=tablet incoming\nIncoming1=TAB:<Incoming Action=\"Tablet\"/>\n"
        "Outgoing1=FkOu0100005\nOptions1=Actv01Stop00OutO00\n"
        "Name2=rules only\nIncoming2=\nOutgoing2=\nOptions2=Actv01Stop00OutO00StMa00000001pp=1\n"
        "Name3=unparsed only\nIncoming3=Zzzz\nOutgoing3=\nOptions3=Actv01Stop00OutO00Junk\n"
        "Name4=last\nIncoming4=FkIn040002\nOutgoing4=Zzzz keeps its text\n"
        "Options4=Actv00Stop00OutO00");
}

TEST_F(TTransListTest, SavedLoadedAndSavedAgainIsByteIdentical) {
    TTransList* preset = handler.addPreset(0);
    preset->setName("[always active]");
    preset->setPresetSwitchIgnore(true);
    preset->setDefaultInPorts("0002In");
    // The name holds a space, quotes and a line break, and the outgoing text cannot be read, so
    // the file has to carry both exactly as stored.
    add(preset, " blank, \"quote\"\nnewline", FakeActions::incoming(1, 7), "TAB:\r\nodd",
        "Actv01Stop01OutO01Dlay2:SecondsStMa0003abc0002pp=1qq=2");
    add(preset, "", FakeActions::incoming(5, 0), FakeActions::outgoing(9, 3),
        "Actv00Stop00OutO00Unknown77");
    add(preset, "delay", FakeActions::incoming(1, 2), FakeActions::outgoing(1), "Dlaygb:Millis");
    // Through a file on disk, as a project file carries it.
    const std::string path = ::testing::TempDir() + "TTransListTest-roundtrip.ini";
    TIniFile first{VString(std::string_view(path))};
    preset->save(first, "Preset");
    ASSERT_TRUE(first.save());

    Tr::TPresetHandler other(&globals);
    TIniFile reread{VString(std::string_view(path))};
    ASSERT_TRUE(reread.load());
    TTransList* loaded = other.addPreset(0);
    // Three translators load despite two errors, one for the unreadable outgoing and one for the
    // unknown options text. Both parts are kept, so saving again reproduces the first file
    // exactly.
    EXPECT_EQ(loaded->load(reread, "Preset", 5, true, &errors), 3);
    EXPECT_EQ(
        errors.messages,
        (std::vector<std::string>{
            "Error while loading preset '[always active]', Translator '# 0:  blank, \"quote\"\n"
            "newline':\r\n    Outgoing Action corrupt or not supported: TAB:",
            "Error while loading preset '[always active]', Translator '# 1: ':\r\n"
            "    corrupt options: Unknown77"}));
    EXPECT_TRUE(loaded->presetSwitchIgnore());
    EXPECT_STREQ(loaded->get(0)->name().c_str(), " blank, \"quote\"\nnewline");
    TIniFile second;
    loaded->save(second, "Preset");
    EXPECT_EQ(second.toText(), first.toText());
}

TEST_F(TTransListTest, AlwaysActiveNamesOnlyInOldFiles) {
    struct Case {
        int version;
        const char* name;
        const char* switchIgnore;
        bool expected;
    };
    // Per these rows, a name of [always active] or (always active) sets presetSwitchIgnore in
    // versions 0 and 2 but not 3. Otherwise only the PresetSwitchIgnore key decides, and the value
    // yes counts as true.
    const Case cases[] = {
        {2, "[always active]", "0", true},  {0, "(always active)", "0", true},
        {3, "[always active]", "0", false}, {2, "other", "0", false},
        {5, "other", "yes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIniFile file;
        file.setValue("P", "Name", c.name);
        file.setValue("P", "PresetSwitchIgnore", c.switchIgnore);
        TTransList* preset = handler.addPreset(0);
        preset->load(file, "P", c.version, false, nullptr);
        EXPECT_EQ(preset->presetSwitchIgnore(), c.expected);
    }
}

TEST_F(TTransListTest, LoadStopsAtFirstEmptyIndexAndKeepsAnUnreadableAction) {
    TIniFile file;
    file.setValue("P", "Name", "Main");
    file.setValue("P", "Active", "1");
    file.setValue("P", "Name0", "first");
    file.setValue("P", "Incoming0", FakeActions::incoming(1, 1));
    file.setValue("P", "Name1", "bad");
    file.setValue("P", "Incoming1", FakeActions::incoming(1, 3));
    file.setValue("P", "Outgoing1", "FkTh");
    file.setValue("P", "Name2", "corrupt");
    file.setValue("P", "Incoming2", FakeActions::incoming(1, 2));
    file.setValue("P", "Options2", "Actv01Oops");
    // Index 3 has none of the four keys, so the translators end at 2, and Name4 and Incoming4 are
    // each reported as not loaded.
    file.setValue("P", "Name4", "after the gap");
    file.setValue("P", "Incoming4", FakeActions::incoming(1, 4));

    TTransList* preset = handler.addPreset(0);
    // Removed by the load before the file's translators are read.
    add(preset, "old", FakeActions::incoming(1, 9), "");
    // Returns 3, the number of translators read, even though two of them raised errors.
    EXPECT_EQ(preset->load(file, "P", 5, true, &errors), 3);
    EXPECT_STREQ(preset->get(0)->name().c_str(), "first");
    // An action its class cannot read is kept as it was stored.
    EXPECT_STREQ(preset->get(1)->name().c_str(), "bad");
    EXPECT_STREQ(preset->get(1)->outgoing()->toString().c_str(), "FkTh");
    EXPECT_EQ(preset->get(1)->outgoing()->getType(), Tr::kTypeUnknown);
    EXPECT_STREQ(preset->get(2)->name().c_str(), "corrupt");
    // All three incoming actions are of kind 1, and the unreadable outgoing is the only unknown
    // one.
    EXPECT_EQ(preset->incomingCount(1), 3);
    EXPECT_EQ(preset->outgoingCount(Tr::kTypeUnknown), 1);
    EXPECT_EQ(errors.messages,
              (std::vector<std::string>{
                  "Error while loading preset 'Main', Translator '# 1: bad':\r\n    unreadable",
                  "Error while loading preset 'Main', Translator '# 2: corrupt':\r\n    corrupt "
                  "options: Oops",
                  "Preset 'Main' (section P): key Name4 was not loaded: translators end at the "
                  "first number without Name, Incoming, Outgoing or Options (3).",
                  "Preset 'Main' (section P): key Incoming4 was not loaded: translators end at the "
                  "first number without Name, Incoming, Outgoing or Options (3)."}));
    // The old contents were removed, then the active state applied with its notifications.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"changed", "activation on"}));
}

TEST_F(TTransListTest, VersionZeroFlagsApplyOnlyWhenPresent) {
    TIniFile file;
    file.setValue("P", "Name0", "a");
    // Options0 has OutO00 and Options1 has Stop01, but when version 0 is read the separate
    // OutputOriginal0 and Stop1 keys override them. Translator 0 then reports outputOriginal true
    // and translator 1 does not stop.
    file.setValue("P", "Options0", "Actv01Stop01OutO00");
    file.setValue("P", "OutputOriginal0", "true");
    file.setValue("P", "Name1", "b");
    file.setValue("P", "Options1", "Actv01Stop01OutO01");
    file.setValue("P", "Stop1", "0");
    for (int version : {0, 1}) {
        SCOPED_TRACE(version);
        TTransList* preset = handler.addPreset(0);
        preset->load(file, "P", version, false, nullptr);
        ASSERT_EQ(preset->count(), 2);
        EXPECT_EQ(preset->get(0)->outputOriginal(), version == 0);
        EXPECT_TRUE(preset->get(0)->stop());
        EXPECT_TRUE(preset->get(1)->outputOriginal());
        EXPECT_EQ(preset->get(1)->stop(), version != 0);
        EXPECT_FALSE(preset->isActive()); // no Active key, applied silently
        // Only the old format reads the two flags; a later one leaves them out, by name.
        EXPECT_EQ(preset->unloadedKeys().count(), version == 0 ? 0 : 2);
    }
}

// The keys a load leaves out: each line is one record, the keys it expects are those not read.
TEST_F(TTransListTest, UnloadedKeysAreNamed) {
    // In row one index 1 is missing, so Name2 lies past the end. Keys are matched
    // case-sensitively, so name0 is no translator key, and Colour is unknown. A key given twice is
    // listed because one occurrence is shadowed, and keys are listed in file order.
    const struct {
        const char* lines;
        std::vector<std::string> unloaded;
    } cases[] = {
        {"Name=P\nName0=a\nIncoming0=x\nName2=c", {"Name2"}},
        {"Name0=a\nName1=\nOptions1=\nOptions2=Actv01", {"Options2"}}, // empty values say nothing
        {"Name0=a\nName01=b", {"Name01"}},                             // no leading zeros
        {"Name0=a\nName99999999999999999999=b", {"Name99999999999999999999"}},
        {"Name=A\nname0=a\nColour=red\nName=B", {"Name", "name0", "Colour"}},
        {"Name0=a\nOptions0=Actv01\nOptions0=Actv00", {"Options0"}}, // the first is shadowed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        TIniFile file;
        // Lines are set directly so duplicate and malformed keys reach load exactly as written.
        file.section("P").lines().setText(c.lines);
        TTransList* preset = handler.addPreset(0);
        // Version 2, so the version 0 flag keys play no part.
        preset->load(file, "P", 2, false, nullptr);
        std::vector<std::string> unloaded;
        for (const VString& key : preset->unloadedKeys())
            unloaded.push_back(key.c_str());
        EXPECT_EQ(unloaded, c.unloaded);
    }
}

TEST_F(TTransListTest, ActivationLogsAndNotifiesOnlyOnChange) {
    class Log : public Tr::TLogListener {
    public:
        void logMessage(const VString& text) override { lines.push_back(text.c_str()); }
        void logIncoming(const VString&, int, int, int) override {}
        void logOutgoing(const VString&, int, int, int) override {}
        void logRule(const VString&, int, int, int) override {}
        std::vector<std::string> lines;
    } log;
    globals.setLogListener(&log);
    globals.setLogSwitch(Tr::TGlobalTranslateParams::kLogMessages, 1);
    TTransList* preset = handler.addPreset(0);
    preset->setName("Drums");
    // Already active, so this call changes nothing and neither logs nor notifies.
    preset->setActive(true);
    preset->setActive(false);
    handler.setSuppressActivationEvents(true);
    // Suppressing activation events stops the listener call, but the log line is still written.
    preset->setActive(true);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Deactivated preset: Drums", "Activated preset: Drums"}));
    EXPECT_EQ(listener.events, std::vector<std::string>{"activation off"});
    // Detached because log is a local that ends with the test.
    globals.setLogListener(nullptr);
}

TEST_F(TTransListTest, MoveAndInsertKeepOrder) {
    TTransList* preset = handler.addPreset(0);
    for (const char* name : {"a", "b", "c", "d"})
        add(preset, name, "", "");
    auto names = [&] {
        std::string result;
        for (int i = 0; i < preset->count(); ++i)
            result += preset->get(i)->name().c_str();
        return result;
    };
    // Moving index 0 to 2 on abcd removes a and reinserts it at index 2, giving bcad; moving 3 to
    // 0 then brings d to the front.
    EXPECT_TRUE(preset->moveTranslator(0, 2));
    EXPECT_EQ(names(), "bcad");
    EXPECT_TRUE(preset->moveTranslator(3, 0));
    EXPECT_EQ(names(), "dbca");
    // Index 4 is past the end of four translators, so the move fails and the order is unchanged.
    EXPECT_FALSE(preset->moveTranslator(0, 4));
    Tr::TTransMsgPtr e = Tr::makeTranslator();
    e->setName("e");
    // A negative index inserts at the front, giving edbca, and deleting index 4 then removes a.
    preset->insertTranslator(-5, std::move(e));
    EXPECT_TRUE(preset->deleteTranslator(4));
    EXPECT_EQ(names(), "edbc");
    // A list that was never given a name displays (unnamed).
    EXPECT_STREQ(TTransList().displayName().c_str(), "(unnamed)");
}

} // namespace
