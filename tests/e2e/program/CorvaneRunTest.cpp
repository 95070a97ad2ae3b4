// `corvane run` live over a private JACK server: a Python peer plays into the project's input
// port and listens on its output port.
#include "../JackPeers.h"

#include "../../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TestSupport::waitUntil;

std::string tempPath(const std::string& what) {
    return "/tmp/corvane-run-e2e-" + std::to_string(getpid()) + "-" + what;
}

bool contains(const std::string& file, const std::string& text) {
    return JackPeers::readFile(file).find(text) != std::string::npos;
}

// A private JACK server, a settings folder of the test's own (never the user's) and a project.
class CorvaneRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << "cannot start a private JACK server";
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        std::filesystem::create_directories(config);
        // The runs' sockets too: a run of another test never takes this one's command line.
        ::setenv("XDG_RUNTIME_DIR", config.c_str(), 1);
    }
    void TearDown() override {
        peer.stop();
        server.stop();
        for (const std::string& file : {project, peerOut, runOut})
            std::remove(file.c_str());
        std::filesystem::remove_all(config);
    }

    // Starts the peer: client <name> with the ports "out" (it sends each line said to it) and
    // "<name>-in:in" (it prints what arrives).
    bool startPeer(const char* name) {
        return peer.start({"/usr/bin/python3", "-c", JackPeers::kPeerScript, name}, peerOut) &&
               waitUntil([&] { return contains(peerOut, "ready\n"); });
    }
    bool startRun(JackPeers::Process& run, const std::vector<std::string>& options) {
        std::vector<std::string> args{CORVANE_PROGRAM, "run", project, "--midi", "jack"};
        args.insert(args.end(), options.begin(), options.end());
        return run.start(args, runOut);
    }
    // The ports of the engine's JACK client that jack_lsp lists.
    std::vector<std::string> enginePorts() {
        const std::string file = tempPath("lsp");
        JackPeers::Process lsp;
        std::vector<std::string> ports;
        if (lsp.start({"jack_lsp"}, file) && lsp.finish()) {
            std::istringstream lines(JackPeers::readFile(file));
            std::string line;
            while (std::getline(lines, line))
                if (line.rfind("Corvane:", 0) == 0)
                    ports.push_back(line);
        }
        std::remove(file.c_str());
        return ports;
    }

    JackPeers::Server server;
    const std::string config = tempPath("config");
    const std::string project = tempPath("project.crvp");
    const std::string peerOut = tempPath("peer");
    const std::string runOut = tempPath("run");
    JackPeers::Process peer;
};

// NoteOn 3C 40 from the peer's output becomes ControlChange 3C 40 to the peer's input.
constexpr const char* kProject = "[Project]\nVersion=2\n"
                                 "DefaultInPorts=MIDA00010008keys:out\n"
                                 "DefaultOutPorts=MIDA0001000Akeys-in:in\n"
                                 "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n"
                                 "Name0=note to cc\nIncoming0=MID1903C40\n"
                                 "Outgoing0=MID1B03C40\nOptions0=Actv01Stop00OutO00\n";

TEST_F(CorvaneRunTest, TranslatesLiveLogsAndStopsCleanlyOnInterrupt) {
    std::ofstream(project) << kProject;
    ASSERT_TRUE(startPeer("keys"));
    JackPeers::Process run;
    ASSERT_TRUE(startRun(run, {"--log", "incoming,outgoing,midi-in,midi-out"}));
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
}

// The project names aliases of its own, which the command line binds to the peer's ports and
// joins by a route: the engine's command line comes before the project, so these parameters
// must wait for it. C4 is translated, every other message goes along the route.
TEST_F(CorvaneRunTest, TheCommandLineBindsTheProjectsAliasesAndRoutesThem) {
    std::ofstream(project) << "[Project]\nVersion=2\n"
                              "DefaultInPorts=MIDA00010004Keys\n"
                              "DefaultOutPorts=MIDA00010005Synth\n"
                              "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n"
                              "Name0=C4 to cc\nIncoming0=MID1903Cpp\n"
                              "Outgoing0=MID1B040pp\nOptions0=Actv01Stop00OutO00\n";
    ASSERT_TRUE(startPeer("keys"));
    JackPeers::Process run;
    ASSERT_TRUE(startRun(run, {"--assignInAlias", "Keys", "keys:out", "--assignOutAlias", "Synth",
                               "keys-in:in", "--addRoute", "Keys", "Synth"}));
    ASSERT_TRUE(JackPeers::waitConnected("keys:out")) << JackPeers::readFile(runOut);
    ASSERT_TRUE(JackPeers::waitConnected("keys-in:in")) << JackPeers::readFile(runOut);

    peer.say("90 3C 40");
    peer.say("80 3C 40");
    EXPECT_TRUE(waitUntil([&] { return contains(peerOut, "ready\nB0 40 40\n80 3C 40\n"); }))
        << JackPeers::readFile(peerOut) << JackPeers::readFile(runOut);
    EXPECT_EQ(run.signalAndWait(SIGINT), 0);
    EXPECT_FALSE(contains(runOut, "does not exist")) << JackPeers::readFile(runOut);
}

