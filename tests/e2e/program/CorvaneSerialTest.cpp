// `corvane run` with serial ports: pseudo-terminal pairs (the test's own, and socat's) play the
// devices at the other end of the ports the settings map the project's aliases to.
#include "../JackPeers.h"
#include "../PtyPair.h"

#include "../../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using TestSupport::waitUntil;

bool contains(const std::string& file, const std::string& text) {
    return JackPeers::readFile(file).find(text) != std::string::npos;
}

// One translator: the frame F0 oo pp F7 from the alias "Board" sends 90 oo pp to `to`.
std::string frameTranslator(int n, const char* to) {
    const std::string index = std::to_string(n);
    return "Name" + index + "=frame " + index + "\nIncoming" + index +
           "=SerP<Incoming Action=\"Serial Port\"><Message Type=\"Hexdump\" data=\"F0 %oo% "
           "%pp% F7\"/><PortAlias>Board</PortAlias></Incoming>\nOutgoing" +
           index +
           "=SerP<Outgoing Action=\"Serial Port\"><Message Type=\"Numbers\" data=\"0x90 "
           "oo pp\"/><PortAlias>" +
           to + "</PortAlias></Outgoing>\nOptions" + index + "=Actv01Stop00OutO00\n";
}

class CorvaneSerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        // The runs' sockets too: a run of another test never takes this one's command line.
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    void TearDown() override {
        run.stop();
        std::filesystem::remove_all(folder);
    }
    void writeFiles(const std::string& translators, const std::string& settings) {
        std::ofstream(project) << "[Project]\nVersion=2\n[Preset.0]\nName=Serial\nActive=1\n"
                               << translators;
        std::ofstream(settingsFile) << "[Current]\nFirstTime=2026-01-01 00:00:00\n" << settings;
    }
    bool startRun() {
        return run.start(
            {CORVANE_PROGRAM, "run", project, "--log", "all", "--settings", settingsFile}, runOut);
    }

    const std::string folder = "/tmp/corvane-serial-run-" + std::to_string(getpid());
    const std::string project = folder + "/serial.crvp";
    const std::string settingsFile = folder + "/settings.ini";
    const std::string runOut = folder + "/run.out";
    JackPeers::Process run;
};

