// `corvane run` live over a private JACK server: a Python peer plays into the project's input
// port and listens on its output port.
#include "../JackPeers.h"

#include "../../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using TestSupport::waitUntil;

std::string tempPath(const std::string& what) {
    return "/tmp/corvane-run-e2e-" + std::to_string(getpid()) + "-" + what;
}

bool contains(const std::string& file, const std::string& text) {
    return JackPeers::readFile(file).find(text) != std::string::npos;
}

// NoteOn 3C 40 from the peer's output becomes ControlChange 3C 40 to the peer's input.
constexpr const char* kProject = "[Project]\nVersion=2\n"
                                 "DefaultInPorts=MIDA00010008keys:out\n"
                                 "DefaultOutPorts=MIDA0001000Akeys-in:in\n"
                                 "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n"
                                 "Name0=note to cc\nIncoming0=MID1903C40\n"
                                 "Outgoing0=MID1B03C40\nOptions0=Actv01Stop00OutO00\n";

TEST(CorvaneRunTest, TranslatesLiveLogsAndStopsCleanlyOnInterrupt) {
    JackPeers::Server server;
    ASSERT_TRUE(server.start()) << "cannot start a private JACK server";
    // The program keeps its settings here, never in the user's folder.
    const std::string config = tempPath("config");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string project = tempPath("project.crvp");
    const std::string peerOut = tempPath("peer");
    const std::string runOut = tempPath("run");
    std::ofstream(project) << kProject;

    JackPeers::Process peer;
    ASSERT_TRUE(peer.start({"/usr/bin/python3", "-c", JackPeers::kPeerScript, "keys"}, peerOut));
    ASSERT_TRUE(waitUntil([&] { return contains(peerOut, "ready\n"); }));
    JackPeers::Process run;
    ASSERT_TRUE(run.start({CORVANE_PROGRAM, "run", project, "--midi", "jack", "--log",
                           "incoming,outgoing,midi-in,midi-out"},
                          runOut));
    ASSERT_TRUE(JackPeers::waitConnected("keys:out")) << JackPeers::readFile(runOut);
    ASSERT_TRUE(JackPeers::waitConnected("keys-in:in")) << JackPeers::readFile(runOut);

    peer.say("90 3C 40");
    EXPECT_TRUE(waitUntil([&] { return contains(peerOut, "ready\nB0 3C 40\n"); }));
    EXPECT_TRUE(waitUntil([&] { return contains(runOut, "OUT MIDI B0 3C 40\n"); }));
    EXPECT_EQ(run.signalAndWait(SIGINT), 0);

    const std::string log = JackPeers::readFile(runOut);
    for (const char* line :
         {"System MIDI: JACK", "Loaded Project file: ", "Opened MIDI IN: keys:out\n",
          "Opened MIDI OUT: keys-in:in\n", "MIDI IN 90 3C 40\n", "IN MIDI 90 3C 40\n",
          "MIDI OUT B0 3C 40\n", "OUT MIDI B0 3C 40\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in:\n" << log;
    EXPECT_EQ(log.substr(log.size() - 19), "Vorn Corvane exit.\n") << log;
    peer.stop();
    server.stop();
    for (const std::string& file : {project, peerOut, runOut})
        std::remove(file.c_str());
    std::filesystem::remove_all(config);
}

} // namespace
