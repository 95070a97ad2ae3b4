// Choosing the system MIDI backend, and the port listing a command prints.

#include "platform/linux/SystemMidiChoice.h"
#include "JackPeers.h"
#include "platform/linux/AlsaSequencerMidiSystem.h"
#include "platform/linux/JackMidiSystem.h"

#include <gtest/gtest.h>

namespace {

using Platform::SystemMidiChoice;

// Only the exact lowercase names parse; the failing rows (upper case, empty, trailing space)
// expect kAuto, the value each iteration starts with.
TEST(SystemMidiChoiceTest, ParsesOnlyTheThreeNames) {
    const struct {
        const char* text;
        bool ok;
        SystemMidiChoice choice;
    } rows[] = {
        {"auto", true, SystemMidiChoice::kAuto}, {"jack", true, SystemMidiChoice::kJack},
        {"alsa", true, SystemMidiChoice::kAlsa}, {"JACK", false, SystemMidiChoice::kAuto},
        {"", false, SystemMidiChoice::kAuto},    {"jack ", false, SystemMidiChoice::kAuto},
    };
    for (const auto& row : rows) {
        SystemMidiChoice choice = SystemMidiChoice::kAuto;
        EXPECT_EQ(Platform::parseSystemMidiChoice(row.text, choice), row.ok) << row.text;
        EXPECT_EQ(choice, row.choice) << row.text;
    }
}

// Needs the sequencer absent, so it skips where it answers.
TEST(SystemMidiChoiceTest, WithoutASequencerAlsaGivesNoSystemAndSaysWhy) {
    if (Platform::AlsaSequencerMidiSystem::sequencerAnswers())
        GTEST_SKIP() << "skipped: the ALSA sequencer is present here";
    std::string line;
    EXPECT_EQ(Platform::createSystemMidi(SystemMidiChoice::kAlsa, "Chooser", line), nullptr);
    EXPECT_EQ(line, "No system MIDI ports: the ALSA sequencer does not answer.");
}

// With a private server running, auto picks JACK and the line names the client.
TEST(SystemMidiChoiceTest, AutoTakesJackWhenAServerAnswers) {
    JackPeers::Server server;
    ASSERT_TRUE(server.start()) << "cannot start a private JACK server";
    std::string line;
    std::unique_ptr<Platform::MidiSystem> system =
        Platform::createSystemMidi(SystemMidiChoice::kAuto, "Chooser", line);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->backendName(), "jack");
    EXPECT_EQ(line, "System MIDI: JACK, client \"Chooser\".");
}

// Points JACK_DEFAULT_SERVER at a per-process name that no server uses, so every JACK connection
// attempt fails.
TEST(SystemMidiChoiceTest, WithoutAJackServerAutoFallsBackAndJackWaits) {
    const std::string nobody = "corvane-test-" + std::to_string(getpid()) + "-nobody";
    setenv("JACK_DEFAULT_SERVER", nobody.c_str(), 1);
    std::string line;
    std::unique_ptr<Platform::MidiSystem> waiting =
        Platform::createSystemMidi(SystemMidiChoice::kJack, "Chooser", line);
    ASSERT_NE(waiting, nullptr);
    // The cast relies on kJack returning a JackMidiSystem; it comes back unconnected, with no
    // ports, and the line says it waits.
    EXPECT_FALSE(static_cast<Platform::JackMidiSystem&>(*waiting).isConnected());
    EXPECT_EQ(line, "System MIDI: no JACK server answers (cannot connect to the server, overall "
                    "failure); waiting for one.");
    EXPECT_TRUE(waiting->ports(true).empty());

    // Auto would fall back to a present sequencer, so a null result is only checked where none
    // answers.
    if (Platform::AlsaSequencerMidiSystem::sequencerAnswers())
        GTEST_SKIP() << "skipped: the ALSA sequencer is present here, so auto takes it";
    EXPECT_EQ(Platform::createSystemMidi(SystemMidiChoice::kAuto, "Chooser", line), nullptr);
    EXPECT_EQ(line, "No system MIDI ports: neither a JACK server nor the ALSA sequencer answers.");
}

} // namespace