TEST_F(CorvaneSerialTest, MatchesAFrameAcrossWritesAnswersItAndSaysWhyOthersWereNotSent) {
    const std::string board = folder + "/board";
    PtyPair::Pair pair;
    ASSERT_TRUE(pair.ok());
    ASSERT_TRUE(PtyPair::pointLink(board, pair.terminalPath()));
    writeFiles(
        frameTranslator(0, "Board") + frameTranslator(1, "Loose") + frameTranslator(2, "Closed"),
        "[SerP Aliases]\nName0=Board\nDevice0=" + board + "\nName1=Loose\nName2=Closed\nDevice2=" +
            folder + "/unplugged\n" + "[SerP Config]\n0=<Device Name=\"" + board +
            "\"><Config BaudRate=\"31250\" DataBits=\"8\" Parity=\"none\" "
            "StopBits=\"0\"/></Device>\n");
    ASSERT_TRUE(startRun());
    // The rate of the settings is the terminal's once the engine has it open.
    ASSERT_TRUE(waitUntil([&] { return PtyPair::baudRate(pair.terminalPath()) == 31250; }))
        << JackPeers::readFile(runOut);
    ASSERT_TRUE(waitUntil([&] { return contains(runOut, "Activated preset: Serial"); }));
    pair.releaseTerminal();

    ASSERT_TRUE(pair.write({0x00, 0xF0, 0x12}));
    usleep(100000);
    ASSERT_TRUE(pair.write({0x34, 0xF7}));
    EXPECT_EQ(pair.read(3), (std::vector<uint8_t>{0x90, 0x12, 0x34}));
    ASSERT_TRUE(waitUntil([&] { return contains(runOut, "NOT SENT: port closed"); }));
    EXPECT_EQ(run.signalAndWait(SIGINT), 0);

    const std::string log = JackPeers::readFile(runOut);
    for (const std::string& line :
         {"IN Serial Port: 00 F0 12 from " + board + "\n", "IN Serial Port: 34 F7 from " + board,
          std::string("IN Serial: F0 %oo% %pp% F7 from Board, oo=0x12 pp=0x34\n"),
          "OUT Serial: 90 12 34 to " + board + " [Board]\n",
          std::string("OUT Serial: 90 12 34 NOT SENT: not assigned\n"),
          std::string("OUT Serial: 90 12 34 NOT SENT: port closed\n"),
          "error opening the serial port " + folder + "/unplugged [does not exist]"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in:\n" << log;
}

// The settings know the port but map no alias to it; the command line maps the project's alias,
// which exists only once the project is open, and the settings keep the mapping.
TEST_F(CorvaneSerialTest, TheCommandLineMapsAnAliasOfTheProject) {
    const std::string board = folder + "/board";
    PtyPair::Pair pair;
    ASSERT_TRUE(pair.ok());
    ASSERT_TRUE(PtyPair::pointLink(board, pair.terminalPath()));
    writeFiles(frameTranslator(0, "Board"), "[SerP Config]\n0=<Device Name=\"" + board +
                                                "\"><Config BaudRate=\"31250\"/></Device>\n");
    ASSERT_TRUE(run.start({CORVANE_PROGRAM, "run", project, "--log", "all", "--settings",
                           settingsFile, "--assignSerialAlias", "Board", board},
                          runOut));
    ASSERT_TRUE(waitUntil([&] { return PtyPair::baudRate(pair.terminalPath()) == 31250; }))
        << JackPeers::readFile(runOut);
    pair.releaseTerminal();
    ASSERT_TRUE(pair.write({0xF0, 0x12, 0x34, 0xF7}));
    EXPECT_EQ(pair.read(3), (std::vector<uint8_t>{0x90, 0x12, 0x34}))
        << JackPeers::readFile(runOut);
    EXPECT_EQ(run.signalAndWait(SIGINT), 0);
    EXPECT_FALSE(contains(runOut, "does not exist")) << JackPeers::readFile(runOut);
    EXPECT_TRUE(contains(settingsFile, "Name0=Board\nDevice0=" + board + "\n"))
        << JackPeers::readFile(settingsFile);
}

// python3-serial plays the device: it sends a frame to socat's other end until the answer
// comes back, and prints it.
constexpr const char* kFrameScript = R"(
import serial, sys, time
port = serial.Serial(sys.argv[1], timeout=0.2)
for attempt in range(50):
    port.write(bytes([0xF0, 0x21, 0x42, 0xF7]))
    answer = port.read(3)
    if answer:
        print(answer.hex(), flush=True)
        break
)";

TEST_F(CorvaneSerialTest, APortWhoseDeviceGoesIsPendingAtOnceAndReopensWhenItReturns) {
    const std::string engineEnd = folder + "/engine";
    const std::string deviceEnd = folder + "/device";
    const std::vector<std::string> socatArgs{"socat", "PTY,link=" + engineEnd + ",raw,echo=0",
                                             "PTY,link=" + deviceEnd + ",raw,echo=0"};
    writeFiles(frameTranslator(0, "Board"),
               "[SerP Aliases]\nName0=Board\nDevice0=" + engineEnd + "\n");
    JackPeers::Process socat;
    ASSERT_TRUE(socat.start(socatArgs));
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(deviceEnd); }));
    ASSERT_TRUE(startRun());
    ASSERT_TRUE(waitUntil([&] { return contains(runOut, "Activated preset: Serial"); }));

    const std::string answer = folder + "/answer";
    JackPeers::Process device;
    ASSERT_TRUE(device.start({"/usr/bin/python3", "-c", kFrameScript, deviceEnd}, answer));
    ASSERT_TRUE(device.finish(15000));
    EXPECT_EQ(JackPeers::readFile(answer), "902142\n") << JackPeers::readFile(runOut);

    // socat ends: both terminals hang up.
    socat.stop();
    EXPECT_TRUE(waitUntil(
        [&] {
            return contains(runOut, "SerPort Thread: ERROR repeatedly reading from serial "
                                    "port failed.");
        },
        1000))
        << JackPeers::readFile(runOut);

    // The device returns under the same name; the next refresh opens the port again.
    ASSERT_TRUE(socat.start(socatArgs));
    EXPECT_TRUE(waitUntil(
        [&] { return contains(runOut, "SerialPort " + engineEnd + ": opened successfully."); },
        8000))
        << JackPeers::readFile(runOut);
    ASSERT_TRUE(device.start({"/usr/bin/python3", "-c", kFrameScript, deviceEnd}, answer));
    ASSERT_TRUE(device.finish(15000));
    EXPECT_EQ(JackPeers::readFile(answer), "902142\n") << JackPeers::readFile(runOut);
    EXPECT_EQ(run.signalAndWait(SIGINT), 0);
}

