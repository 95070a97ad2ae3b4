/*
 * Tests how the master saves, reloads, imports and exports its settings file, when it refuses to
 * save, how it sets up autostart, and how a virtual MIDI port count is applied. All of it runs in
 * the test engine over an in-memory file system and a fake MIDI system. The round-trip test saves
 * with one engine and destroys it. It then builds a second engine over the same files and ports
 * and expects the state back, with the same bytes on a second save. Messages are read through
 * take() as the level, a colon and the text.
 */
#include "MasterEngine.h"
#include "foundation/TIniFile.h"
#include "foundation/VException.h"
#include "project/TSettingsFile.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using MasterTest::MasterEngine;
using Strings = std::vector<std::string>;
using Tr::MIDIAlias;

// The default settings name, which getSettingsFilenameForWriting returns when no other name was
// given.
const std::string kSettings = MasterEngine::kSettingsFile;
const char* const kProject = "/music/song.crvp";

// A project with the aliases Keys and Synth, one preset entry and one route between the aliases.
std::string projectText() {
    return "[Project]\nVersion=2\nAuthor=Ann\nDefaultInPorts=MIDA00010004Keys\n"
           "DefaultOutPorts=MIDA00010005Synth\n[Preset.0]\nName=Main\nActive=1\n"
           "PresetSwitchIgnore=0\nName0=note to cc\nIncoming0=MID1903C40\n"
           "Outgoing0=MID1B03C40\nOptions0=Actv01Stop00OutO00\n"
           "[MIDI.routes]\nIn0=Keys\nOut0=Synth\n";
}

class MasterSettingsTest : public MasterTest::MasterEngineTest {};