// An event whose data bytes have the top bit set never reaches a translator, not even one that
// takes any bytes: the valid event beside it is translated, the invalid one is dropped and
// logged.
TEST_F(CorvaneRunTest, InvalidEventsAreDroppedAndLogged) {
    std::ofstream(project) << "[Project]\nVersion=2\n"
                              "DefaultInPorts=MIDA00010008keys:out\n"
                              "DefaultOutPorts=MIDA0001000Akeys-in:in\n"
                              "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n"
                              "Name0=any note to cc\nIncoming0=MID190ppqq\n"
                              "Outgoing0=MID1B0ppqq\nOptions0=Actv01Stop00OutO00\n";
    ASSERT_TRUE(startPeer("keys"));
    JackPeers::Process run;
    ASSERT_TRUE(startRun(run, {"--log", "incoming,outgoing"}));
    ASSERT_TRUE(JackPeers::waitConnected("keys:out")) << JackPeers::readFile(runOut);
    ASSERT_TRUE(JackPeers::waitConnected("keys-in:in")) << JackPeers::readFile(runOut);

    peer.say("90 80 80");
    peer.say("90 3C 40");
    EXPECT_TRUE(waitUntil([&] { return contains(peerOut, "B0 3C 40\n"); }));
    usleep(300000); // anything else would have come by now
    EXPECT_EQ(JackPeers::readFile(peerOut), "ready\nB0 3C 40\n");
    EXPECT_TRUE(waitUntil([&] {
        return contains(runOut, "WARNING: Dropped an invalid MIDI event from MIDI IN \"keys:out\": "
                                "90 80 80 (1 since the port was opened)\n");
    })) << JackPeers::readFile(runOut);
    EXPECT_EQ(run.signalAndWait(SIGINT), 0);
    const std::string log = JackPeers::readFile(runOut);
    EXPECT_NE(log.find("IN MIDI 90 3C 40"), std::string::npos) << log;
    for (const char* never : {"IN MIDI 90 80", "B0 80 80"})
        EXPECT_EQ(log.find(never), std::string::npos) << never << " in:\n" << log;
}

// A peer that missed a period sends two at once: a burst of more Note Ons in one period than a
// period at 200,000 messages/s brings (about 1,070) passes a route whole and in order, and
// nothing is reported dropped; the port buffer of JACK is the only limit.
TEST_F(CorvaneRunTest, ABurstOfOnePeriodPassesWhole) {
    constexpr int kBurst = 2100;
    std::ofstream(project) << "[Project]\nVersion=2\n"
                              "DefaultInPorts=MIDA00010004Keys\n"
                              "DefaultOutPorts=MIDA00010005Synth\n"
                              "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n";
    ASSERT_TRUE(peer.start({JACK_BURST_PEER, "burst"}, peerOut) &&
                waitUntil([&] { return contains(peerOut, "ready\n"); }));
    JackPeers::Process run;
    ASSERT_TRUE(startRun(run, {"--assignInAlias", "Keys", "burst:out", "--assignOutAlias", "Synth",
                               "burst:in", "--addRoute", "Keys", "Synth"}));
    ASSERT_TRUE(JackPeers::waitConnected("burst:out")) << JackPeers::readFile(runOut);
    ASSERT_TRUE(JackPeers::waitConnected("burst:in")) << JackPeers::readFile(runOut);

    peer.say("burst " + std::to_string(kBurst));
    const std::string whole = "received " + std::to_string(kBurst) + ", out of order 0\n";
    EXPECT_TRUE(waitUntil([&] {
        peer.say("count");
        usleep(50000);
        return contains(peerOut, whole);
    })) << JackPeers::readFile(peerOut);
    EXPECT_EQ(run.signalAndWait(SIGINT), 0);
    EXPECT_FALSE(contains(runOut, "as fast as")) << JackPeers::readFile(runOut);
}

