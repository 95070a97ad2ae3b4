// `corvane learn` over a private JACK server: a Python peer sends a Note On, a Control Change, a
// pitch bend and a system exclusive; learn prints a translator block for each, and a project
// made of its output translates exactly those messages live.
#include "../JackPeers.h"

#include "../../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using TestSupport::waitUntil;

// Each path carries the process id, so test processes running at once never share files; pid 4321
// and "peer" give /tmp/corvane-learn-e2e-4321-peer.
std::string tempPath(const std::string& what) {
    return "/tmp/corvane-learn-e2e-" + std::to_string(getpid()) + "-" + what;
}

// Rereads the whole file on every call, so it can be polled while a child process is still writing
// it.
bool contains(const std::string& file, const std::string& text) {
    return JackPeers::readFile(file).find(text) != std::string::npos;
}

class CorvaneLearnTest : public ::testing::Test {
protected:
    // The server must be up before the peer can register its client, and XDG_CONFIG_HOME is set
    // before any corvane child starts, so their settings land in the test's own folder.
    void SetUp() override {
        ASSERT_TRUE(server.start()) << "cannot start a private JACK server";
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ASSERT_TRUE(
            peer.start({"/usr/bin/python3", "-c", JackPeers::kPeerScript, "keys"}, peerOut));
        // Nothing is said to the peer until it prints "ready", since earlier lines could be sent
        // before its ports exist.
        ASSERT_TRUE(waitUntil([&] { return contains(peerOut, "ready\n"); }));
    }
    // The peer is stopped before the server it is a client of.
    void TearDown() override {
        peer.stop();
        server.stop();
        for (const std::string& file : {project, peerOut, learnOut, runOut})
            std::remove(file.c_str());
        std::filesystem::remove_all(config);
    }

    JackPeers::Server server;
    const std::string config = tempPath("config");
    const std::string project = tempPath("project.crvp");
    const std::string peerOut = tempPath("peer");
    const std::string learnOut = tempPath("learn");
    const std::string runOut = tempPath("run");
    JackPeers::Process peer;
};

TEST_F(CorvaneLearnTest, PrintsAPatternPerMessageAndItsBlocksTranslateThem) {
    const std::vector<std::string> messages = {"90 3C 64", "B0 07 64", "E0 00 50",
                                               "F0 7E 7F 06 01 F7"};
    JackPeers::Process learn;
    // With --count 4, learn is expected to exit by itself once the fourth message arrives.
    ASSERT_TRUE(learn.start(
        {CORVANE_PROGRAM, "learn", "--port", "keys:out", "--count", "4", "--midi", "jack"},
        learnOut));
    // The messages are said only once learn is connected to keys:out; anything sent earlier would
    // reach no one.
    ASSERT_TRUE(JackPeers::waitConnected("keys:out")) << JackPeers::readFile(learnOut);
    for (const std::string& message : messages)
        peer.say(message);
    EXPECT_TRUE(learn.finish()) << "learn did not end after four messages";

    // The pitch bend E0 00 50 carries 0x50 << 7 = 0x2800, which is 0x800 above the centre 0x2000.
    // The system exclusive has no Simple form and is kept as raw bytes after MID1.
    const char* const patterns[] = {
        "Incoming0=MID3<Incoming Action=\"MIDI\"><Simple Type=\"NoteOn\"><Channel num=\"0\"/>"
        "<Value1 num=\"0x3C\"/><Value2 num=\"0x64\"/></Simple></Incoming>\n",
        "Incoming1=MID3<Incoming Action=\"MIDI\"><Simple Type=\"ControlChange\"><Channel "
        "num=\"0\"/><Value1 num=\"0x07\"/><Value2 num=\"0x64\"/></Simple></Incoming>\n",
        "Incoming2=MID3<Incoming Action=\"MIDI\"><Simple Type=\"PitchBend\"><Channel num=\"0\"/>"
        "<Value1 num=\"0x800\"/></Simple></Incoming>\n",
        "Incoming3=MID1F07E7F0601F7\n",
    };
    for (const char* pattern : patterns)
        EXPECT_TRUE(contains(learnOut, pattern)) << pattern << JackPeers::readFile(learnOut);
    EXPECT_TRUE(contains(learnOut, "; pattern: MID1F07E7F0601F7\n"));
    // Blocks are numbered 0 to 3, so a Name4 would mean a fifth block was printed.
    EXPECT_FALSE(contains(learnOut, "Name4=")) << JackPeers::readFile(learnOut);

    // The whole output pasted into a preset: every learned message comes back, a note that was
    // not learned does not.
    std::ofstream(project) << "[Project]\nVersion=2\nDefaultInPorts=MIDA00010008keys:out\n"
                              "DefaultOutPorts=MIDA0001000Akeys-in:in\n"
                              "[Preset.0]\nName=Learned\nActive=1\nPresetSwitchIgnore=0\n"
                           << JackPeers::readFile(learnOut);
    JackPeers::Process run;
    ASSERT_TRUE(run.start({CORVANE_PROGRAM, "run", project, "--midi", "jack"}, runOut));
    ASSERT_TRUE(JackPeers::waitConnected("keys-in:in")) << JackPeers::readFile(runOut);
    // The run's log must show the input opened before anything is sent, or the first messages
    // could pass untranslated.
    ASSERT_TRUE(waitUntil([&] { return contains(runOut, "Opened MIDI IN: keys:out"); }))
        << JackPeers::readFile(runOut);
    // This unlearned note goes first: it is the only way its echo could sit between "ready" and
    // the learned messages.
    peer.say("90 3D 64");
    std::string echoed = "ready\n";
    for (const std::string& message : messages) {
        peer.say(message);
        echoed += message + "\n";
    }
    // The peer's file starts with "ready\n", so finding this one string proves all four echoes
    // came back in order, with nothing else before or between them.
    EXPECT_TRUE(waitUntil([&] { return contains(peerOut, echoed); }))
        << JackPeers::readFile(peerOut);
    EXPECT_EQ(run.signalAndWait(SIGINT), 0);
    // Checked after the run has stopped, so a late echo of the unlearned note would still be
    // caught.
    EXPECT_FALSE(contains(peerOut, "90 3D 64")) << JackPeers::readFile(peerOut);
}

// Without --count learn listens on a port of its own until Ctrl-C; a count it cannot use is
// refused before any port is opened.
TEST_F(CorvaneLearnTest, InterruptEndsItAndABadCountIsRefused) {
    JackPeers::Process learn;
    ASSERT_TRUE(learn.start({CORVANE_PROGRAM, "learn", "--midi", "jack"}, learnOut));
    // With no --port given, learn is expected to register its own input, Corvane Learn:in.
    ASSERT_TRUE(waitUntil([] { return JackPeers::portListed("Corvane Learn:in"); }))
        << JackPeers::readFile(learnOut);
    EXPECT_EQ(learn.signalAndWait(SIGINT), 0) << JackPeers::readFile(learnOut);
    // Zero, negative, non-numeric, partly numeric and empty counts must each end with exit status
    // 2.
    for (const char* count : {"0", "-1", "two", "3x", ""})
        EXPECT_EQ(JackPeers::run({CORVANE_PROGRAM, "learn", "--count", count}), 2) << count;
    // A --count with no value after it is refused the same way.
    EXPECT_EQ(JackPeers::run({CORVANE_PROGRAM, "learn", "--count"}), 2);
}

} // namespace
