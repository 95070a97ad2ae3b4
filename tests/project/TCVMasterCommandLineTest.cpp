/*
 * Tests command-line handling by the master object in a test engine built on an in-memory file
 * system and a fake MIDI system. Each case of the table test gets a fresh running engine that has
 * opened a project. The line is split into words behind a program name and passed to
 * parseCommandLine. The test then checks the logged lines, a state check, and the words still left
 * in the list. The second test passes arguments before start-up and advances stages, so the
 * project and settings names are held for later stages and unknown words are reported.
 */
#include "MasterEngine.h"
#include "midi/MIDIRoute.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using MasterTest::MasterEngine;
using Strings = std::vector<std::string>;
using Tr::MIDIAlias;

// The project every running engine opens; several cases expect it to stay loaded after a failed or
// refused command.
const char* const kProject = "/music/song.crvp";

// A minimal project with the input alias Keys, the output alias Synth and one route between them.
std::string projectText() {
    return "[Project]\nVersion=2\nDefaultInPorts=MIDA00010004Keys\n"
           "DefaultOutPorts=MIDA00010005Synth\n[Preset.0]\nName=Main\nActive=1\n"
           "PresetSwitchIgnore=0\n[MIDI.routes]\nIn0=Keys\nOut0=Synth\n";
}

// Element 0 is the program name, which the leftover check below skips. Splitting on single spaces
// skips the empty pieces that repeated spaces would give, so "-a  b" becomes the program name,
// "-a", "b".
Vorn::VStringList words(const std::string& line) {
    Vorn::VStringList list;
    list.add("corvane");
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos)
            end = line.size();
        if (end > start)
            list.add(Vorn::VString(std::string_view(line).substr(start, end - start)));
        start = end + 1;
    }
    return list;
}

// A running engine (devices open, a project with the aliases Keys and Synth and the route
// between them loaded) receiving a command line, as from a second start of the program.
class MasterCommandLineTest : public MasterTest::MasterEngineTest {
protected:
    // Two input ports and one output port, plus a second project for the -project cases to open.
    void SetUp() override {
        system.addPort(true, "Keyboard");
        system.addPort(true, "Pads");
        system.addPort(false, "Synth Module");
        files.setFile(kProject, projectText());
        files.setFile("/music/other.crvp", projectText());
    }

    // The order matters: the engine advances to stage 6, then the refresh lists the system ports
    // and the project opens. Finally take() drops everything logged so far, so each case sees only
    // its own lines.
    std::unique_ptr<MasterEngine> running() {
        auto engine = std::make_unique<MasterEngine>(files, system);
        engine->master->advanceTo(6);
        engine->manager.refresh(true);
        EXPECT_TRUE(engine->master->openProjectFile(kProject, false, true));
        engine->master->take();
        return engine;
    }

    // Gives null both when the lookup fails and when the alias has type kNone, so a deleted alias
    // counts as absent.
    static const MIDIAlias* alias(MasterEngine& engine, const char* name, int type) {
        const MIDIAlias* found = engine.aliases.getAlias(name, type, false, 0);
        return found && found->type() != MIDIAlias::kNone ? found : nullptr;
    }
    // flags starts at -1 and is returned as getRoute leaves it for that index.
    static int routeFlags(MasterEngine& engine, int index) {
        MIDIAlias* from = nullptr;
        MIDIAlias* to = nullptr;
        int flags = -1;
        engine.router.getRoute(index, from, to, flags);
        return flags;
    }
    static int entryState(MasterEngine& engine, const char* port, bool isInput) {
        return engine.manager.entryState(engine.manager.findEntry(port, 0, isInput), isInput);
    }
};

