#include "MasterFixture.h"

#include "engine/TPresetHandler.h"
#include "midi/MIDIAlias.h"
#include "project/TProjectFile.h"

using namespace MasterTest;

namespace {

using Strings = std::vector<std::string>;

// A NoteOn-to-CC translator between the project's default ports, which a route also joins.
constexpr const char* kGoodProject = "[Project]\nVersion=2\n"
                                     "DefaultInPorts=MIDA00010004Keys\n"
                                     "DefaultOutPorts=MIDA00010005Synth\n"
                                     "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n"
                                     "Name0=note to cc\nIncoming0=MID1903C40\n"
                                     "Outgoing0=MID1B03C40\nOptions0=Actv01Stop00OutO00\n"
                                     "[Preset.1]\nName=Spare\nActive=0\nPresetSwitchIgnore=0\n"
                                     "[MIDI.routes]\nIn0=Keys\nOut0=Synth\n";

class TCVMasterTest : public MasterFixture {
protected:
    void SetUp() override {
        MasterFixture::SetUp();
        files.setFile("/p/good.crvp", kGoodProject);
        keys = system.addPort(true, "Keys");
        synth = system.addPort(false, "Synth");
        other = system.addPort(true, "Other");
    }

    // Devices open and the port list known, as after start-up.
    void startUp() {
        master->advanceTo(6);
        advance(100);
        listener.take();
    }

    int presetCount() { return master->engine().presetHandler().presetCount(); }