// The alias "Synth" of the test's terminal serves as a MIDI port in both directions: running
// status from the terminal reaches the translator, whose output goes to a peer of a private
// JACK server and back to the terminal; MIDI from the peer reaches the terminal translated.
TEST_F(CorvaneSerialTest, ASerialPortServesAsMidiInAndOut) {
    JackPeers::Server server;
    ASSERT_TRUE(server.start()) << "cannot start a private JACK server";
    const std::string synth = folder + "/synth";
    PtyPair::Pair pair;
    ASSERT_TRUE(pair.ok());
    ASSERT_TRUE(PtyPair::pointLink(synth, pair.terminalPath()));
    std::ofstream(project) << "[Project]\nVersion=2\n"
                              "DefaultInPorts=MIDA00020005Synth0008keys:out\n"
                              "DefaultOutPorts=MIDA0002000Akeys-in:in0005Synth\n"
                              "[Preset.0]\nName=Main\nActive=1\n"
                              "Name0=note to cc\nIncoming0=MID190ppqq\nOutgoing0=MID1B0ppqq\n"
                              "Options0=Actv01Stop00OutO00\n";
    std::ofstream(settingsFile)
        << "[Current]\nFirstTime=2026-01-01 00:00:00\n[SerP Aliases]\nName0=Synth\nDevice0="
        << synth << "\n[SerP Config]\n0=<Device Name=\"" << synth
        << "\"><Config BaudRate=\"31250\" DataBits=\"8\" Parity=\"none\" StopBits=\"0\"/>"
           "</Device>\n[SerialMIDI]\nPorts=<SerialMIDI><Alias Name=\"Synth\" In=\"Y\" "
           "Out=\"Y\"/></SerialMIDI>\n";
    const std::string peerOut = folder + "/peer";
    JackPeers::Process peer;
    ASSERT_TRUE(peer.start({"/usr/bin/python3", "-c", JackPeers::kPeerScript, "keys"}, peerOut));
    ASSERT_TRUE(waitUntil([&] { return contains(peerOut, "ready\n"); }));
    ASSERT_TRUE(run.start({CORVANE_PROGRAM, "run", project, "--midi", "jack", "--log",
                           "incoming,outgoing", "--settings", settingsFile},
                          runOut));
    ASSERT_TRUE(JackPeers::waitConnected("keys:out")) << JackPeers::readFile(runOut);
    ASSERT_TRUE(JackPeers::waitConnected("keys-in:in")) << JackPeers::readFile(runOut);
    ASSERT_TRUE(waitUntil([&] { return PtyPair::baudRate(pair.terminalPath()) == 31250; }))
        << JackPeers::readFile(runOut);
    pair.releaseTerminal();

    // Running status, a clock byte inside a message, a message split across writes.
    ASSERT_TRUE(pair.write({0x90, 0x3C, 0xF8, 0x40, 0x3E}));
    usleep(50000);
    ASSERT_TRUE(pair.write({0x41}));
    EXPECT_TRUE(waitUntil([&] { return contains(peerOut, "ready\nB0 3C 40\nB0 3E 41\n"); }))
        << JackPeers::readFile(peerOut) << JackPeers::readFile(runOut);
    EXPECT_EQ(pair.read(6), (std::vector<uint8_t>{0xB0, 0x3C, 0x40, 0xB0, 0x3E, 0x41}));

    peer.say("90 40 42");
    EXPECT_EQ(pair.read(3), (std::vector<uint8_t>{0xB0, 0x40, 0x42}))
        << JackPeers::readFile(runOut);
    EXPECT_EQ(run.signalAndWait(SIGINT), 0);
    peer.stop();
    server.stop();
}

} // namespace