// A peer whose ports vanish and come back under the same names (a program restarting, a device
// dropping out for a moment) is played into and heard from again after every return, whether it
// was away for no time at all, less than the engine takes to notice, or long enough to be seen
// unplugged.
TEST_F(CorvaneRunTest, APeerThatVanishesAndReturnsIsConnectedAgainEveryTime) {
    std::ofstream(project) << "[Project]\nVersion=2\n"
                              "DefaultInPorts=MIDA00010008keys:out\n"
                              "DefaultOutPorts=MIDA00010007keys:in\n"
                              "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n"
                              "Name0=any note to cc\nIncoming0=MID190ppqq\n"
                              "Outgoing0=MID1B0ppqq\nOptions0=Actv01Stop00OutO00\n";
    ASSERT_TRUE(peer.start({"/usr/bin/python3", "-c", JackPeers::kReplugScript, "keys"}, peerOut));
    ASSERT_TRUE(waitUntil([&] { return contains(peerOut, "ready\n"); }));
    JackPeers::Process run;
    ASSERT_TRUE(startRun(run, {}));
    ASSERT_TRUE(JackPeers::waitConnected("keys:out")) << JackPeers::readFile(runOut);
    ASSERT_TRUE(JackPeers::waitConnected("keys:in")) << JackPeers::readFile(runOut);

    char note[16];
    int trial = 0;
    // Plays note n until its translation comes back: until the engine has the ports again,
    // what the peer sends goes nowhere.
    const auto flows = [&](int n) {
        std::snprintf(note, sizeof note, "%02X %02X", n / 127, n % 127 + 1);
        const std::string heard = std::string("B0 ") + note + "\n";
        for (int waited = 0; waited < 5000; waited += 100) {
            peer.say(std::string("90 ") + note);
            if (waitUntil([&] { return contains(peerOut, heard); }, 100))
                return true;
        }
        return false;
    };
    const auto returns = [&] {
        const std::string text = JackPeers::readFile(peerOut);
        size_t count = 0;
        for (size_t at = text.find("back\n"); at != std::string::npos;
             at = text.find("back\n", at + 1))
            ++count;
        return count;
    };
    ASSERT_TRUE(flows(trial++));
    for (const int awayMillis : {0, 50, 300}) {
        for (int round = 0; round < 20; ++round) {
            const size_t before = returns();
            peer.say("replug " + std::to_string(awayMillis));
            ASSERT_TRUE(waitUntil([&] { return returns() > before; }));
            ASSERT_TRUE(flows(trial++)) << "away " << awayMillis << " ms, round " << round << ":\n"
                                        << JackPeers::readFile(runOut);
        }
    }
    EXPECT_EQ(run.signalAndWait(SIGINT), 0);
}

