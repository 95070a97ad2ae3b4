/*
 * Checks takeCommandLineParameters, which removes from a word list the parameters that a pass
 * handles, together with their arguments, and leaves every other word in place. The cases show
 * that names match regardless of case and with one or two leading dashes. They also show that
 * verbose, debug and silent are taken only in the output pass. A missing or unusable argument
 * yields an error text instead of dropping the parameter. take() renders the taken parameters and
 * the remaining words as one string, so each case is a single comparison.
 */
#include "project/CommandLineParameters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tr::CommandLinePass;
using Vorn::VString;
using Vorn::VStringList;

// The taken parameters as "written(arg,arg)" or "written(...)!error", joined by " | ", then
// " || " and the words left.
std::string take(const char* line, CommandLinePass pass) {
    VStringList words;
    std::string text(line);
    // Splits on single spaces. The loop runs until start passes the end so the last word is kept,
    // and the end > start test drops the empty pieces that doubled spaces leave; "a  b" gives just
    // "a" and "b".
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            words.add(VString(std::string_view(text).substr(start, end - start)));
        start = end + 1;
    }
    std::string result;
    // The call edits words in place, so the loop after it prints only what was left behind.
    for (const auto& parameter : Tr::takeCommandLineParameters(words, pass)) {
        if (!result.empty())
            result += " | ";
        result += std::string(parameter.written.view()) + "(";
        for (size_t i = 0; i < parameter.arguments.size(); ++i)
            result += (i ? "," : "") + std::string(parameter.arguments[i].view());
        result += ")";
        if (!parameter.error.isEmpty())
            result += "!" + std::string(parameter.error.view());
    }
    // " ||" is always appended, so a case where everything is taken ends in " ||" and one where
    // nothing is taken begins with it.
    result += " ||";
    for (const VString& word : words)
        result += " " + std::string(word.view());
    return result;
}

TEST(CommandLineParametersTest, TakesEachPassesParametersWithTheirArgumentsOrTheirError) {
    const CommandLinePass output = CommandLinePass::kOutput;
    const CommandLinePass other = CommandLinePass::kOther;
    // Points the cases pin down: "-midiOut" takes one argument, so "2" stays. "-vmidi x7" keeps
    // the non-number as its argument next to the error. "-assignInAlias In -noop" swallows "-noop"
    // as its second argument. "-delRouteIndex" accepts "-1". "<A" is refused as an alias.
    // "/PROJECT", "-bogus", a bare dash and three dashes are never taken.
    const struct {
        const char* line;
        CommandLinePass pass;
        const char* taken;
    } cases[] = {
        {"corvane -verbose --DEBUG -project /p.crvp -Silent", output,
         "-verbose() | --DEBUG() | -Silent() || corvane -project /p.crvp"},
        {"corvane -verbose --PROJECT /p.crvp stray", other,
         "--PROJECT(/p.crvp) || corvane -verbose stray"},
        {"/PROJECT /p.crvp -bogus", other, " || /PROJECT /p.crvp -bogus"},
        {"-settings", other, "-settings()!Parameter -settings requires a filename argument. ||"},
        {"-midiin", other, "-midiin()!Parameter -midiin requires a MIDI device argument. ||"},
        {"-midiOut Synth 2 -close", other, "-midiOut(Synth) | -close() || 2"},
        {"-vmidi", other, "-vmidi()!Parameter -vmidi requires a number argument. ||"},
        {"-vmidi x7 -noshow", other,
         "-vmidi(x7)!Parameter -vmidi requires a number argument. | -noshow() ||"},
        {"-vmidiatleast 10", other, "-vmidiatleast(10) ||"},
        {"-assignInAlias", other,
         "-assignInAlias()!Parameter -assignInAlias requires an alias argument. ||"},
        {"-assignOutAlias Out", other,
         "-assignOutAlias(Out)!Parameter -assignOutAlias requires a device argument. ||"},
        {"-assignInAlias In -noop -noop", other, "-assignInAlias(In,-noop) | -noop() ||"},
        {"-addRoute <A", other, "-addRoute(<A)!Parameter -addRoute requires an alias argument. ||"},
        {"-delRouteIndex -1 -enableRouteIndex", other,
         "-delRouteIndex(-1) | -enableRouteIndex()!Parameter -enableRouteIndex requires a number "
         "argument. ||"},
        {"-reloadmidi -REFRESHMIDI -rescanMIDI", other,
         "-reloadmidi() | -REFRESHMIDI() | -rescanMIDI() ||"},
        {"-deleteSerialPortDevice", other,
         "-deleteSerialPortDevice()!Parameter -deleteSerialPortDevice requires a device "
         "argument. ||"},
        {"- -- ---verbose verbose", output, " || - -- ---verbose verbose"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(take(c.line, c.pass), c.taken) << c.line;
}

TEST(CommandLineParametersTest, EveryNameAndSynonymIsRecognised) {
    using Id = Tr::CommandLineParameter::Id;
    const struct {
        const char* word;
        Id id;
    } cases[] = {
        {"-nosilent", Id::kNoSilent},
        {"-noverbose", Id::kNoVerbose},
        {"-timedebug", Id::kTimeDebug},
        {"-nodebug", Id::kNoDebug},
        {"-multiinstance", Id::kMultiInstance},
        {"-addproject", Id::kAddProject},
        {"-closeProject", Id::kCloseProject},
        {"-delOutAlias", Id::kDelOutAlias},
        {"-disableRoute", Id::kDisableRoute},
        {"-routeTest", Id::kRouteTest},
        {"-assignSerialPortAlias", Id::kAssignSerialAlias},
        {"-deleteSerialAlias", Id::kDelSerialAlias},
        {"-delSerialDevice", Id::kDelSerialDevice},
        {"-autostart", Id::kInstall},
        {"-noautostart", Id::kUninstall},
        {"-uninstall", Id::kUninstall},
        {"--install", Id::kInstall},
    };
    // Each name is followed by "a" and "b", which are not parameter names, so exactly one
    // parameter is taken whatever arguments it consumes.
    for (const auto& c : cases) {
        VStringList words;
        words.add(c.word);
        words.add("a");
        words.add("b");
        auto taken = Tr::takeCommandLineParameters(
            words, c.id <= Id::kNoDebug ? CommandLinePass::kOutput : CommandLinePass::kOther);
        ASSERT_EQ(taken.size(), 1u) << c.word;
        EXPECT_EQ(taken[0].id, c.id) << c.word;
    }
}

} // namespace