TEST_F(MasterCommandLineTest, ParametersTakeEffectAndLogTheirMessages) {
    using E = MasterEngine;
    const std::string saved =
        std::string("0:Saved MIDI and alias settings to ") + MasterEngine::kSettingsFile;
    const struct {
        const char* line;
        Strings logged; // in order; lines the master logs besides these are ignored
        std::function<void(E&)> check;
        Strings left = {};
    } cases[] = {
        {"-verbose -DEBUG",
         {"0:Verbose mode", "0:Debug mode"},
         [](E& e) {
             EXPECT_TRUE(e.master->isVerbose());
             EXPECT_TRUE(e.master->isDebugOutput());
             // The verbose and debug flags together give silent state 2.
             EXPECT_EQ(e.master->silentState(), 2);
         }},
        {"--verbose -silent",
         {"0:Verbose mode", "0:Silent mode"},
         [](E& e) {
             // A later -silent turns verbose off again and gives silent state 1.
             EXPECT_FALSE(e.master->isVerbose());
             EXPECT_EQ(e.master->silentState(), 1);
         }},
        {"-debug -nodebug -timedebug",
         {"0:Debug mode", "0:No Debug mode"},
         [](E& e) {
             EXPECT_FALSE(e.master->isDebugOutput());
             // -nodebug undoes -debug, and -timedebug turns on time stamps without a log line.
             EXPECT_TRUE(e.master->isTimeStamps());
         }},
        {"-debug -close -noshow -multiinstance",
         {"0:Debug mode", "0:will close immediately"},
         [](E& e) {
             EXPECT_TRUE(e.master->hasCloseParameter());
             EXPECT_TRUE(e.master->isNoShow());
             EXPECT_TRUE(e.master->isMultiInstance());
         }},
        {"-project /music/other.crvp",
         {"0:Opening project: /music/other.crvp"},
         [](E& e) {
             // A project that exists is opened and becomes the current file.
             EXPECT_EQ(MasterTest::str(e.master->projectFileName()), "/music/other.crvp");
         }},
        {"-project /music/missing.crvp",
         {"0:Opening project: /music/missing.crvp",
          "2:ERROR: Project file does not exist: \n/music/missing.crvp",
          "2:Loading project from '/music/missing.crvp': Error loading project file:\n"
          "/music/missing.crvp"},
         [](E& e) { EXPECT_EQ(MasterTest::str(e.master->projectFileName()), kProject); }},
        {"-project", {"2:Parameter -project requires a filename argument."}, nullptr},
        {"-closeProject",
         {"0:Closing project."},
         [](E& e) { EXPECT_TRUE(e.master->projectFileName().isEmpty()); }},
        {"-midiin Pads -midiout Nowhere",
         {"2:ERROR: MIDI OUT \"Nowhere\" does not exist. It is set to 'pending' so that it is "
          "used automatically when you plug it in."},
         [](E& e) {
             // An existing input port named by -midiin is opened, while a missing output is kept
             // pending until it appears.
             EXPECT_EQ(entryState(e, "Pads", true), Tr::MidiManager::kStateOpen);
             EXPECT_EQ(entryState(e, "Nowhere", false), Tr::MidiManager::kStatePendingAbsent);
         }},
        {"-midiout", {"2:Parameter -midiout requires a MIDI device argument."}, nullptr},
        {"-rescanMIDI", {"0:Rescan MIDI devices."}, nullptr},
        {"-vmidi 3",
         {"0:Making sure to have exactly 3 virtual MIDI ports."},
         [](E& e) { EXPECT_EQ(e.library.names().size(), 3u); }},
        {"-vmidi 2 -vmidiAtLeast 3 -vmidi 0",
         {"0:Making sure to have exactly 2 virtual MIDI ports.",
          "0:Making sure to have at least 3 virtual MIDI ports.", "0:Removing all VMIDI ports."},
         [](E& e) { EXPECT_TRUE(e.library.names().empty()); }},
        {"-vmidi 10 -vmidi",
         {"2:Requested number of virtual MIDI ports 10 out of range.",
          "2:Parameter -vmidi requires a number argument."},
         [](E& e) { EXPECT_TRUE(e.library.names().empty()); }},
        {"-assignInAlias Keys Pads",
         {saved},
         [](E& e) {
             // The Keys alias now names Pads, and the settings are saved, which logs the saved
             // line.
             EXPECT_EQ(MasterTest::str(alias(e, "Keys", MIDIAlias::kIn)->deviceName()), "Pads");
         }},
        {"-assignOutAlias Synth (none)",
         {saved},
         [](E& e) { EXPECT_TRUE(alias(e, "Synth", MIDIAlias::kOut)->deviceName().isEmpty()); }},
        {"-assignInAlias Nope Pads -assignOutAlias Synth Ghost -assignInAlias Keys",
         {"2:Alias (assignable) does not exist: Nope", "2:Device does not exist: Ghost",
          "2:Parameter -assignInAlias requires a device argument."},
         [](E& e) {
             EXPECT_EQ(MasterTest::str(alias(e, "Synth", MIDIAlias::kOut)->deviceName()), "");
         }},
        {"-delOutAlias Synth -delInAlias Synth",
         {"2:Alias (assignable) does not exist: Synth", saved},
         [](E& e) { EXPECT_EQ(alias(e, "Synth", MIDIAlias::kOut), nullptr); }},
        {"-disableRoute <Keys >Synth",
         {},
         [](E& e) {
             // The < and > marks before the alias names are accepted, and route 0 gets the
             // disabled bit.
             EXPECT_EQ(routeFlags(e, 0) & Tr::MIDIRoute::kDisabled, Tr::MIDIRoute::kDisabled);
         }},
        {"-disableRouteIndex 0 -enableRoute Keys Synth",
         {},
         [](E& e) { EXPECT_EQ(routeFlags(e, 0) & Tr::MIDIRoute::kDisabled, 0); }},
        {"-delRoute Keys Synth -addRoute Keys Synth -addRoute Keys Synth",
         {},
         [](E& e) { EXPECT_EQ(e.router.routeCount(), 2); }},
        {"-addRoute Nope Synth -addRoute Keys >Nope -delRoute Keys",
         {"2:Source alias does not exist: Nope", "2:Destination alias does not exist: Nope",
          "2:Parameter -delRoute requires an alias argument."},
         [](E& e) { EXPECT_EQ(e.router.routeCount(), 1); }},
        {"-delRouteIndex 5 -enableRouteIndex 5 -disableRouteIndex 7 -delRouteIndex x",
         {"2:Route #5 cannot be deleted: does not exist",
          "2:Route #5 cannot be enabled: does not exist",
          "2:Route #7 cannot be disabled: does not exist",
          "2:Parameter -delRouteIndex requires a number argument."},
         nullptr},
        {"-delRouteIndex 0", {}, [](E& e) { EXPECT_EQ(e.router.routeCount(), 0); }},
        {"-routeTest",
         {},
         [](E& e) {
             // -routeTest adds test routes and aliases, taking the count from one route to three.
             EXPECT_EQ(e.router.routeCount(), 3);
             EXPECT_NE(alias(e, "Test Alias Out 2", MIDIAlias::kOut), nullptr);
         }},
        {"-assignSerialAlias Com9 (none) -deleteSerialDevice Com1 -delSerialAlias",
         {"2:Alias (assignable) does not exist: Com9",
          "2:Device/Alias to be deleted does not exist: Com1",
          "2:Parameter -delSerialAlias requires an alias argument."},
         nullptr},
        {"-install",
         {"0:Installing autostart", "3:Successfully installed autostart of Vorn Corvane"},
         [](E& e) { EXPECT_TRUE(e.autostart.installed); }},
        {"-autostart -noautostart",
         {"0:Installing autostart", "3:Successfully uninstalled 'Vorn Corvane'."},
         [](E& e) { EXPECT_FALSE(e.autostart.installed); }},
        {"-noop -bogus /PROJECT /music/other.crvp stray",
         {},
         nullptr,
         {"-bogus", "/PROJECT", "/music/other.crvp", "stray"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh engine for each case, so the cases cannot affect each other.
        auto engine = running();
        Vorn::VStringList arguments = words(c.line);
        engine->master->parseCommandLine(arguments);
        const Strings lines = engine->master->take();
        // The expected lines must appear in order, but other lines may come between them. For
        // example, expected {A,B} against logged {A,x,B} brings next to 2.
        size_t next = 0;
        for (const std::string& line : lines)
            if (next < c.logged.size() && line == c.logged[next])
                ++next;
        EXPECT_EQ(next, c.logged.size())
            << "missing: " << (next < c.logged.size() ? c.logged[next] : "")
            << "\nlogged: " << testing::PrintToString(lines);
        // No error beyond the expected ones.
        for (const std::string& line : lines) {
            // rfind at position 0 is a prefix test; any level-2 line that was not expected fails
            // the case.
            if (line.rfind("2:", 0) == 0) {
                EXPECT_NE(std::find(c.logged.begin(), c.logged.end(), line), c.logged.end())
                    << "unexpected " << line;
            }
        }
        if (c.check)
            c.check(*engine);
        // Skips the program name at index 0. What remains are the words parseCommandLine did not
        // use, which in this running mode are left in the list without an error line.
        Strings left;
        for (int i = 1; i < arguments.count(); ++i)
            left.push_back(MasterTest::str(arguments.get(i)));
        EXPECT_EQ(left, c.left);
    }
}

// At start-up the project and settings files are kept for later stages, and what is not a
// parameter is reported.
TEST_F(MasterCommandLineTest, AtStartUpFilesWaitForTheirStagesAndUnknownWordsAreReported) {
    // At start-up the list has no program word in front; the arguments go in through
    // setCommandLineArgs instead of parseCommandLine.
    MasterEngine engine(files, system);
    Vorn::VStringList arguments;
    for (const char* word : {"-project", "/music/other.crvp", "-SETTINGS", "/x/mine.crvs", "-bogus",
                             "/PROJECT", "-vmidi"})
        arguments.add(word);
    engine.master->setCommandLineArgs(arguments);
    // By stage 4 the command line has been processed: the project name waits in the start-up
    // record, and the upper-case -SETTINGS name is used for reading.
    engine.master->advanceTo(4);
    ASSERT_NE(engine.master->startupRecord(), nullptr);
    EXPECT_EQ(MasterTest::str(engine.master->startupRecord()->projectFile), "/music/other.crvp");
    EXPECT_EQ(MasterTest::str(engine.master->getSettingsFilenameForReading()), "/x/mine.crvs");
    EXPECT_TRUE(engine.master->isCommandLineProcessed());
    const Strings lines = engine.master->take();
    // Unlike the running mode above, unknown words are reported here as level-2 errors, and so is
    // the number missing after -vmidi.
    for (const char* expected : {"2:Parameter -vmidi requires a number argument.",
                                 "2:Unknown parameter: -bogus", "2:Unknown parameter: /PROJECT"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;

    engine.master->advanceTo(6);
    // An empty name at stage 6 opens the project held from the command line.
    ASSERT_TRUE(engine.master->openProject(false, "", true, true));
    EXPECT_EQ(MasterTest::str(engine.master->projectFileName()), "/music/other.crvp");
}

} // namespace