// `--vmidi 2` makes two virtual port pairs of the engine's JACK client while it runs; a peer
// plays into one and hears the translation from the other. The settings keep the count, so
// the next start makes them again, until a start with `--vmidi 0` removes them for good.
TEST_F(CorvaneRunTest, VirtualPortsLiveWhileTheEngineRunsAndTheSettingsKeepTheirCount) {
    std::ofstream(project) << "[Project]\nVersion=2\n"
                              "DefaultInPorts=MIDA00010013Vorn Virtual Port 1\n"
                              "DefaultOutPorts=MIDA00010013Vorn Virtual Port 2\n"
                              "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n"
                              "Name0=note to cc\nIncoming0=MID1903C40\n"
                              "Outgoing0=MID1B03C40\nOptions0=Actv01Stop00OutO00\n";
    const std::vector<std::string> virtualPorts{
        "Corvane:Vorn Corvane 1 in", "Corvane:Vorn Corvane 1 out", "Corvane:Vorn Corvane 2 in",
        "Corvane:Vorn Corvane 2 out"};
    const auto started = [&] { return contains(runOut, "Loaded Project file: "); };
    {
        JackPeers::Process run;
        ASSERT_TRUE(startRun(run, {"--vmidi", "2"}));
        ASSERT_TRUE(waitUntil(started)) << JackPeers::readFile(runOut);
        EXPECT_EQ(enginePorts(), virtualPorts);
        ASSERT_TRUE(startPeer("vpeer"));
        ASSERT_EQ(JackPeers::run({"jack_connect", "vpeer:out", "Corvane:Vorn Corvane 1 in"}), 0);
        ASSERT_EQ(JackPeers::run({"jack_connect", "Corvane:Vorn Corvane 2 out", "vpeer-in:in"}), 0);
        peer.say("90 3C 40");
        EXPECT_TRUE(waitUntil([&] { return contains(peerOut, "ready\nB0 3C 40\n"); }))
            << JackPeers::readFile(runOut);
        peer.stop();
        EXPECT_EQ(run.signalAndWait(SIGINT), 0);
        const std::string log = JackPeers::readFile(runOut);
        for (const char* line :
             {"Now using 2 virtual MIDI ports.\n", "Opened MIDI IN: Vorn Corvane 1 Virtual In\n",
              "Opened MIDI OUT: Vorn Corvane 2 Virtual Out\n"})
            EXPECT_NE(log.find(line), std::string::npos) << line << " in:\n" << log;
    }
    EXPECT_TRUE(enginePorts().empty()); // they lived as long as the engine
    {
        JackPeers::Process run;
        ASSERT_TRUE(startRun(run, {}));
        ASSERT_TRUE(waitUntil(started)) << JackPeers::readFile(runOut);
        EXPECT_EQ(enginePorts(), virtualPorts);
        EXPECT_EQ(run.signalAndWait(SIGINT), 0);
    }
    {
        JackPeers::Process run;
        ASSERT_TRUE(startRun(run, {"--vmidi", "0"}));
        ASSERT_TRUE(waitUntil(started)) << JackPeers::readFile(runOut);
        EXPECT_TRUE(enginePorts().empty());
        EXPECT_EQ(run.signalAndWait(SIGINT), 0);
        EXPECT_FALSE(contains(runOut, "virtual MIDI ports")) << JackPeers::readFile(runOut);
    }
    {
        JackPeers::Process run;
        ASSERT_TRUE(startRun(run, {}));
        ASSERT_TRUE(waitUntil(started)) << JackPeers::readFile(runOut);
        EXPECT_TRUE(enginePorts().empty());
        EXPECT_EQ(run.signalAndWait(SIGINT), 0);
    }
}

// The program's output connected back to its own input, under a translator that sends every
// note twice: the loop is reported once, naming both ends, the flood that follows is counted as
// it overflows the output, and Ctrl-C still ends the program promptly.
TEST_F(CorvaneRunTest, AnOutputConnectedBackToAnInputIsReportedAndInterruptStillWorks) {
    std::ofstream(project) << "[Project]\nVersion=2\n"
                              "DefaultInPorts=MIDA00010008keys:out\n"
                              "DefaultOutPorts=MIDA0001000Akeys-in:in\n"
                              "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n"
                              "Name0=each note twice\nIncoming0=MID190ppqq\n"
                              "Outgoing0=MID190ppqq90ppqq\nOptions0=Actv01Stop00OutO00\n";
    ASSERT_TRUE(startPeer("keys"));
    JackPeers::Process run;
    ASSERT_TRUE(startRun(run, {}));
    ASSERT_TRUE(JackPeers::waitConnected("keys:out")) << JackPeers::readFile(runOut);
    ASSERT_TRUE(JackPeers::waitConnected("keys-in:in")) << JackPeers::readFile(runOut);
    std::string in;
    std::string out;
    for (const std::string& port : enginePorts())
        (port.rfind("Corvane:out ", 0) == 0 ? out : in) = port; // "Corvane:in keys_out" ...
    ASSERT_FALSE(in.empty() || out.empty());
    ASSERT_EQ(JackPeers::run({"jack_connect", out, in}), 0);

    const std::string loop = "MIDI loop: what is sent to MIDI OUT \"keys-in:in\" comes back "
                             "through MIDI IN \"keys:out\"";
    EXPECT_TRUE(waitUntil([&] { return contains(runOut, loop); })) << JackPeers::readFile(runOut);
    peer.say("90 3C 40");
    EXPECT_TRUE(waitUntil([&] {
        return contains(runOut, "MIDI OUT \"keys-in:in\" cannot take messages as fast as they "
                                "are sent: ");
    })) << JackPeers::readFile(runOut);
    usleep(500000); // the flood goes on
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(run.signalAndWait(SIGINT), 0);
    // closing the JACK client alone takes about 100 ms in a debug build, flood or not
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    const std::string log = JackPeers::readFile(runOut);
    EXPECT_EQ(log.find(loop), log.rfind(loop)) << "reported once:\n" << log;
}

} // namespace