// Everything the settings keep, saved, then read by a new engine over the same files and
// ports; saving again gives the same bytes.
TEST_F(MasterSettingsTest, SettingsComeBackAfterARestartAndSaveToTheSameBytes) {
    system.addPort(true, "Keyboard");
    system.addPort(false, "Synth Module");
    files.setFile(kProject, projectText());
    files.setFile("/music/song.txt", "how to play");
    std::string saved;
    {
        MasterEngine engine(files, system);
        Tr::TCVMaster& master = *engine.master;
        master.advanceTo(6);
        engine.manager.refresh(true);
        EXPECT_EQ(master.getSettingsFilenameForWriting(), Vorn::VString(kSettings.c_str()));
        // No settings file exists yet, so this counts as the first run.
        EXPECT_TRUE(master.isFirstRun());
        ASSERT_TRUE(master.openProjectFile(kProject, false, false));
        // The project's aliases name the ports it wants.
        engine.aliases.setDevice(engine.aliases.getAlias("Keys", MIDIAlias::kIn, false, 0),
                                 "Keyboard");
        engine.aliases.setDevice(engine.aliases.getAlias("Synth", MIDIAlias::kOut, false, 0),
                                 "Synth Module");
        // Opens the devices that the aliases in use name, so Synth Module must now be open.
        master.openCloseDevsAccordingToUsedAliases(false);
        ASSERT_EQ(
            engine.manager.entryState(engine.manager.findEntry("Synth Module", 0, false), false),
            Tr::MidiManager::kStateOpen);
        ASSERT_TRUE(engine.vmidi.setPortCountFromCommandLine(3, false, false));
        engine.master->tick = true; // "do not show documents for this project"
        master.showProjectDocs(true, false);
        ASSERT_EQ(master.docsBlacklist().count(), 1);

        // The text is captured right after this save and compared with the second engine's save at
        // the end.
        ASSERT_TRUE(master.saveSettings(false));
        saved = files.file(kSettings);
    }
    // The current project and the docs blacklist are both written into the settings.
    EXPECT_NE(saved.find("CurrentProject=/music/song.crvp"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[ProjectDocs.Blacklist]\nProject1=/music/song.crvp\n"),
              std::string::npos);

    MasterEngine engine(files, system);
    Tr::TCVMaster& master = *engine.master;
    master.advanceTo(6);
    engine.manager.refresh(true); // the system's ports are found again
    EXPECT_FALSE(master.isFirstRun());
    // An empty name opens the current project stored in the settings.
    ASSERT_TRUE(master.openProject(false, "", true, true));
    EXPECT_EQ(master.projectFileName(), Vorn::VString(kProject));
    for (const auto& [alias, type, port] : {std::tuple{"Keys", MIDIAlias::kIn, "Keyboard"},
                                            std::tuple{"Synth", MIDIAlias::kOut, "Synth Module"}}) {
        const MIDIAlias* found = engine.aliases.getAlias(alias, type, false, 0);
        ASSERT_NE(found, nullptr) << alias;
        EXPECT_EQ(MasterTest::str(found->deviceName()), port);
        const bool isInput = type == MIDIAlias::kIn;
        EXPECT_EQ(engine.manager.entryState(engine.manager.findEntry(port, 0, isInput), isInput),
                  Tr::MidiManager::kStateOpen)
            << port;
    }
    // The three virtual ports come back from the settings, and the single route comes from the
    // project.
    EXPECT_EQ(engine.library.names().size(), 3u);
    EXPECT_EQ(engine.router.routeCount(), 1);
    ASSERT_EQ(master.docsBlacklist().count(), 1);
    EXPECT_EQ(master.docsBlacklist().get(0), Vorn::VString(kProject));

    ASSERT_TRUE(master.saveSettings(false));
    // The same bytes show that reloading and saving again changes nothing in the file.
    EXPECT_EQ(files.file(kSettings), saved);
}

TEST_F(MasterSettingsTest, SavingIsRefusedUntilTheSettingsWereRead) {
    files.setFile(kSettings, "[Current]\nFirstTime=2026-01-01 00:00:00\nForeign=kept\n");
    MasterEngine engine(files, system);
    // At stage 3 the settings are not yet loaded, so saving is refused with an error and the file
    // stays as it was.
    engine.master->advanceTo(3);
    engine.master->take();
    EXPECT_FALSE(engine.master->saveSettings(true));
    EXPECT_EQ(engine.master->take(),
              Strings{"2:ERROR: cannot save settings, because not yet loaded."});
    EXPECT_EQ(files.file(kSettings), "[Current]\nFirstTime=2026-01-01 00:00:00\nForeign=kept\n");

    engine.master->advanceTo(5);
    // By stage 5 the settings have been read. Saving keeps the key this program does not know and
    // the stored FirstTime. Backup 1 holds the same text that was just saved.
    ASSERT_TRUE(engine.master->saveSettings(true));
    const std::string text = files.file(kSettings);
    EXPECT_NE(text.find("Foreign=kept"), std::string::npos);
    EXPECT_NE(text.find("FirstTime=2026-01-01 00:00:00"), std::string::npos);
    EXPECT_EQ(files.file(Tr::TSettingsFile::backupName(kSettings.c_str(), 1).c_str()), text);
    const Strings lines = engine.master->take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "0:created settings file backup."),
              lines.end());

    files.failures().createNew = 10;
    // With the fake file system refusing to create files, saveSettings throws VException and the
    // existing file keeps its content.
    EXPECT_THROW(engine.master->saveSettings(true), Vorn::VException);
    EXPECT_EQ(files.file(kSettings), text);
    // Shutting down with the disk still refusing reports the failure and goes on.
    engine.master.reset();
    // The engine's shutdown path also fails to write and leaves the file as it was.
    EXPECT_EQ(files.file(kSettings), text);
}

