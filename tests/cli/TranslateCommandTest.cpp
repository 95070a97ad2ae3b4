// `corvane translate` on the bundled projects: each fixture shows one behaviour of the engine on
// the virtual clock. The input, translate/notes.mid (format 1, a tempo track, 5 ms per tick):
//   0 ms 90 3C 40, 100 ms 80 3C 00, 250 ms 90 40 7F, 500 ms 80 40 00.
#include "CorvaneProgram.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace CorvaneProgram;

std::string translate(const std::string& project, const std::string& more = "") {
    return "translate " + fixture("translate/" + project) + " " + fixture("translate/notes.mid") +
           more;
}

TEST(TranslateCommand, PrintsWhatEachProjectMakesOfTheInput) {
    const struct {
        const char* project;
        const char* more;
        std::string expected;
    } cases[] = {
        {"note-to-cc.crvp", "", "0 B0 3C 40\n250 B0 40 7F\n"},
        // soft notes skipped, the others an octave up at half velocity
        {"rules.crvp", "", "250 90 4C 3F\n"},
        {"delay.crvp", "", "250 B0 3C 40\n500 B0 40 7F\n"},
        {"action.crvp", "", "100 ACTION Unknown Action: Zzzz press F5\n"},
        // keys and mouse are only described; the held key starts no repeat timer
        {"keys-and-mouse.crvp", "",
         "0 ACTION Physical Keys: Ctrl(A)\n100 ACTION Key down: A [repeat active]\n"
         "250 ACTION Text: H i\n500 ACTION Mouse move to X=100 Y=150\n"
         "500 ACTION mouse wheel 10 (forward)\n"},
        // nothing is written to a serial port
        {"serial.crvp", "", "100 ACTION Serial: 0x90 60 pp to Board\n"},
        // a description holding control characters stays on one line
        {"serial-text.crvp", "", "0 ACTION Serial: reset\\ngo\\r\\tx\\x1B to Board\n"},
        // four firings 250 ms apart, the first at once; the run ends when nothing is pending
        {"timer.crvp", "", "0 99 26 64\n250 99 26 64\n500 99 26 64\n750 99 26 64\n"},
        // an endless timer runs until --tail ms after the last input event (500 + 300)
        {"endless-timer.crvp", " --tail 300",
         "0 99 26 64\n250 99 26 64\n500 99 26 64\n750 99 26 64\n"},
        // C4 switches to preset B, whose translator answers the next note
        {"preset-switch.crvp", "", "250 B0 02 02\n"},
        // the first translator stops the walk for C4; the second takes every other note
        {"stop.crvp", "", "0 B0 01 40\n250 B0 02 7F\n"},
        // one block of several messages (running status inside) comes out one line each
        {"several.crvp", "", "0 B0 00 01\n0 B0 20 00\n0 C0 05\n0 F0 7E 7F 09 40 F7\n"},
        // what the translator swallows is translated, the rest goes along the route
        {"route.crvp", "", "0 B0 3C 40\n100 80 3C 00\n250 90 40 7F\n500 80 40 00\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        const Result first = run(translate(c.project, c.more));
        EXPECT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(first.out, c.expected);
        EXPECT_EQ(first.err.find("ERROR"), std::string::npos) << first.err;
        const Result second = run(translate(c.project, c.more));
        EXPECT_EQ(second.out, first.out);
    }
}

TEST(TranslateCommand, OutputFileHoldsTheSameMessagesAndReplacesNothingItCannotWrite) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("corvane-translate-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "taken.mid");
    const std::filesystem::path out = dir / "out.mid";
    const Result written = run(translate("note-to-cc.crvp", " -o '" + out.string() + "'"));
    ASSERT_EQ(written.status, 0) << written.err;
    // The written file read back through a project that forwards everything it is given.
    const Result back =
        run("translate " + fixture("translate/route.crvp") + " '" + out.string() + "'");
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, written.out);

    const Result refused =
        run(translate("note-to-cc.crvp", " -o '" + (dir / "taken.mid").string() + "'"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(
        refused.err.find("corvane: cannot write MIDI file '" + (dir / "taken.mid").string() + "'"),
        std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.mid"));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 2) << "a temporary file was left behind";
    std::filesystem::remove_all(dir);
}

TEST(TranslateCommand, BadInputFailsWithAClearMessage) {
    const std::string dir = (kFixtures / "translate").string();
    const struct {
        std::string args;
        int status;
        std::string err; // what standard error says
    } cases[] = {
        {"translate " + fixture("translate/note-to-cc.crvp") + " '/nonexistent/in.mid'", 1,
         "corvane: cannot read MIDI file '/nonexistent/in.mid': no such file\n"},
        {"translate " + fixture("translate/note-to-cc.crvp") + " '" + dir + "'", 1,
         "corvane: cannot read MIDI file '" + dir + "': it is a directory\n"},
        {"translate " + fixture("translate/note-to-cc.crvp") + " " +
             fixture("translate/cut-short.mid"),
         1, "corvane: " + dir + "/cut-short.mid: chunk 1 claims 20 bytes, 8 left in the file\n"},
        {"translate " + fixture("translate/note-to-cc.crvp") + " " +
             fixture("translate/lying-length.mid"),
         1,
         "corvane: " + dir +
             "/lying-length.mid: chunk 1 claims 2147483647 bytes, 48 left in the file\n"},
        {"translate " + fixture("translate/note-to-cc.crvp") + " " +
             fixture("translate/cut-message.mid"),
         1,
         "corvane: " + dir +
             "/cut-message.mid: track 1: truncated channel message at byte 7 of the track\n"},
        {"translate " + fixture("translate/note-to-cc.crvp") + " " +
             fixture("translate/unterminated-sysex.mid"),
         1,
         "corvane: " + dir +
             "/unterminated-sysex.mid: track 1: unterminated system exclusive at byte 5 of the "
             "track\n"},
        {"translate " + fixture("translate/note-to-cc.crvp") + " " +
             fixture("translate/tempo-zero.mid"),
         1,
         "corvane: " + dir +
             "/tempo-zero.mid: track 1: tempo of 0 microseconds per quarter note at byte 1 of the "
             "track\n"},
        // a one-shot timer that restarts itself without delay never lets the clock move on
        {translate("self-triggering.crvp"), 1,
         "corvane: the project keeps triggering itself at 0 ms\n"},
        {"translate '/nonexistent/p.crvp' " + fixture("translate/notes.mid"), 1,
         "ERROR: Project file does not exist: \n/nonexistent/p.crvp\n"},
        {"translate " + fixture("empty.crvp") + " " + fixture("translate/notes.mid"), 1,
         "ERROR: This project file is not compatible with this version of Corvane: the file is "
         "empty."},
        {"translate " + fixture("translate/note-to-cc.crvp"), 2, "Usage: corvane translate"},
        {translate("note-to-cc.crvp", " --tail soon"), 2,
         "corvane: --tail needs milliseconds, not 'soon'\n"},
        {translate("note-to-cc.crvp", " -o"), 2, "corvane: -o needs a value\n"},
        {translate("note-to-cc.crvp", " --loud"), 2, "corvane: unknown option '--loud'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result result = run(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
    const Result help = run("translate --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: corvane translate PROJECT INPUT.mid", 0), 0u);
}

} // namespace