    std::string keys, synth, other;
};

// Stage 4 (the settings file) is left out here: the fixture's master uses none.
TEST_F(TCVMasterTest, AdvanceToSixRunsEachStageOnceInOrder) {
    Vorn::VStringList arguments;
    arguments.add("-noop");
    master->setCommandLineArgs(arguments);
    master->advanceTo(6);
    EXPECT_EQ(master->steps, (Strings{"start", "initialize", "commandLine", "startDevices"}));
    EXPECT_EQ(master->stage(), 5);
    EXPECT_EQ(listener.take(), (Strings{"1", "2", "6", "7"}));

    master->advanceTo(6);
    master->advanceTo(3);
    EXPECT_EQ(master->steps.size(), 4u);
    EXPECT_TRUE(listener.take().empty());
    EXPECT_NE(consoleText().find("Vorn Corvane start.\n"), std::string::npos);
}

TEST_F(TCVMasterTest, StartProjectBeforeLoadingDoesNothing) {
    startUp();
    EXPECT_FALSE(master->startProject("", false));
    EXPECT_TRUE(listener.take().empty());
}

// A good project loads, starts and translates live between the ports its aliases name; closing
// it closes them again.
TEST_F(TCVMasterTest, ProjectOpensItsPortsTranslatesAndClosesThem) {
    startUp();
    ASSERT_TRUE(master->openProjectFile("/p/good.crvp", false, true));
    EXPECT_EQ(listener.take(), (Strings{"8:good.crvp", "9:good.crvp", "10:good.crvp"}));
    EXPECT_EQ(master->stage(), 6);
    EXPECT_EQ(str(master->projectFileName()), "/p/good.crvp");
    EXPECT_NE(consoleText().find("Loaded Project file: good.crvp\n"), std::string::npos);
    EXPECT_TRUE(system.isOpen(keys));
    EXPECT_TRUE(system.isOpen(synth));
    EXPECT_FALSE(system.isOpen(other));

    const std::vector<uint8_t> noteOn{0x90, 0x3C, 0x40};
    system.feed(keys, noteOn);
    EXPECT_EQ(system.sentBlocks(synth), (std::vector<std::vector<uint8_t>>{{0xB0, 0x3C, 0x40}}));

    master->closeProject();
    EXPECT_EQ(listener.take(), Strings{"11"});
    EXPECT_EQ(presetCount(), 0);
    EXPECT_TRUE(master->projectFileName().isEmpty());
    EXPECT_FALSE(system.isOpen(keys));
    EXPECT_FALSE(system.isOpen(synth));
}

// Ports that appear only after the project was opened are opened as they come.
TEST_F(TCVMasterTest, PortsThatAppearLaterAreOpened) {
    system.removePort(keys);
    system.removePort(synth);
    startUp();
    ASSERT_TRUE(master->openProjectFile("/p/good.crvp", false, true));
    EXPECT_FALSE(system.isOpen(keys));
    system.addPort(true, "Keys");
    system.addPort(false, "Synth");
    advance(300);
    EXPECT_TRUE(system.isOpen(keys));
    EXPECT_TRUE(system.isOpen(synth));
}

// Saving writes the project where asked and makes that its file; a failed save changes nothing.
TEST_F(TCVMasterTest, SaveProjectKeepsTheNameOnFailure) {
    startUp();
    ASSERT_TRUE(master->openProjectFile("/p/good.crvp", false, false));
    ASSERT_TRUE(master->saveProject("/p/copy.crvp"));
    EXPECT_EQ(str(master->projectFileName()), "/p/copy.crvp");
    EXPECT_NE(files.file("/p/copy.crvp").find("Name0=note to cc\n"), std::string::npos);

    files.failures().write = true;
    EXPECT_FALSE(master->saveProject("/p/other.crvp"));
    files.failures().write = false;
    EXPECT_EQ(str(master->projectFileName()), "/p/copy.crvp");
    EXPECT_TRUE(files.file("/p/other.crvp").empty());
    EXPECT_NE(consoleText().find("\nError saving project to file.\n"), std::string::npos);
}

// A file that cannot be opened at all leaves the open project, its stage and its name alone; one
// that is there but cannot be read still reports the end of loading (slot 9) and fails.
TEST_F(TCVMasterTest, FailedOpensReportTheirReason) {
    struct Case {
        const char* name;
        const char* content; // null: no such file
        bool keepsProject;
        const char* message;
    };
    const Case cases[] = {
        {"missing", nullptr, true, "ERROR: Project file does not exist: \n/p/missing.crvp"},
        {"xml", "<?xml version=\"1.0\"?><project/>", false,
         "This project file is incompatible with this version of Corvane."},
        {"noversion", "[Project]\nAuthor=Ann\n", false,
         "This project file is not compatible with this version of Corvane: its \"Project\" "
         "section has no \"Version\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startUp();
        ASSERT_TRUE(master->openProjectFile("/p/good.crvp", false, false));
        listener.take();
        const std::string path = std::string("/p/") + c.name + ".crvp";
        if (c.content)
            files.setFile(path, c.content);

        EXPECT_FALSE(master->openProjectFile(path.c_str(), false, true));
        EXPECT_NE(consoleText().find(c.message), std::string::npos) << consoleText();
        if (c.keepsProject) {
            EXPECT_TRUE(listener.take().empty());
            EXPECT_EQ(master->stage(), 6);
            EXPECT_EQ(str(master->projectFileName()), "/p/good.crvp");
            EXPECT_EQ(presetCount(), 2);
        } else {
            EXPECT_EQ(listener.take(), (Strings{"8:" + std::string(c.name) + ".crvp",
                                                "9:" + std::string(c.name) + ".crvp"}));
            EXPECT_EQ(master->stage(), 5);
        }
    }
}

// Ports named with the older product name are the same ports as those with the current one,
// both ways round.
TEST_F(TCVMasterTest, AliasesResolveAcrossTheOlderProductName) {
    const std::string current = system.addPort(true, "Vorn Corvane Port 1");
    const std::string legacy = system.addPort(false, "Vorn's Corvane Out");
    files.setFile("/p/legacy.crvp", "[Project]\nVersion=2\n"
                                    "DefaultInPorts=MIDA00010015Vorn's Corvane Port 1\n"
                                    "DefaultOutPorts=MIDA00010010Vorn Corvane Out\n"
                                    "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n"
                                    "Name0=thru\nIncoming0=MID1903C40\n"
                                    "Outgoing0=MID1903C40\nOptions0=Actv01Stop00OutO00\n");
    startUp();
    ASSERT_TRUE(master->openProjectFile("/p/legacy.crvp", false, true));
    EXPECT_TRUE(system.isOpen(current));
    EXPECT_TRUE(system.isOpen(legacy));
    system.feed(current, std::vector<uint8_t>{0x90, 0x3C, 0x40});
    EXPECT_EQ(system.sentBytes(legacy), (std::vector<uint8_t>{0x90, 0x3C, 0x40}));
}

// Asking before opening ports lists them; a "no" opens nothing.
TEST_F(TCVMasterTest, OpeningPortsCanBeAskedFirst) {
    startUp();
    ASSERT_TRUE(master->openProjectFile("/p/good.crvp", false, false));
    master->closeProject();
    master->engine().presetHandler().setDefaultInPorts("MIDA00010005Other");
    Tr::MIDIAliasList used;
    master->markAliasesUsedInProject(used);
    master->answer = 0;
    master->openCloseDevsAccordingToUsedAliases(true);
    ASSERT_EQ(master->questions.size(), 1u);
    EXPECT_EQ(master->questions[0].rfind(
                  "Do you want to open the MIDI ports used in this preset now?\nOther (", 0),
              0u)
        << master->questions[0];
    EXPECT_FALSE(system.isOpen(other));
    master->answer = 1;
    master->openCloseDevsAccordingToUsedAliases(true);
    EXPECT_TRUE(system.isOpen(other));
}

TEST_F(TCVMasterTest, ProjectDocumentsAreOfferedAndCanBeBlacklisted) {
    files.setFile("/p/good.pdf", "%PDF");
    files.setFile("/p/good.url", "[InternetShortcut]");
    startUp();
    master->answer = 1;
    ASSERT_TRUE(master->openProjectFile("/p/good.crvp", false, true));
    const std::string checkbox = " [do not show documents for this project]";
    EXPECT_EQ(master->questions,
              (Strings{"The project 'good' provides documentation in pdf format.\nDo you want "
                       "to open it now?" +
                           checkbox,
                       "The project 'good' has an associated web page.\nDo you want to see it "
                       "now?" +
                           checkbox}));
    auto opened = [&] {
        Strings paths;
        for (const auto& launch : launcher.launches()) {
            EXPECT_EQ(launch.program, "xdg-open");
            paths.push_back(launch.arguments.back());
        }
        return paths;
    };
    EXPECT_EQ(opened(), (Strings{"/p/good.pdf", "/p/good.url"}));

    // Shown once per project: a restart offers nothing.
    master->questions.clear();
    master->restartProject();
    EXPECT_TRUE(master->questions.empty());

    // Ticking the box blacklists the project at once: the web page is not offered any more.
    master->tick = true;
    master->showProjectDocs(true, false);
    EXPECT_EQ(master->questions.size(), 1u);
    EXPECT_EQ(master->docsBlacklist().count(), 1);
    master->tick = false;
    master->showProjectDocs(true, false);
    EXPECT_EQ(master->questions.size(), 1u);

    // Forcing ignores the blacklist; without asking, the documents are opened directly.
    launcher.setOpener("/usr/local/bin/opener", {"--new-window"});
    master->showProjectDocs(false, true);
    const auto launches = launcher.launches();
    ASSERT_EQ(launches.size(), 5u);
    EXPECT_EQ(launches[4].program, "/usr/local/bin/opener");
    EXPECT_EQ(launches[4].arguments, (Strings{"--new-window", "/p/good.url"}));
}

// Shutdown leaves the alias and MIDI managers first: a port named by the project that comes
// back afterwards is not opened again.
TEST_F(TCVMasterTest, ShutdownClosesEverythingAndNothingReopensAfterwards) {
    startUp();
    ASSERT_TRUE(master->openProjectFile("/p/good.crvp", false, true));
    listener.take();
    master->shutdown();
    EXPECT_EQ(listener.take(), (Strings{"16", "17"}));
    EXPECT_EQ(master->stage(), 7);
    EXPECT_FALSE(system.isOpen(keys));
    EXPECT_FALSE(system.isOpen(synth));

    const int opens = system.openCount(keys);
    system.removePort(keys);
    advance(100);
    system.addPort(true, "Keys");
    advance(20000);
    EXPECT_EQ(system.openCount(keys), opens);
    EXPECT_FALSE(master->openProjectFile("/p/good.crvp", false, true));
    master->shutdown();
    EXPECT_TRUE(listener.take().empty());
}

} // namespace