TEST_F(MasterSettingsTest, ImportAndExportReportTheirOutcome) {
    files.setFile("/x/good.crvs",
                  "[Current]\nFirstTime=1\nShowProjectDocs=0\nCurrentProject=/x/other.crvp\n");
    files.setFile(kProject, projectText());
    files.setFile("/x/other.crvs", "[Other program]\nKey=value\n");
    files.setFile("/x/page.xml", "<?xml version=\"1.0\"?>\n<a/>\n");
    MasterEngine engine(files, system);
    Tr::TCVMaster& master = *engine.master;
    master.advanceTo(5);
    // The open project lets the test show that importing settings with another CurrentProject does
    // not replace the loaded project.
    ASSERT_TRUE(master.openProjectFile(kProject, false, false));
    engine.master->take();

    const struct {
        bool import;
        const char* file;
        const char* line;
    } cases[] = {
        {true, "/x/good.crvs", "3:Settings loaded successfully from /x/good.crvs."},
        {true, "/x/missing.crvs", "2:Error loading settings from file: /x/missing.crvs."},
        {true, "/x/page.xml", "2:Error loading settings from file: /x/page.xml."},
        {false, "/x/other.crvs", "3:Settings saved successfully to /x/other.crvs."},
        {false, "/x/new.crvs", "3:Settings saved successfully to /x/new.crvs."},
    };
    // Each import or export logs exactly one line: success at level 3, failure at level 2. A
    // missing file and a file that is not settings both fail to import.
    for (const auto& c : cases) {
        if (c.import)
            master.importSettings(c.file);
        else
            master.exportSettings(c.file);
        EXPECT_EQ(engine.master->take(), Strings{c.line}) << c.file;
    }
    // Exporting over an existing file keeps its section that is not part of these settings.
    EXPECT_NE(files.file("/x/other.crvs").find("[Other program]\nKey=value\n"), std::string::npos);
    // The loaded project keeps its file.
    EXPECT_EQ(master.projectFileName(), Vorn::VString(kProject));
    // The imported flag went out with the export.
    EXPECT_NE(files.file("/x/new.crvs").find("ShowProjectDocs=0"), std::string::npos);

    files.failures().createNew = 10;
    // When the file cannot be written, two level-2 lines appear: first the inifile layer naming
    // the temp file beside the target, then the export failure.
    master.exportSettings("/x/locked.crvs");
    EXPECT_EQ(engine.master->take(),
              (Strings{"2:ERROR: inifile: cannot create a temp file beside: /x/locked.crvs",
                       "2:Error saving settings to file: /x/locked.crvs."}));
}

TEST_F(MasterSettingsTest, ASettingsFileNamedOnTheCommandLineIsUsedWhenAskedFor) {
    MasterEngine engine(files, system);
    Vorn::VStringList arguments;
    // The lower-case double-dash --settings form is accepted too.
    arguments.add("--settings");
    arguments.add("/x/mine.crvs");
    engine.master->setCommandLineArgs(arguments);
    engine.master->advanceTo(4);
    EXPECT_EQ(engine.master->getSettingsFilenameForWriting(), Vorn::VString("/x/mine.crvs"));
    // Drops the start-up messages so only the reading call's message is checked below.
    engine.master->take();
    EXPECT_EQ(engine.master->getSettingsFilenameForReading(), Vorn::VString("/x/mine.crvs"));
    EXPECT_EQ(engine.master->take(), Strings{"3:Using settings file from command line: "
                                             "/x/mine.crvs"});
    // The command-line source is logged only on the first read; this second call logs nothing.
    engine.master->getSettingsFilenameForReading();
    EXPECT_TRUE(engine.master->take().empty());
}

TEST_F(MasterSettingsTest, AutostartIsInstalledAndRemovedWithItsMessages) {
    MasterEngine engine(files, system);
    Tr::TCVMaster& master = *engine.master;
    master.advanceTo(2);
    engine.master->take();
    EXPECT_FALSE(master.isAutostart());

    EXPECT_TRUE(master.setAutostart(true));
    EXPECT_TRUE(master.isAutostart());
    // The installed command is the program path followed by "run".
    EXPECT_EQ(engine.autostart.command, (Strings{"/opt/corvane/bin/corvane", "run"}));
    EXPECT_EQ(engine.master->take(), Strings{"3:Successfully installed autostart of Vorn Corvane"});

    engine.autostart.failUninstall = true;
    // A failed uninstall returns false, logs a level-2 error and leaves autostart installed.
    EXPECT_FALSE(master.setAutostart(false));
    EXPECT_TRUE(master.isAutostart());
    EXPECT_EQ(engine.master->take(), Strings{"2:Error uninstalling 'Vorn Corvane'!"});

    engine.autostart.failUninstall = false;
    EXPECT_TRUE(master.setAutostart(false));
    EXPECT_FALSE(master.isAutostart());
    EXPECT_EQ(engine.master->take(), Strings{"3:Successfully uninstalled 'Vorn Corvane'."});

    engine.autostart.failInstall = true;
    // A failed install also returns false with a level-2 error line.
    EXPECT_FALSE(master.setAutostart(true));
    EXPECT_EQ(engine.master->take(), Strings{"2:Error installing autostart for 'Vorn Corvane'!"});
}

