// Runs the corvane program on the bundled fixtures and checks what it prints and its exit status.
#include "CorvaneProgram.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace CorvaneProgram;

// The program keeps its settings in a folder of its own here, never in the user's.
class ConfigHome : public ::testing::Environment {
public:
    // setenv changes this process's environment, which child processes inherit by default, so the
    // program's settings land under path().
    void SetUp() override {
        std::filesystem::create_directories(path());
        ::setenv("XDG_CONFIG_HOME", path().c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(path()); }
    // The process id keeps separate test processes apart; a later test writes a settings file
    // under this path.
    static std::filesystem::path path() {
        return std::filesystem::temp_directory_path() /
               ("corvane-cli-config-" + std::to_string(::getpid()));
    }
};
// Registered during static initialisation so that gtest runs SetUp before any test; gtest takes
// ownership of the environment object.
const ::testing::Environment* const configHome =
    ::testing::AddGlobalTestEnvironment(new ConfigHome);

// What check printed before its summary line.
std::string messages(const Result& check) {
    // Searching from two characters before the end skips the newline that ends the summary, so
    // rfind lands on the newline before it. For "W\nf: 1 presets\n" it finds index 1 and returns
    // "W\n". With a single line it finds none and returns an empty string.
    const size_t summary = check.out.rfind('\n', check.out.size() < 2 ? 0 : check.out.size() - 2);
    return summary == std::string::npos ? std::string() : check.out.substr(0, summary + 1);
}

TEST(CorvaneCommand, CheckReportsTheCorruptTranslatorAndLoadsTheRest) {
    const Result corrupt = run("check " + fixture("corrupt.crvp"));
    EXPECT_EQ(corrupt.status, 1);
    // The warning's header line ends in \r\n and its indented detail line in \n; both must match
    // to the byte.
    EXPECT_EQ(messages(corrupt),
              "WARNING: Error while loading preset 'Main', Translator '# 1: beat':\r\n"
              "    Corrupt timer configuration.\n");
    // The summary still counts 2 presets and 2 translators, although one translator reported an
    // error.
    EXPECT_NE(corrupt.out.find("2 presets, 2 translators"), std::string::npos);

    // Messages and summary share standard output, so a pipe keeps them in order.
    const Result good = run("check " + fixture("good.crvp"));
    EXPECT_EQ(good.status, 0);
    // A clean check prints only the summary, on standard output, and exits 0.
    EXPECT_EQ(good.out, (kFixtures / "good.crvp").string() + ": 2 presets, 2 translators\n");
    EXPECT_EQ(good.err, "");
}

// Presets end at the first missing section and translators at the first missing number; what
// stands beyond, or where the loader never looks, is named instead of lost without a word.
TEST(CorvaneCommand, CheckNamesEverySectionAndKeyThatIsNotLoaded) {
    // preset-huge-index names a section number too large for 32 bits in the same way as a small
    // one.
    const struct {
        const char* file;
        std::string out;
        const char* summary;
    } cases[] = {
        {"preset-gap.crvp",
         "WARNING: Section Preset.3 was not loaded: presets end at the first "
         "missing section, Preset.1.\n",
         "1 presets, 0 translators"},
        {"preset-huge-index.crvp",
         "WARNING: Section Preset.99999999999 was not loaded: presets "
         "end at the first missing section, Preset.1.\n",
         "1 presets, 0 translators"},
        {"preset-lower-case.crvp",
         "WARNING: Section preset.0 was not loaded as a preset: preset sections are named Preset. "
         "and a number, in this letter case; it is kept as it is.\n",
         "0 presets, 0 translators"},
        {"translator-gap.crvp",
         "WARNING: Preset 'A' (section Preset.0): key Name5 was not loaded: translators end at the "
         "first number without Name, Incoming, Outgoing or Options (1).\n"
         "WARNING: Preset 'A' (section Preset.0): key Incoming5 was not loaded: translators end at "
         "the first number without Name, Incoming, Outgoing or Options (1).\n",
         "1 presets, 1 translators"},
        {"unknown-keys.crvp",
         "WARNING: Section Project: key Colour was not loaded: it is not a key of the project.\n"
         "WARNING: Preset 'B' (section Preset.0): key Name was not loaded: it appears again "
         "further down, and only the last value is read.\n"
         "WARNING: Preset 'B' (section Preset.0): key name0 was not loaded: it is not a key of a "
         "preset or a translator.\n",
         "1 presets, 0 translators"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Result result = run("check " + fixture(c.file));
        EXPECT_EQ(result.status, 1);
        // Each case compares the whole standard output: the warnings, then the fixture's full path
        // and the summary.
        EXPECT_EQ(result.out, c.out + (kFixtures / c.file).string() + ": " + c.summary + "\n");
    }
}

// Mistakes that load without a word but misbehave; a clean project with variables in its raw
// text, a one-shot timer of 0 ms and a port named in another letter case draws none.
TEST(CorvaneCommand, CheckWarnsOfMistakesThatLoadButMisbehave) {
    // The problem in every lint fixture lies in translator 0 of preset A, so all the messages
    // share this prefix.
    const std::string label = "WARNING: Preset 'A', Translator '# 0: t': ";
    const struct {
        const char* file;
        std::string out; // empty: none, and exit status 0
    } cases[] = {
        {"lint-raw-not-hex.crvp", label +
                                      "Incoming raw MIDI text 9G3C40: \"9G\" is neither a "
                                      "hexadecimal byte nor a variable: it is never matched.\n"},
        {"lint-raw-variable-status.crvp",
         label + "Incoming raw MIDI text zzzz starts with the variable \"zz\" in place of a "
                 "hexadecimal status byte: it matches any message of 2 bytes.\n"},
        {"lint-raw-odd.crvp",
         label + "Outgoing raw MIDI text B0070 has an odd number of digits: it is never sent.\n"},
        {"lint-timer-zero.crvp", label + "Outgoing timer \"Beat\" repeats with a period of 0 ms: "
                                         "it fires as fast as the engine can run it.\n"},
        {"lint-timer-negative.crvp",
         label + "Outgoing timer \"Beat\": the initial delay -5 is out of range (0 or more).\n"},
        {"lint-port.crvp", label + "Incoming port \"Nopes\" is not among the MIDI IN ports the "
                                   "project or its presets name as default ports.\n"},
        {"lint-clean.crvp", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Result result = run("check " + fixture(c.file));
        // Warnings go to standard output, so standard error must stay empty in every case, and the
        // status is 1 exactly when a warning is expected.
        EXPECT_EQ(result.status, c.out.empty() ? 0 : 1);
        EXPECT_EQ(messages(result), c.out);
        EXPECT_EQ(result.err, "");
    }
}

// convert writes what it can, lists what the new file lacks and says so in its exit status.
TEST(CorvaneCommand, ConvertListsWhatItDoesNotCarryOver) {
    const struct {
        const char* file;
        int status;
        const char* err; // null: nothing listed
    } cases[] = {
        {"preset-gap.crvp", 1, "corvane: not carried over: section Preset.3\n"},
        {"translator-gap.crvp", 1,
         "corvane: not carried over: Preset.0: Name5\ncorvane: not carried over: Preset.0: "
         "Incoming5\n"},
        {"unknown-keys.crvp", 1,
         "corvane: not carried over: Project: Colour\ncorvane: not carried over: Preset.0: "
         "Name\ncorvane: not carried over: Preset.0: name0\n"},
        {"translator-save-skips.crvp", 1,
         "corvane: not carried over: translator # 0: out only of preset 'A' (no incoming action of "
         "a known type, no rules and no unparsed options: save leaves it out)\n"},
        // Kept as read, though not loaded: check names it, the new file still has it.
        {"preset-lower-case.crvp", 0, nullptr},
        {"good.crvp", 0, nullptr},
    };
    // One output path serves every case. It is removed first, so the exists check proves that this
    // convert wrote it, even when the status is 1.
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("corvane-drops-" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(out);
        const Result result = run("convert " + fixture(c.file) + " '" + out.string() + "'");
        // The status is 1 exactly for the cases that list something, while the output file is
        // written either way.
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(std::filesystem::exists(out));
        // Only the listing from its first line on is compared, so any other text convert writes to
        // standard error before it does not matter.
        const size_t listed = result.err.find("corvane: not carried over: ");
        if (c.err)
            EXPECT_EQ(listed == std::string::npos ? "" : result.err.substr(listed), c.err);
        else
            EXPECT_EQ(listed, std::string::npos) << result.err;
    }
    // The last case, good.crvp, left this file behind.
    EXPECT_NE(readFile(out).find("[Preset.0]"), std::string::npos);
    std::filesystem::remove(out);
}

// A NUL byte would cut a value short ("MID190" matches every Note On) or a header (every preset
// lost without a word), and a line without "=" is read by nobody: each such line is named.
TEST(CorvaneCommand, CheckNamesLinesItCannotLoad) {
    // When the header is lost, Preset.0 goes with it, so Preset.1 is then reported as lying beyond
    // the first missing section.
    const struct {
        const char* file;
        const char* out;
    } cases[] = {
        {"nul-value.crvp", "WARNING: Project file line 7 holds a NUL byte and was not loaded.\n"},
        {"nul-header.crvp", "WARNING: Project file line 3 holds a NUL byte; it and the section it "
                            "opens were not loaded.\n"
                            "WARNING: Section Preset.1 was not loaded: presets end at the first "
                            "missing section, Preset.0.\n"},
        {"no-equals.crvp", "WARNING: Project file line 4 has no \"=\" and was not loaded: second "
                           "line.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Result result = run("check " + fixture(c.file));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(messages(result), c.out);
    }
    // The cut pattern never reaches the engine.
    EXPECT_EQ(run("export " + fixture("nul-value.crvp")).out.find("Incoming: MIDI 90\n"),
              std::string::npos);
}

// A stored channel of 2147483647 is kept and named when loaded, and described without overflow.
TEST(CorvaneCommand, StoredNumbersOutOfRangeAreNamedAndDescribed) {
    const Result check = run("check " + fixture("channel-overflow.crvp"));
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(messages(check),
              "WARNING: Error while loading preset 'Main', Translator '# 0: wide':\r\n"
              "    Channel 2147483647 is out of range (0 to 15).\n");
    const Result exported = run("export " + fixture("channel-overflow.crvp"));
    EXPECT_EQ(exported.status, 0);
    // The channel is described as one higher than stored: 2147483647 plus one is 2147483648, which
    // an int cannot hold, so the description is built without overflow.
    EXPECT_NE(exported.out.find("Incoming: Note On on ch. 2147483648 with note:60"),
              std::string::npos)
        << exported.out;
}

// A description longer than a stored text field can say, in the element form that has no length
// digits: the load names it and cuts it, never inside a character, and the translator stays.
TEST(CorvaneCommand, ATextTooLongToStoreIsNamedOnLoad) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("corvane-long-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // 35000 two-byte characters make 70000 bytes. The limit is 65535, the most four hex digits can
    // hold, but cutting there would split a character, so the load cuts to 65534 bytes, which is
    // 32767 whole characters.
    std::string umlauts;
    for (int i = 0; i < 35000; ++i)
        umlauts += "\xC3\xA4";
    std::ofstream(dir / "long.crvp") << "[Project]\nVersion=2\n[Preset.0]\nName=Main\nActive=1\n"
                                        "Name0=long\nIncoming0=MID3<Incoming Action=\"MIDI\">"
                                        "<Description>"
                                     << umlauts
                                     << "</Description><Raw>903C40</Raw></Incoming>\n"
                                        "Outgoing0=MID1B03C40\nOptions0=Actv01Stop00OutO00\n";
    const Result check = run("check '" + (dir / "long.crvp").string() + "'");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(messages(check),
              "WARNING: Error while loading preset 'Main', Translator '# 0: long':\r\n"
              "    The description is too long: 70000 bytes, at most 65535 can be "
              "stored; cut to 65534.\n");
    const std::string out = (dir / "out.crvp").string();
    EXPECT_EQ(run("convert '" + (dir / "long.crvp").string() + "' '" + out + "'").status, 0);
    // convert writes the cut text in the length-prefixed form, where FFFE is the 65534 bytes kept.
    EXPECT_NE(readFile(out).find("Incoming0=MID1MIDDFFFE" + umlauts.substr(0, 0xFFFE) + "903C40\n"),
              std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(CorvaneCommand, ExportPrintsTheProjectText) {
    const Result result = run("export " + fixture("good.crvp"));
    EXPECT_EQ(result.status, 0);
    // The whole export must equal a stored text fixture, byte for byte.
    EXPECT_EQ(result.out, readFile(kFixtures / "good.export.txt"));
}

// Keystroke and mouse actions, incoming ones too: described by export, silent in check, and
// written back by convert exactly as they were stored.
TEST(CorvaneCommand, KeyAndMouseActionsAreExportedCheckedAndConverted) {
    const std::string project = fixture("translate/keys-and-mouse.crvp");
    const Result exported = run("export " + project);
    EXPECT_EQ(exported.status, 0);
    // Outgoing and incoming key and mouse actions alike must be described.
    for (const char* line :
         {"Outgoing: Physical Keys: Ctrl(A)\n", "Outgoing: Key down: A [repeat active]\n",
          "Outgoing: Text: H i\n", "Outgoing: Mouse move to X=100 Y=150\n",
          "Outgoing: mouse wheel 10 (forward)\n", "Incoming: Physical Keys: Ctrl(A)\n",
          "Incoming: Physical Keys: A\n"})
        EXPECT_NE(exported.out.find(line), std::string::npos) << line;
    // Check must exit 0 and print no ERROR on either stream.
    const Result checked = run("check " + project);
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.out.find("ERROR"), std::string::npos) << checked.out;
    EXPECT_EQ(checked.err.find("ERROR"), std::string::npos) << checked.err;

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("corvane-keys-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "out.crvp").string();
    ASSERT_EQ(run("convert " + project + " '" + out + "'").status, 0);
    const std::string written = readFile(out);
    const std::string original = readFile(kFixtures / "translate/keys-and-mouse.crvp");
    for (const char* key : {"Outgoing0=", "Outgoing1=", "Outgoing2=", "Outgoing3=", "Outgoing4=",
                            "Incoming5=", "Incoming6="}) {
        const size_t at = original.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        // The line taken includes its newline, so the written file must hold the whole line, not
        // merely one that starts the same way.
        const std::string line = original.substr(at, original.find('\n', at) - at + 1);
        EXPECT_NE(written.find(line), std::string::npos) << line;
    }
    std::filesystem::remove_all(dir);
}

TEST(CorvaneCommand, SerialTranslatorsAreCheckedExportedAndWrittenBack) {
    const Result check = run("check " + fixture("serial.crvp"));
    EXPECT_EQ(check.status, 0);
    // A serial translator draws no warning from check.
    EXPECT_EQ(messages(check), "");
    // Export describes the serial pattern with its variable %oo% left as written.
    EXPECT_NE(run("export " + fixture("serial.crvp")).out.find("Serial: F0 %oo% F7 from Board"),
              std::string::npos);
    const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                      ("corvane-serial-" + std::to_string(::getpid()) + ".crvp");
    EXPECT_EQ(run("convert " + fixture("serial.crvp") + " '" + out.string() + "'").status, 0);
    // The converted file must be byte-identical to the fixture it came from.
    EXPECT_EQ(readFile(out), readFile(kFixtures / "serial.crvp"));
    std::filesystem::remove(out);
}

TEST(CorvaneCommand, ConvertWritesTheProjectAgainAndKeepsWhatItCannotReplace) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("corvane-convert-" + std::to_string(::getpid()));
    // taken.crvp is made a folder, so a later convert aims at a directory.
    std::filesystem::create_directories(dir / "taken.crvp");
    const std::filesystem::path out = dir / "out.crvp";
    EXPECT_EQ(run("convert " + fixture("good.crvp") + " '" + out.string() + "'").status, 0);
    const std::filesystem::path again = dir / "again.crvp";
    // Converting the converted file again must give the same bytes: the written form does not
    // change on a second pass.
    EXPECT_EQ(run("convert '" + out.string() + "' '" + again.string() + "'").status, 0);
    EXPECT_EQ(readFile(again), readFile(out));
    // The timer Beat is written out in its stored form.
    EXPECT_NE(readFile(out).find("Outgoing1=Tim0TimS0004Beat4:0:250"), std::string::npos);

    const Result refused =
        run("convert " + fixture("good.crvp") + " '" + (dir / "taken.crvp").string() + "'");
    EXPECT_EQ(refused.status, 1);
    // The refusal names the directory; afterwards the folder must still be there, not replaced by
    // a file.
    EXPECT_NE(refused.err.find("inifile: cannot save, the name is a directory: " +
                               (dir / "taken.crvp").string()),
              std::string::npos)
        << refused.err;
    // A second, general line follows the specific reason.
    EXPECT_NE(refused.err.find("Error saving project to file."), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.crvp"));
    std::filesystem::remove_all(dir);
}

TEST(CorvaneCommand, BadProjectFilesFailWithAClearMessage) {
    // There is a space before the newline in this message, and the text must match to the byte.
    const auto notCompatible = [](const std::string& reason) {
        return "This project file is not compatible with this version of Corvane: " + reason +
               ". \nPlease try to get an updated project file.\n";
    };
    // Files in another format get a different message, one that asks to update the program rather
    // than the file.
    const std::string incompatible = "This project file is incompatible with this version of "
                                     "Corvane.\nPlease update Corvane in order use this project "
                                     "file.\n";
    const struct {
        std::string path;
        std::string message; // after "corvane: "
    } cases[] = {
        {"/nonexistent/p.crvp", "Error reading file: /nonexistent/p.crvp\n"},
        {kFixtures.string(), "Error reading file: " + kFixtures.string() + "\n"},
        {(kFixtures / "empty.crvp").string(), notCompatible("the file is empty")},
        {(kFixtures / "binary.crvp").string(), notCompatible("it is not a project file")},
        {(kFixtures / "noversion.crvp").string(), notCompatible("it has no \"Project\" section")},
        {(kFixtures / "truncated.crvp").string(),
         notCompatible("its \"Project\" section has no \"Version\"")},
        {(kFixtures / "version-hex.crvp").string(),
         notCompatible("its \"Version\", \"0x2\", is not a version number")},
        {(kFixtures / "project.xml.crvp").string(), incompatible},
        {(kFixtures / "project.json.crvp").string(), incompatible},
    };
    // A folder given as the project fails as a read error, just like a missing file.
    for (const auto& c : cases) {
        // Both commands open a project in the same way, so every case is run through both; on
        // failure nothing goes to standard output.
        for (const char* command : {"check", "export"}) {
            SCOPED_TRACE(std::string(command) + " " + c.path);
            const Result result = run(std::string(command) + " '" + c.path + "'");
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "corvane: " + c.message);
        }
    }
}

// A message names what went wrong where the user can act on it: the system's reason for a
// failed save, the fault and position in unreadable XML; never a time or an object address.
TEST(CorvaneCommand, MessagesNameTheCauseAndNoInternals) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("corvane-messages-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // An empty regular file, so a path that runs through it as if it were a folder fails with "Not
    // a directory".
    std::ofstream(dir / "file") << "";
    // Each case must name the cause: the system's reason for /dev/full and for a path through a
    // regular file, and for unreadable XML the fault and its position within the value.
    const struct {
        std::string args;
        int status;
        std::string expected; // in standard output or standard error
    } cases[] = {
        {"check " + fixture("xml-unmatched.crvp"), 1,
         "WARNING: Error while loading preset 'Main', Translator '# 0: t':\r\n"
         "    The XML after MID3 cannot be read: unmatched tags, at position 62 of the value.\n"},
        {"convert " + fixture("good.crvp") + " /dev/full", 1,
         "corvane: /dev/full: ERROR: inifile: cannot write to: /dev/full (No space left on "
         "device)\ncorvane: /dev/full: ERROR: Error saving project to file.\n"},
        {"convert " + fixture("good.crvp") + " '" + (dir / "file" / "p.crvp").string() + "'", 1,
         ".crvp (Not a directory)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result result = run(c.args);
        EXPECT_EQ(result.status, c.status);
        const std::string printed = result.out + result.err;
        EXPECT_NE(printed.find(c.expected), std::string::npos) << printed;
        // An address would show as 0x followed by hex digits, so no message may contain 0x.
        EXPECT_EQ(printed.find("0x"), std::string::npos) << printed;
    }
    std::filesystem::remove_all(dir);
}

TEST(CorvaneCommand, RunFailsOnAProjectItCannotOpen) {
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"/nonexistent/p.crvp", "ERROR: Project file does not exist: \n/nonexistent/p.crvp\n"},
        {(kFixtures / "project.xml.crvp").string(),
         "ERROR: This project file is incompatible with this version of Corvane.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Result result = run("run '" + c.path + "' --midi alsa --log none");
        EXPECT_EQ(result.status, 1);
        // run reports on standard output, and it prints its exit line even when it fails.
        EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("Vorn Corvane exit.\n"), std::string::npos) << result.out;
    }
}

TEST(CorvaneCommand, UsageAndHelp) {
    const struct {
        const char* args;
        int status;
        bool helpOnStdout;
    } cases[] = {
        {"--help", 0, true},
        {"check --help", 0, true},
        {"export -HELP", 0, true},
        {"convert --help", 0, true},
        {"check", 2, false},
        {"export a b", 2, false},
        {"convert a", 2, false},
        {"check --frob a", 2, false},
        {"frob", 2, false},
        {"run --help", 0, true},
        {"run p --midi frob", 2, false},
        {"run p --log frob", 2, false},
        {"", 2, false},
    };
    // A single dash and capitals are accepted for help, as export -HELP shows, and run --help
    // works as it does for the other commands.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result result = run(c.args);
        EXPECT_EQ(result.status, c.status);
        // Help is printed at the start of standard output only when it is asked for, with status
        // 0; every usage error exits with 2.
        EXPECT_EQ(result.out.find("Usage: corvane") == 0, c.helpOnStdout);
    }
}

// A word the engine's command line does not know would only be logged while the run goes on
// without what was meant.
TEST(CorvaneCommand, RunRefusesParametersTheEngineDoesNotKnow) {
    const struct {
        const char* args;
        const char* named;
    } cases[] = {
        {"run p.crvp -bogus", "-bogus"},
        {"run p.crvp --verbose --settingz s.crvs", "--settingz"},
        {"run p.crvp --vmidi 2 /x", "/x"},
        {"run p.crvp --midiin Keys extra", "extra"},
    };
    // The word named is the first one the engine does not know. --verbose is known and --settingz
    // is not; in the last two cases, 2 and Keys are taken as option values, so the word after each
    // is the one left over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result result = run(c.args);
        // Status 2 is the usage-error status, the same as in the usage cases above.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string("corvane: unknown parameter '") + c.named +
                                  "' for run; see 'corvane run --help'\n");
    }
}

// A project named relative to the folder run started in is remembered from the root, so a run
// from another folder without a project finds it again.
TEST(CorvaneCommand, TheSettingsRememberTheProjectFromTheRoot) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("corvane-rel-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "songs");
    // A project that exists but does not load: the run ends at once, and saves the settings.
    std::filesystem::copy_file(kFixtures / "project.xml.crvp", dir / "songs" / "rel.crvp");
    const std::string settings = (dir / "s.crvs").string();
    const std::filesystem::path before = std::filesystem::current_path();
    // The relative name is given from songs. The second run starts from dir with no project, so it
    // can only find the file through the settings.
    std::filesystem::current_path(dir / "songs");
    const Result first = run("run rel.crvp --settings '" + settings + "' --midi alsa --log none");
    std::filesystem::current_path(dir);
    const Result again = run("run --settings '" + settings + "' --midi alsa --log none");
    // Put back at once, so that later tests run from the usual folder.
    std::filesystem::current_path(before);

    EXPECT_EQ(first.status, 1);
    // The settings must hold the path from the root, built from dir, rather than just rel.crvp.
    EXPECT_NE(
        readFile(settings).find("CurrentProject=" + (dir / "songs" / "rel.crvp").string() + "\n"),
        std::string::npos)
        << readFile(settings);
    EXPECT_EQ(again.status, 1);
    // The second run opened the remembered project and failed on its content, not on finding it.
    EXPECT_NE(again.out.find("This project file is incompatible"), std::string::npos) << again.out;
    std::filesystem::remove_all(dir);
}

// `run` hands the project and every further word, in order, to the engine's command line; without
// a project it opens the one the settings name. Projects that do not exist end the run at once.
TEST(CorvaneCommand, RunHandsItsParametersToTheEngine) {
    const std::filesystem::path home = ConfigHome::path();
    std::filesystem::create_directories(home / "corvane");
    const std::string gone = (home / "gone.crvp").string();
    const std::string other = (home / "other.crvs").string();
    // A settings file in the default place under the config home, naming a project that does not
    // exist.
    std::ofstream(home / "corvane" / "corvane.crvs")
        << "[Current]\nFirstTime=1\nCurrentProject=" << gone << "\n";
    // A second settings file, which is used only when --settings names it.
    std::ofstream(other) << "[Current]\nFirstTime=1\nCurrentProject=/nowhere/else.crvp\n";
    // The cases show where the project comes from: the command line, then the default settings,
    // then a file given with --settings. A device named as the settings file is written in place
    // and its write error reported.
    const struct {
        std::string args;
        std::vector<std::string> printed;
    } cases[] = {
        {"run /nowhere/song.crvp --midi alsa --VERBOSE",
         {"ERROR: Project file does not exist: \n/nowhere/song.crvp"}},
        {"run --midi alsa", {"ERROR: Project file does not exist: \n" + gone}},
        {"run --settings '" + other + "' --midi alsa",
         {"Using settings file from command line: " + other,
          "ERROR: Project file does not exist: \n/nowhere/else.crvp"}},
        {"run --vmidi 12 --midi alsa", {"Requested number of virtual MIDI ports 12 out of range."}},
        // A device is written in place, never read: /dev/full would be read forever.
        {"run /nowhere/song.crvp --midi alsa --settings /dev/full",
         {"ERROR: inifile: cannot write to: /dev/full (No space left on device)"}},
    };
    // Every case ends with status 1, and each expected line must appear somewhere in standard
    // output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result result = run(c.args);
        EXPECT_EQ(result.status, 1);
        for (const std::string& line : c.printed)
            EXPECT_NE(result.out.find(line), std::string::npos) << line << " in:\n" << result.out;
    }

    // Each run saved the settings with their backups on the way out: take them all away.
    std::filesystem::remove_all(home / "corvane");
    // With the settings gone, no project is known, and the run says so on standard error.
    const Result none = run("run --midi alsa");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("corvane: no project given, and the settings name none"),
              std::string::npos)
        << none.err;
}

} // namespace
