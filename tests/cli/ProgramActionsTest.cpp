// Projects with execute-file, desktop script and tablet actions through the commands that load,
// describe, translate and save them.
#include "CorvaneProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using namespace CorvaneProgram;

// Every translator line of the fixture comes back unchanged, the tablet incoming translator too,
// and a second save writes the same bytes as the first.
TEST(ProgramActions, ConvertKeepsEveryStoredActionByteForByte) {
    // Naming the directory after the process id keeps runs going at the same time from sharing
    // output files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("corvane-programs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path out = dir / "out.crvp";
    const std::filesystem::path again = dir / "again.crvp";
    // The fixture is converted once, and that result is converted again; matching bytes show that
    // a project already through one load and save comes back unchanged.
    ASSERT_EQ(run("convert " + fixture("programs.crvp") + " '" + out.string() + "'").status, 0);
    ASSERT_EQ(run("convert '" + out.string() + "' '" + again.string() + "'").status, 0);
    EXPECT_EQ(readFile(again), readFile(out));

    const std::string written = readFile(out);
    std::istringstream source(readFile(kFixtures / "programs.crvp"));
    int translatorLines = 0;
    // Only lines that begin with Incoming, Outgoing or Name are checked, since rfind(prefix, 0) ==
    // 0 is a prefix test. Each is searched for with its newline, so the match has to end a line in
    // the written file.
    for (std::string line; std::getline(source, line);) {
        if (line.rfind("Incoming", 0) != 0 && line.rfind("Outgoing", 0) != 0 &&
            line.rfind("Name", 0) != 0)
            continue;
        ++translatorLines;
        EXPECT_NE(written.find(line + "\n"), std::string::npos) << line;
    }
    // The count ties the test to the fixture: an empty or unreadable fixture would otherwise pass
    // with nothing compared.
    EXPECT_EQ(translatorLines, 13);
    std::filesystem::remove_all(dir);
}

TEST(ProgramActions, ExportDescribesThemAndTranslateStartsNothing) {
    // Tablet actions are described as "Unknown Action: TAB:" followed by their stored text, while
    // execute-file and script actions get readable descriptions.
    const Result exported = run("export " + fixture("programs.crvp"));
    EXPECT_EQ(exported.status, 0);
    for (const char* line :
         {"Incoming: Unknown Action: TAB:<Incoming Action=\"Tablet\"><Type num=\"2\"/>"
          "<ButtonIndex num=\"1\"/></Incoming>\n",
          "Outgoing: Start/show scripts/my tool.sh\n", "Outgoing: AppleScript: go(pp,ga)\n",
          "Outgoing: Start/show next.crvp\n"})
        EXPECT_NE(exported.out.find(line), std::string::npos) << line << exported.out;

    // Only the tablet actions are unknown to the loader; the others load as themselves.
    const Result checked = run("check " + fixture("programs.crvp"));
    EXPECT_EQ(checked.out.find("ExF1"), std::string::npos) << checked.out;
    EXPECT_EQ(checked.out.find("ApSc"), std::string::npos) << checked.out;

    // Each translate line gives a time and an action. Actions are only listed, so the Start/show
    // of next.crvp must not load that project.
    const Result translated =
        run("translate " + fixture("programs.crvp") + " " + fixture("translate/notes.mid"));
    EXPECT_EQ(translated.status, 0) << translated.err;
    EXPECT_EQ(translated.out,
              "0 ACTION AppleScript: go(pp,ga)\n"
              "0 ACTION Start/show next.crvp\n"
              "250 ACTION Unknown Action: TAB:<Outgoing Action=\"Tablet\">"
              "<Type num=\"6\"/><ButtonIndex num=\"2\"/><Text>Hi</Text></Outgoing>\n");
    EXPECT_EQ(translated.err.find("Loaded Project file: next.crvp"), std::string::npos);
}

// An execute-file action that can never start anything loads, and check names it.
TEST(ProgramActions, CheckNamesExecuteFileActionsThatNeverRun) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("corvane-lint-" + std::to_string(::getpid()));
    // Before each execute-file field, four digits give its length: 0006 for run.sh, 0007 for "-n
    // %ab%" and 0005 for "-n %%". Translator 0 has zeros for both lengths.
    std::ofstream(file) << "[Project]\nVersion=2\n[Preset.0]\nName=Main\nActive=1\n"
                           "Name0=empty\nIncoming0=MID1903C40\nOutgoing0=ExF100000000\n"
                           "Name1=bad variable\nIncoming1=MID1903D40\n"
                           "Outgoing1=ExF10006run.sh0007-n %ab%\n"
                           "Name2=fine\nIncoming2=MID1903E40\nOutgoing2=ExF10006run.sh0005-n %%\n";
    const Result checked = run("check '" + file.string() + "'");
    std::filesystem::remove(file);
    // Warnings make check exit with 1. Only translators 0 and 1 are named, so "%%" passes while
    // "%ab%" is reported as not a variable.
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(
        checked.out,
        "WARNING: Preset 'Main', Translator '# 0: empty': Outgoing execute-file action has no "
        "file name: it never starts anything.\n"
        "WARNING: Preset 'Main', Translator '# 1: bad variable': Outgoing execute-file action "
        "\"run.sh\": not a variable: 'ab'; it never starts anything.\n" +
            file.string() + ": 1 presets, 3 translators\n")
        << checked.out;
}

} // namespace