// The virtual ports live only while the engine runs: the settings keep their count, and a
// vmidi parameter at start-up overrides it (vmidiAtLeast adds to it) with the stored base name.
TEST_F(MasterSettingsTest, AVirtualPortCountOnTheCommandLineOverridesTheStoredOne) {
    const struct {
        std::vector<const char*> arguments;
        Strings ports;
    } cases[] = {
        {{}, {"Keys 1", "Keys 2", "Keys 3"}},
        {{"-vmidi", "2"}, {"Keys 1", "Keys 2"}},
        {{"-vmidi", "1"}, {"Keys"}}, // one port alone is not numbered
        {{"-vmidi", "0"}, {}},
        {{"-vmidiAtLeast", "2"}, {"Keys 1", "Keys 2", "Keys 3"}},
        {{"-vmidiAtLeast", "4"}, {"Keys 1", "Keys 2", "Keys 3", "Keys 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "none" : c.arguments[0]);
        // Each case starts from the same settings, a count of 3 with base name Keys.
        files.setFile(kSettings, "[Current]\nFirstTime=2026-01-01 00:00:00\n"
                                 "[VMIDI]\nCount=3\nBaseName=Keys\n");
        {
            MasterEngine engine(files, system);
            Vorn::VStringList arguments;
            for (const char* word : c.arguments)
                arguments.add(word);
            engine.master->setCommandLineArgs(arguments);
            engine.master->advanceTo(6);
            EXPECT_EQ(engine.library.names(), c.ports);
        }
        const std::string stored = files.file(kSettings);
        EXPECT_NE(stored.find("Count=" + std::to_string(c.ports.size()) + "\n"), std::string::npos)
            << stored;
    }
}

// A project reaches the virtual ports through their numbered aliases: the ports made at
// start-up are opened once the MIDI manager lists them, with no "does not exist" on the way.
TEST_F(MasterSettingsTest, AProjectOpensTheVirtualPortsItsAliasesName) {
    // Two virtual ports with this base name are made at start-up, named after the base name, a
    // number and Virtual In or Out.
    files.setFile(kSettings, "[Current]\nFirstTime=2026-01-01 00:00:00\n"
                             "[VMIDI]\nCount=2\nBaseName=Vorn Corvane\n");
    files.setFile(kProject, "[Project]\nVersion=2\n"
                            "DefaultInPorts=MIDA00010013Vorn Virtual Port 1\n"
                            "DefaultOutPorts=MIDA00010013Vorn Virtual Port 2\n"
                            "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n");
    MasterEngine engine(files, system);
    Tr::TCVMaster& master = *engine.master;
    master.advanceTo(6);
    // The project opens before the MIDI manager lists the virtual ports; the refresh after it must
    // still open what the aliases name.
    ASSERT_TRUE(master.openProjectFile(kProject, false, true));
    engine.manager.refresh(true);
    const auto state = [&](const char* port, bool isInput) {
        return engine.manager.entryState(
            engine.manager.findEntry(port, Tr::MidiDeviceFactory::kTypeVirtual, isInput), isInput);
    };
    // Input port 1 and output port 2 are opened because the project's default ports use them;
    // input 2 is not used and stays unopened.
    EXPECT_EQ(state("Vorn Corvane 1 Virtual In", true), Tr::MidiManager::kStateOpen);
    EXPECT_EQ(state("Vorn Corvane 2 Virtual Out", false), Tr::MidiManager::kStateOpen);
    EXPECT_NE(state("Vorn Corvane 2 Virtual In", true), Tr::MidiManager::kStateOpen);
    for (const std::string& line : engine.master->take())
        EXPECT_EQ(line.find("does not exist"), std::string::npos) << line;
}

} // namespace
